// Paths outside ASCII, through the entry points: every name in every form a
// game may pass it (UTF-8 and, on Windows, the ANSI code page where the
// characters exist there), for plain files, archived files, searches, status,
// local copies, mount list entries and the working directory. Names handed
// back must open the same file when handed in again.
#include "tests/fs/fs_test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace fstest;

namespace
{
// German, Danish and Japanese: the first two exist in the western ANSI code
// page, the third in none of the single-byte ones.
const char* const kNames[] = {u8"Größe", u8"Ærø", u8"日本語"};

// Archives hold their names with ASCII letters in lower case; other letters
// are kept as they are.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool HasNonAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The form a name comes back in for a request in the given form: UTF-8 when
// the request was UTF-8 beyond ASCII (the game speaks UTF-8), else the form
// names are handed back in by default.
std::string NameBack(const std::pair<std::string, std::string>& request, const std::string& utf8Name)
{
    return request.first == "UTF-8" && HasNonAscii(request.second) ? utf8Name : HandedBackForm(utf8Name);
}

struct Entry
{
    std::string name;
    int32_t isDirectory;
    int32_t onDisk;
};

struct NonAsciiTest : FsTest
{
    // A path inside this test's own folder, relative to the working
    // directory (the scratch folder).
    static std::string Rel(const std::string& relative) { return TestInfoName() + "/" + relative; }

    // The game's path to this test's file in both spellings a game uses:
    // relative to the working directory, and absolute.
    static std::vector<std::string> RelativeAndAbsolute(const std::string& relative)
    {
        return {Rel(relative), ScratchPath(Rel(relative))};
    }

    static std::string ReadWhole(const std::string& gamePath)
    {
        TWexlaError error;
        const WexlaFileHandle_t hFile = Fs().WexlaOpenFile(gamePath.c_str(), "rb", &error);
        if (!hFile)
            return "(cannot open)";
        std::string bytes = ReadToEnd(hFile);
        Fs().WexlaCloseFile(hFile, &error);
        return bytes;
    }

    static std::vector<Entry> Search(const std::string& pattern)
    {
        std::vector<Entry> entries;
        TWexlaEntryInfo info;
        TWexlaError error;
        const WexlaFindHandle_t hFind = Fs().WexlaFindFirst(pattern.c_str(), 1, &info, &error);
        if (!hFind)
            return entries;
        do
        {
            if (strcmp(info.name, ".") != 0 && strcmp(info.name, "..") != 0)
                entries.push_back({info.name, info.isDirectory, info.onDisk});
        } while (Fs().WexlaFindNext(hFind, &info, &error) == 0);
        Fs().WexlaFindClose(hFind, &error);
        return entries;
    }
};

TEST_F(NonAsciiTest, PlainFilesAreWrittenUnderTheirNameAndReadBack)
{
    for (const char* pszName : kNames)
    {
        const std::string relative = std::string(pszName) + "/" + pszName + ".sav";
        MakeDirs(ScratchPath(Rel(pszName)));
        for (const std::string& path : RelativeAndAbsolute(relative))
        {
            for (const auto& form : GameForms(path))
            {
                SCOPED_TRACE(form.first + ": " + path);
                const std::string content = "saved as " + form.first + " " + path;
                TWexlaError error;
                const WexlaFileHandle_t hFile = Fs().WexlaOpenFile(form.second.c_str(), "wb", &error);
                ASSERT_NE(0u, hFile);
                EXPECT_EQ(content.size(),
                          Fs().WexlaWriteFile(content.data(), 1, static_cast<uint32_t>(content.size()), hFile, &error));
                EXPECT_EQ(0, Fs().WexlaCloseFile(hFile, &error));
                // On disk under its Unicode name, not a code-page spelling of it.
                EXPECT_EQ(content, ReadFile(ScratchPath(Rel(relative))));
                EXPECT_EQ(content, ReadWhole(form.second));
            }
        }
    }
}

TEST_F(NonAsciiTest, ArchivedFilesOpenStatAndCopyInEveryForm)
{
    FileList files;
    for (const char* pszName : kNames)
        files.emplace_back(Rel(std::string(pszName) + "/" + pszName + ".txt"), std::string("inside ") + pszName);
    MountOnly({Pack(Rel("pak"), files)});

    for (const char* pszName : kNames)
    {
        const std::string relative = std::string(pszName) + "/" + pszName + ".txt";
        const std::string content = std::string("inside ") + pszName;
        for (const std::string& path : RelativeAndAbsolute(relative))
        {
            for (const auto& form : GameForms(path))
            {
                SCOPED_TRACE(form.first + ": " + path);
                EXPECT_EQ(content, ReadWhole(form.second));

                TWexlaEntryInfo info;
                TWexlaError error;
                ASSERT_EQ(0, Fs().WexlaStat(form.second.c_str(), &info, &error));
                EXPECT_EQ(0, info.onDisk);
                EXPECT_EQ(content.size(), info.size);
                EXPECT_EQ(NameBack(form, std::string(pszName) + ".txt"), info.name);

                // A copy on disk, folders created on the way, under the
                // Unicode names; then plain opens find the disk file.
                RemoveAll(ScratchPath(Rel(pszName)));
                EXPECT_EQ(1, Fs().WexlaGetLocalFileCopy(form.second.c_str(), &error));
                EXPECT_EQ(content, ReadFile(ScratchPath(Rel(relative))));
                RemoveAll(ScratchPath(Rel(pszName)));
            }
        }
        for (const auto& form : GameForms(Rel(pszName)))
        {
            SCOPED_TRACE(form.first + ": the folder " + pszName);
            TWexlaEntryInfo info;
            TWexlaError error;
            ASSERT_EQ(0, Fs().WexlaStat(form.second.c_str(), &info, &error));
            EXPECT_EQ(1, info.isDirectory);
            EXPECT_EQ(NameBack(form, pszName), info.name);
        }
    }
}

TEST_F(NonAsciiTest, SearchResultsHandedBackOpenTheSameFile)
{
    // Each name as a disk file, an archived file and an archive folder.
    FileList files;
    for (const char* pszName : kNames)
    {
        WriteFile(ScratchPath(Rel(std::string("mixed/") + pszName + "-disk.txt")), std::string("disk ") + pszName);
        files.emplace_back(Rel(std::string("mixed/") + pszName + ".txt"), std::string("archive ") + pszName);
        files.emplace_back(Rel(std::string("mixed/") + pszName + "/inner.txt"), "inner");
    }
    MountOnly({Pack(Rel("pak"), files)});

    for (const auto& form : GameForms(Rel("mixed/*")))
    {
        SCOPED_TRACE(form.first);
        const std::vector<Entry> entries = Search(form.second);
        std::vector<std::string> names;
        for (const Entry& entry : entries)
            names.push_back(entry.name);
        std::vector<std::string> expected;
        for (const char* pszName : kNames)
            expected.push_back(HandedBackForm(std::string(pszName) + "-disk.txt"));
        for (const char* pszName : kNames)
            expected.push_back(HandedBackForm(LowerAscii(pszName)));
        for (const char* pszName : kNames)
            expected.push_back(HandedBackForm(LowerAscii(std::string(pszName) + ".txt")));
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);

        // Every name handed back, handed in again, reaches its file.
        for (const Entry& entry : entries)
        {
            const std::string path = Rel("mixed/") + entry.name;
            SCOPED_TRACE(path);
            TWexlaEntryInfo info;
            TWexlaError error;
            ASSERT_EQ(0, Fs().WexlaStat(path.c_str(), &info, &error));
            EXPECT_EQ(entry.isDirectory, info.isDirectory);
            EXPECT_EQ(entry.name, info.name);
            if (!entry.isDirectory)
                EXPECT_EQ(entry.onDisk ? "disk " : "archive ", ReadWhole(path).substr(0, entry.onDisk ? 5 : 8));
        }
    }
}

// Searching a folder named outside ASCII: the names come back in the form of
// the game's own pattern, so the game composes them with its folder's name
// and reaches the files.
TEST_F(NonAsciiTest, SearchesInAFolderOutsideAsciiComposeWithTheGamesText)
{
    const std::string folder = kNames[0];
    FileList files;
    std::vector<std::string> utf8Names;
    for (const char* pszName : {kNames[0], kNames[1]})
    {
        WriteFile(ScratchPath(Rel(folder + "/" + pszName + "-disk.txt")), "disk");
        files.emplace_back(Rel(folder + "/" + pszName + ".txt"), "archive");
        utf8Names.push_back(std::string(pszName) + "-disk.txt");
        utf8Names.push_back(LowerAscii(std::string(pszName) + ".txt"));
    }
    MountOnly({Pack(Rel("pak"), files)});

    const auto folderForms = GameForms(Rel(folder));
    for (const auto& folderForm : folderForms)
    {
        SCOPED_TRACE(folderForm.first);
        const std::pair<std::string, std::string> pattern(folderForm.first, folderForm.second + "/*");
        std::vector<std::string> expected;
        for (const std::string& name : utf8Names)
            expected.push_back(NameBack(pattern, name));
        std::vector<std::string> names;
        for (const Entry& entry : Search(pattern.second))
        {
            names.push_back(entry.name);
            EXPECT_EQ(entry.onDisk ? "disk" : "archive", ReadWhole(folderForm.second + "/" + entry.name)) << entry.name;
        }
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);
    }
}

TEST_F(NonAsciiTest, MountListEntriesInAFolderOutsideAscii)
{
    for (const char* pszName : kNames)
    {
        const std::string relativeBase = Rel(std::string(pszName) + "/pak");
        const std::string file = Rel(std::string("maps/") + pszName + ".bsp");
        Pack(relativeBase, {{file, std::string("map ") + pszName}});
        for (const std::string& base : {relativeBase, ScratchPath(relativeBase)})
        {
            // The mount list is UTF-8; one saved in the ANSI code page by an
            // older editor is read as that.
            for (const auto& form : GameForms(base))
            {
                SCOPED_TRACE(form.first + ": " + base);
                MountOnly({form.second});
                EXPECT_EQ(std::string("map ") + pszName, ReadWhole(file));
            }
        }
    }
}

#if defined(_WIN32)
// An archive made elsewhere with names in the ANSI code page: the bytes as
// the game gives them are looked up when their UTF-8 form finds nothing.
// (Windows only: elsewhere a game's bytes are the name.)
TEST_F(NonAsciiTest, ArchivesWithCodePageNamesAnswerTheBytesAsGiven)
{
    FileList files;
    std::vector<std::string> codePagePaths;
    for (const char* pszName : kNames)
    {
        const auto forms = GameForms(Rel(std::string("old/") + pszName + ".txt"));
        if (forms.size() < 2)
            continue; // not representable in the ANSI code page (or no such page here)
        files.emplace_back(forms[1].second, std::string("old ") + pszName);
        codePagePaths.push_back(forms[1].second);
    }
    if (files.empty())
        GTEST_SKIP() << "no name is representable in an ANSI code page other than UTF-8 here";
    MountOnly({Pack(Rel("oldpak"), files)});
    for (size_t i = 0; i < codePagePaths.size(); ++i)
    {
        SCOPED_TRACE(codePagePaths[i]);
        EXPECT_EQ(files[i].second, ReadWhole(codePagePaths[i]));
    }
    // The search hands the stored bytes back, and they open the file again.
    const std::vector<Entry> entries = Search(Rel("old/*"));
    ASSERT_EQ(codePagePaths.size(), entries.size());
    for (const Entry& entry : entries)
        EXPECT_EQ("old ", ReadWhole(Rel("old/") + entry.name).substr(0, 4)) << entry.name;
}
#endif

// A game whose working directory is outside ASCII: absolute paths under it
// are still found in the archives (the working directory is stripped from
// the UTF-8 form of the path). The working directory is captured once per
// process: one scenario per folder name.
void OpenUnderWorkingDirectory(const char* pszName)
{
    const std::string folder = ScratchPath(std::string("cwd ") + pszName);
    Pack("cwd " + std::string(pszName) + "/pak", {{"maps/x.txt", pszName}});
    std::filesystem::current_path(std::filesystem::u8path(folder));
    MountOnly({"pak"});
    for (const auto& form : GameForms(folder + "/maps/x.txt"))
    {
        TWexlaError error;
        const WexlaFileHandle_t hFile = Fs().WexlaOpenFile(form.second.c_str(), "rb", &error);
        printf("%s: %s\n", form.first.c_str(),
               (hFile & QAR_FILE_HANDLE_FLAG) ? ReadToEnd(hFile).c_str() : "not in the archive");
        Fs().WexlaCloseFile(hFile, &error);
    }
}

FS_FRESH_SCENARIO(WorkingDirectoryInTheAnsiCodePage)
{
    OpenUnderWorkingDirectory(kNames[0]);
}

FS_FRESH_SCENARIO(WorkingDirectoryOutsideTheAnsiCodePage)
{
    OpenUnderWorkingDirectory(kNames[2]);
}

TEST_F(NonAsciiTest, AWorkingDirectoryOutsideAsciiIsStrippedFromAbsolutePaths)
{
    const struct
    {
        const char* pszScenario;
        const char* pszName;
    } cases[] = {
        {"WorkingDirectoryInTheAnsiCodePage", kNames[0]},
        {"WorkingDirectoryOutsideTheAnsiCodePage", kNames[2]},
    };
    for (const auto& c : cases)
    {
        std::string expected;
        for (const auto& form : GameForms(c.pszName))
            expected += form.first + ": " + c.pszName + "\n";
        EXPECT_EQ(expected, RunFresh(c.pszScenario)) << c.pszScenario;
    }
}
} // namespace
