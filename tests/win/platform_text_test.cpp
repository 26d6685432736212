// The Windows platform layer's one rule for text: UTF-8 when valid, else the
// ANSI code page; names handed back in the form that reads back the same;
// and the file calls that take UTF-8 paths outside ASCII.
#include "core/platform.h"
#include "tests/win/win_test_support.h"
#include "util/diriterator.h"
#include "util/filewriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

namespace
{
// The ANSI code page bytes of a UTF-16 text; empty when a character is not
// representable there (or the code page is UTF-8).
std::string Ansi(const std::wstring& wide)
{
    if (GetACP() == CP_UTF8)
        return std::string();
    char szOut[256];
    BOOL bSubstituted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, szOut, sizeof(szOut), nullptr,
                                      &bSubstituted);
    return n > 0 && !bSubstituted ? std::string(szOut) : std::string();
}

const wchar_t kGrosse[] = L"Gr\u00f6\u00dfe";          // Größe
const wchar_t kAero[] = L"\u00c6r\u00f8";              // Ærø
const wchar_t kNihongo[] = L"\u65e5\u672c\u8a9e";      // 日本語
const char kGrosseUtf8[] = "Gr\xc3\xb6\xc3\x9f" "e";
const char kNihongoUtf8[] = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";

// A fresh folder under the temporary folder, named outside ASCII, removed
// at the end.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        wchar_t wszTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, wszTemp);
        m_path = std::wstring(wszTemp) + L"wexla_text_" + kGrosse + L" " + kNihongo + L"_" +
                 std::to_wstring(GetCurrentProcessId());
        wintest::RemoveTree(Utf8());
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~ScratchFolder() { wintest::RemoveTree(Utf8()); }
    const std::wstring& Wide() const { return m_path; }
    std::string Utf8() const { return Plat_WideToUtf8(m_path.c_str()); }

private:
    std::wstring m_path;
};
} // namespace

TEST(PlatformText, GameTextIsUtf8WhenValidElseTheAnsiCodePage)
{
    const std::string grosseAnsi = Ansi(kGrosse);
    struct Case
    {
        std::string given;
        std::wstring wide;
    };
    std::vector<Case> cases = {
        {"maps\\harbour.txt", L"maps\\harbour.txt"},
        {kGrosseUtf8, kGrosse},
        {kNihongoUtf8, kNihongo},
        {"", L""},
    };
    if (!grosseAnsi.empty())
        cases.push_back({grosseAnsi, kGrosse});
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.wide, Plat_Utf8ToWide(c.given.c_str())) << c.given;
        EXPECT_EQ(Plat_WideToUtf8(c.wide.c_str()), Plat_GameTextToUtf8(c.given.c_str())) << c.given;
    }
    EXPECT_EQ(L"", Plat_Utf8ToWide(nullptr));
    EXPECT_EQ("", Plat_GameTextToUtf8(nullptr));
}

TEST(PlatformText, NamesGoBackInAFormThatReadsBackTheSame)
{
    // U+00C3 U+00BC: in the western code page the bytes C3 BC, which read as
    // UTF-8 would be another name; such a name goes back in UTF-8.
    const wchar_t kLooksLikeUtf8[] = L"\u00c3\u00bc.txt";
    for (const wchar_t* pwszName : {L"readme.txt", kGrosse, kAero, kNihongo, kLooksLikeUtf8})
    {
        const std::string utf8 = Plat_WideToUtf8(pwszName);
        const std::string handed = Plat_Utf8ToGameText(utf8.c_str());
        SCOPED_TRACE(utf8);
        EXPECT_EQ(std::wstring(pwszName), Plat_Utf8ToWide(handed.c_str())) << "reads back as the same name";
        const std::string ansi = Ansi(pwszName);
        const bool bAnsiReadsBack = !ansi.empty() && Plat_Utf8ToWide(ansi.c_str()) == pwszName;
        EXPECT_EQ(bAnsiReadsBack ? ansi : utf8, handed);
    }
}

TEST(PlatformText, FileCallsTakeUtf8PathsOutsideAscii)
{
    ScratchFolder scratch;
    const std::string folder = scratch.Utf8();
    const std::wstring wideFile = scratch.Wide() + L"\\" + kAero + L"\\" + kNihongo + L".txt";
    const std::string file = Plat_WideToUtf8(wideFile.c_str());

    // Folders on the way and the file, under their Unicode names.
    CFileWriter writer;
    ASSERT_TRUE(writer.Open(file.c_str()));
    ASSERT_TRUE(writer.Write("12345", 5));
    ASSERT_TRUE(writer.Close());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(wideFile.c_str()));

    PlatFileStatus status = {};
    ASSERT_TRUE(Plat_GetFileStatus(file.c_str(), &status));
    EXPECT_EQ(PLAT_PATH_FILE, status.eType);
    EXPECT_EQ(5u, status.nSize);
    EXPECT_TRUE(Plat_PathExists(file.c_str()));

    FILE* pFile = Plat_OpenStdioFile(file.c_str(), "rb");
    ASSERT_NE(nullptr, pFile);
    char szBytes[8] = {};
    EXPECT_EQ(5u, fread(szBytes, 1, sizeof(szBytes), pFile));
    fclose(pFile);
    EXPECT_STREQ("12345", szBytes);

    const PlatFile hFile = Plat_OpenFileForReading(file.c_str());
    ASSERT_NE(PLAT_INVALID_FILE, hFile);
    char szAt[4] = {};
    EXPECT_EQ(3u, Plat_ReadFileAt(hFile, 2, szAt, 3));
    Plat_CloseFile(hFile);
    EXPECT_STREQ("345", szAt);

    // A search lists the names in UTF-8.
    ASSERT_TRUE(Plat_CreateDirectory((folder + "\\" + kGrosseUtf8).c_str()));
    std::set<std::string> names;
    const std::string pattern = folder + "\\*";
    CDirIterator entries(pattern.c_str());
    while (const char* pszName = entries.Next())
        names.insert(pszName);
    EXPECT_EQ((std::set<std::string>{kGrosseUtf8, Plat_WideToUtf8(kAero)}), names);
}

// The long-path form ("\\?\") is made from the same UTF-8 reading.
TEST(PlatformText, LongPathsOutsideAscii)
{
    ScratchFolder scratch;
    std::wstring wide = scratch.Wide();
    for (int i = 0; i < 16; ++i)
        wide += std::wstring(L"\\") + kGrosse + L"_" + kNihongo + L"_folder_" + std::to_wstring(i);
    wide += std::wstring(L"\\") + kAero + L".bin";
    ASSERT_GT(wide.size(), 300u);
    const std::string file = Plat_WideToUtf8(wide.c_str());
    EXPECT_EQ(L"\\\\?\\" + wide, Plat_WidePathForFileCalls(file.c_str()));

    CFileWriter writer;
    ASSERT_TRUE(writer.Open(file.c_str()));
    ASSERT_TRUE(writer.Write("long", 4));
    ASSERT_TRUE(writer.Close());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + wide).c_str()));
    EXPECT_TRUE(Plat_PathExists(file.c_str()));
}

TEST(PlatformText, TheWorkingDirectoryIsReadInUtf8)
{
    ScratchFolder scratch;
    wchar_t wszOriginal[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, wszOriginal);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.Wide().c_str()));
    char szDir[1024];
    const bool bRead = Plat_GetCurrentDirectory(szDir, sizeof(szDir));
    char szSmall[8];
    const bool bSmall = Plat_GetCurrentDirectory(szSmall, sizeof(szSmall));
    SetCurrentDirectoryW(wszOriginal);
    ASSERT_TRUE(bRead);
    EXPECT_EQ(scratch.Utf8(), szDir);
    EXPECT_FALSE(bSmall) << "a directory that does not fit is not cut";
}
