// What a player sees with WEXLA_LOG_LEVEL set: each mount-list mistake named
// by one warning, the archives and their search order at info, the source of
// every opened file at trace; nothing of ours, and the same legacy lines, when
// the variable is unset. Each run is a fresh process with the variables set,
// as a game started by a player.
#include "tests/fs/fs_test_support.h"

#include "core/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace fstest;

namespace
{
// Mounts with the mount list in the file WEXLA_TEST_MOUNT_LIST names, opens
// and reads the ';'-separated paths of WEXLA_TEST_OPEN, and prints the
// result and every debugger line ("dbg: ", line feeds as \n).
FS_FRESH_SCENARIO(mount_and_report)
{
    // The mount list is copied to wexla_qars.rmk in the working directory before mounting, because
    // the mount call looks for it there.
    if (const char* pszList = getenv("WEXLA_TEST_MOUNT_LIST"))
        WriteMountList(ReadFile(pszList));
    // Capture starts before the mount, so the lines written while the mount list is read are
    // recorded too.
    TraceCapture capture;
    // The result is printed as "mount N"; Reported::Mounted looks for exactly "mount 1\n", so a
    // result of 10 would not count as mounted.
    printf("mount %d\n", Fs().WexlaMountAppFilesystem(nullptr));
    // With WEXLA_TEST_OPEN unset the text is empty and the loop below opens nothing.
    std::string open = getenv("WEXLA_TEST_OPEN") ? getenv("WEXLA_TEST_OPEN") : "";
    for (size_t nStart = 0; nStart < open.size();)
    {
        // Splits on ';'. For "a;b" (size 3): first nEnd is 1 and path is "a", nStart becomes 2;
        // then find gives npos, nEnd becomes 3 and path is "b", nStart becomes 4 and the loop
        // ends. A trailing ';' leaves nStart equal to the size, so no empty path is opened.
        size_t nEnd = open.find(';', nStart);
        if (nEnd == std::string::npos)
            nEnd = open.size();
        const std::string path = open.substr(nStart, nEnd - nStart);
        const WexlaFileHandle_t hFile = Fs().WexlaOpenFile(path.c_str(), "rb", nullptr);
        // A path that fails to open is skipped without output; only the debugger lines say what
        // became of it.
        if (hFile)
        {
            // The bytes read are not printed; only the lines the open, read and close produce
            // reach the output.
            ReadToEnd(hFile);
            Fs().WexlaCloseFile(hFile, nullptr);
        }
        nStart = nEnd + 1;
    }
    // Each line is a copy, so escaping it leaves the capture unchanged. Escaping keeps one
    // debugger line on one "dbg: " output line, which MountFresh splits at line feeds: "a\nb" is
    // printed as "dbg: a\\nb".
    for (std::string line : capture.Lines())
    {
        // The search restarts from the front each time; this ends because a replaced line feed
        // leaves no '\n' behind.
        for (size_t n; (n = line.find('\n')) != std::string::npos;)
            line.replace(n, 1, "\\n");
        printf("dbg: %s\n", line.c_str());
    }
}

// One fresh run: its whole standard output and the debugger lines taken back out of it.
struct Reported
{
    std::string out;
    std::vector<std::string> lines; // the debugger lines

    bool Mounted() const { return out.find("mount 1\n") != std::string::npos; }
    // The lines of ours that begin with the prefix ("wexla: ", "wexla: warn: ").
    std::vector<std::string> Ours(const std::string& prefix = "wexla: ") const
    {
        // compare(0, size, prefix) is zero only when the line starts with the whole prefix. A
        // shorter line compares unequal and is left out. The default "wexla: " picks every level;
        // "wexla: warn: " picks only warnings.
        std::vector<std::string> ours;
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                ours.push_back(line);
        return ours;
    }
    // Every line not starting with the 7 characters "wexla: ", for example the "Mounting " lines.
    std::vector<std::string> Legacy() const
    {
        std::vector<std::string> legacy;
        for (const std::string& line : lines)
            if (line.compare(0, 7, "wexla: ") != 0)
                legacy.push_back(line);
        return legacy;
    }
    // True when the text appears anywhere inside any one debugger line.
    bool Has(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

// A fresh process with the mount list and the variables; pszLevel "" is the
// variable unset (the library reads an empty value as none).
Reported MountFresh(const std::string& mountList, const char* pszLevel, const std::string& open = "",
                    const std::string& logFile = "")
{
    // Every run in a test writes the list to the same file in the test's folder. The child copies
    // it into place through WEXLA_TEST_MOUNT_LIST.
    const std::string listFile = ScratchPath(TestInfoName() + "/list.rmk");
    WriteFile(listFile, mountList);
    Reported r;
    r.out = RunFresh("mount_and_report", {{"WEXLA_TEST_MOUNT_LIST", listFile},
                                          {"WEXLA_LOG_LEVEL", pszLevel},
                                          {"WEXLA_TEST_OPEN", open},
                                          {"WEXLA_LOG_FILE", logFile}});
    // Each "dbg: " found starts a line that runs from 5 characters on to the next line feed.
    // Searching again from that line feed finds the next one. If no line feed follows, substr
    // takes the rest, nPos becomes npos, and find from npos ends the loop.
    size_t nPos = 0;
    while ((nPos = r.out.find("dbg: ", nPos)) != std::string::npos)
    {
        const size_t nEnd = r.out.find('\n', nPos);
        r.lines.push_back(r.out.substr(nPos + 5, nEnd - nPos - 5));
        nPos = nEnd;
    }
    return r;
}

// Wraps the text in double quotes, as the mount list writes its strings; quotes inside the text
// are not escaped.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Prints the whole vector for failure messages.
std::string Lines(const std::vector<std::string>& lines)
{
    return testing::PrintToString(lines);
}

using MountReportTest = FsTest;
} // namespace

// Each mistake is run twice in fresh processes, once with the level unset and once at warn, and
// the two runs are compared.
TEST_F(MountReportTest, EachMountListMistakeGivesOneWarningAndNothingWhenUnset)
{
    const std::string dir = TestInfoName();
    const std::string good = Pack(dir + "/good", {{"a.txt", "a"}});
    const std::string pak = Pack(dir + "/pak", {{"maps/one.txt", "one"}, {"maps/two.txt", "two"}});
    // A folder of loose files, a text file, and a directory file cut inside
    // its tree.
    const std::string folder = ScratchPath(dir + "/loose");
    WriteFile(folder + "/a.txt", "loose");
    const std::string text = ScratchPath(dir + "/readme.txt");
    WriteFile(text, "not an archive");
    const std::string cut = Pack(dir + "/cut", {{"a.txt", "a"}, {"b/b.txt", "b"}});
    {
        // The bytes at offsets 8 and 9 are read as a little-endian 16-bit length, and the file is
        // cut 3 bytes short of 28 plus that length. A value of 40 keeps 65 bytes.
        const std::string whole = ReadFile(cut + "_dir.qar");
        const uint32_t nTree = static_cast<unsigned char>(whole[8]) | static_cast<unsigned char>(whole[9]) << 8;
        WriteFile(cut + "_dir.qar", whole.substr(0, 28 + nTree - 3));
    }
    // list wraps its body in a "qars" section; entry adds one "mount" section with a single key
    // "mod".
    auto list = [](const std::string& body) { return "\"qars\"\n{\n" + body + "}\n"; };
    auto entry = [](const std::string& path) { return "    \"mount\" { \"mod\" " + Quoted(path) + " }\n"; };

    const struct
    {
        const char* pszWhat;
        std::string mountList;
        // The column counts characters, not bytes: eight spaces, a quote, ü, a quote and a space
        // make twelve, so '}' is at column 13 even though ü takes two bytes.
        std::string warning; // expected in the one warning; empty: none
    } cases[] = {
        {"a good list", list(entry(good)), ""},
        {"a typo", list(entry(ScratchPath(dir + "/pakk"))),
         "wexla: warn: mount list entry \"mod\" is not mounted: no such file: neither "},
        {"a folder", list(entry(folder)), "wexla: warn: mount list entry \"mod\" is not mounted: "},
        {"not a directory file", list(entry(text)), "is not an archive directory file"},
        {"a malformed directory file", list(entry(cut)), "is malformed: its directory tree ends early"},
        {"the directory file named", list(entry(pak + "_dir.qar")),
         "pak_dir.qar, not the archive's base path: its chunk files are looked for as "},
        {"\"mounts\"", list("    \"mounts\" { \"mod\" " + Quoted(good) + " }\n"),
         "has no \"mount\" section (its keys: \"mounts\"); the archives are discovered instead"},
        {"an empty section", list("    \"mount\" { }\n"), "the \"mount\" section names no archive"},
        {"a section as an entry",
         list("    \"mount\" { \"nested\" { \"x\" " + Quoted(good) + " } \"mod\" " + Quoted(good) + " }\n"),
         "mount list entry \"nested\" is a section, not an archive's base path: skipped"},
        {"a misspelt key", list("    \"spewfilio\" \"1\"\n" + entry(good)), "key \"spewfilio\" is not read"},
        {"a syntax error", "\"qars\"\n{\n    \"mount\"\n    {\n        \"\xC3\xBC\" }\n}\n",
         "wexla_qars.rmk:5:13: the mount list does not parse: expected a value or '{' after the key \"\xC3\xBC\", "
         "found '}'"},
    };
    // Each case costs two child processes.
    for (const auto& c : cases)
    {
        // The level changes only what is reported: at unset nothing of ours appears, and the
        // legacy lines and the mount result match those of the warn run.
        const Reported unset = MountFresh(c.mountList, "");
        const Reported warn = MountFresh(c.mountList, "warn");
        EXPECT_EQ(std::vector<std::string>(), unset.Ours()) << c.pszWhat;
        EXPECT_EQ(unset.Legacy(), warn.Legacy()) << c.pszWhat << ": the legacy lines do not change";
        EXPECT_EQ(unset.Mounted(), warn.Mounted()) << c.pszWhat;
        const std::vector<std::string> warnings = warn.Ours("wexla: warn: ");
        // With no warning expected, no "wexla: " line of any level may appear at warn.
        if (c.warning.empty())
        {
            EXPECT_EQ(std::vector<std::string>(), warn.Ours()) << c.pszWhat;
            continue;
        }
        // Exactly one warning per mistake; on failure all the debugger lines are printed.
        ASSERT_EQ(1u, warnings.size()) << c.pszWhat << ": " << Lines(warn.lines);
        EXPECT_NE(std::string::npos, warnings[0].find(c.warning)) << c.pszWhat << ": " << warnings[0];
    }
}

TEST_F(MountReportTest, TheWarningsSayWhatToDoInstead)
{
    const std::string dir = TestInfoName();
    const std::string pak = Pack(dir + "/pak", {{"maps/one.txt", "one"}});
    const std::string folder = ScratchPath(dir + "/loose");
    WriteFile(folder + "/a.txt", "loose");
    // Two mistakes in one list: the directory file named in place of its base path, and a folder.
    const std::string both = "\"qars\" { \"mount\" { \"mod\" " + Quoted(pak + "_dir.qar") + " \"dir\" " +
                             Quoted(folder) + " } }";
    const Reported r = MountFresh(both, "warn");
    const std::vector<std::string> warnings = r.Ours("wexla: warn: ");
    // The checks below take the warnings in the order of their entries in the list.
    ASSERT_EQ(2u, warnings.size()) << Lines(r.lines);
    // The chunk name the directory file implies, and the base path to write.
    EXPECT_NE(std::string::npos, warnings[0].find("pak_dir.qar_000.qar")) << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find("write the base path ")) << warnings[0];
    // The warning must end with "pak instead": the " instead" suffix is 8 characters long. For a
    // 100-character line, rfind finds "pak instead" at 89, 89 + 3 = 92, and 100 − 8 = 92.
    EXPECT_EQ(warnings[0].size() - std::string(" instead").size(), warnings[0].rfind("pak instead") + 3)
        << warnings[0];
    // A folder: packing it gives the entry an archive.
    EXPECT_NE(std::string::npos, warnings[1].find("is a folder, not an archive: \"qar pack ")) << warnings[1];
}

TEST_F(MountReportTest, InfoTellsEachArchiveAndTheSearchOrder)
{
    const std::string a = Pack(TestInfoName() + "/first", {{"a.txt", "a"}});
    const std::string b = Pack(TestInfoName() + "/second", {{"b.txt", "b"}, {"c.txt", "c"}});
    // The list names first, then second.
    const Reported r = MountFresh(MountListText({a, b}), "info");
    ASSERT_TRUE(r.Mounted()) << r.out;
    EXPECT_TRUE(r.Has("wexla: info: reading the mount list ")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("wexla: info: mount list entry \"archive1\": mounted ")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("first_dir.qar (1 file)")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("second_dir.qar (2 files)")) << Lines(r.lines);
    const std::vector<std::string> order = r.Ours("wexla: info: archives in search order: 1. ");
    ASSERT_EQ(1u, order.size()) << Lines(r.lines);
    // The search order line puts the archive listed later ahead of ", 2. " and the one listed
    // first after it.
    EXPECT_LT(order[0].find("second"), order[0].find(", 2. ")) << order[0];
    EXPECT_GT(order[0].find("first"), order[0].find(", 2. ")) << order[0];
    EXPECT_NE(std::string::npos, order[0].find("; then the disk")) << order[0];
    // Info writes no trace lines.
    EXPECT_EQ(std::vector<std::string>(), r.Ours("wexla: trace: "));
}

TEST_F(MountReportTest, TraceTracesCallsWithoutSpewFileIoAndNamesEachFilesSource)
{
    const std::string a = Pack(TestInfoName() + "/pak", {{"a.txt", "a"}});
    const std::string loose = ScratchPath(TestInfoName() + "/loose.txt");
    WriteFile(loose, "loose");
    const std::string withoutSpew = MountListText({a});
    const std::string open = "a.txt;" + loose + ";missing.txt";
    // The list has no "spewfileio" key, so with the level unset not even legacy lines appear.
    const Reported unset = MountFresh(withoutSpew, "", open);
    EXPECT_EQ(std::vector<std::string>(), unset.lines) << "no spewfileio: no trace lines";

    // At trace the legacy call lines appear although the list does not turn on spewfileio.
    const Reported r = MountFresh(withoutSpew, "trace", open);
    EXPECT_TRUE(r.Has("WexlaMountAppFilesystem")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("Mounting ")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("open file a.txt, mode rb, size 1, handle 1073741824")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("wexla: trace: open \"a.txt\" (mode rb): from the archive ")) << Lines(r.lines);
    EXPECT_TRUE(r.Has("wexla: trace: open \"" + loose + "\" (mode rb): from the disk")) << Lines(r.lines);
    // The count in the message matches the one archive mounted.
    EXPECT_TRUE(r.Has("wexla: trace: open \"missing.txt\" (mode rb): not found in 1 archive nor on the disk"))
        << Lines(r.lines);
}

TEST_F(MountReportTest, TheStoresStandardOutputWarningReachesTheLogFile)
{
    const std::string a = Pack(TestInfoName() + "/pak", {{"a.txt", "archived"}});
    // Without its data file the archive still mounts from its directory file, but opening a.txt
    // from it fails.
    RemoveAll(a + "_000.qar");
    const std::string log = ScratchPath(TestInfoName() + "/wexla.log");
    // Here spewfileio is "1" and the level is unset, so only the legacy lines are written, to
    // standard output and to the log file.
    const Reported r = MountFresh(MountListText({a}, "1"), "", "a.txt", log);
    EXPECT_NE(std::string::npos, r.out.find("cannot open data file")) << "standard output keeps it: " << r.out;
    const std::string logged = ReadFile(log);
    EXPECT_NE(std::string::npos, logged.find("Mounting ")) << logged;
    EXPECT_NE(std::string::npos, logged.find("qar " + a + ": cannot open data file " + a + "_000.qar\n")) << logged;
    // With the level unset, none of our lines reach the log file.
    EXPECT_EQ(std::string::npos, logged.find("wexla: ")) << logged;
}

TEST_F(MountReportTest, AValueThatIsNoLevelIsSaidAndReadAsWarn)
{
    // "debug" is no level, and "mounts" has no "mount" section, which gives a second warning at
    // warn.
    const Reported r = MountFresh("\"qars\" { \"mounts\" { } }", "debug");
    const std::vector<std::string> ours = r.Ours();
    // The level warning comes first, before the mount list is read.
    ASSERT_EQ(2u, ours.size()) << Lines(r.lines);
    EXPECT_EQ("wexla: warn: WEXLA_LOG_LEVEL=debug is not a level (none, error, warn, info, trace); using warn",
              ours[0]);
    EXPECT_EQ(0u, ours[1].find("wexla: warn: ")) << ours[1];
}

#if !defined(_WIN32)
// The command line of a Windows child cannot be chosen; the host's can.
TEST_F(MountReportTest, WarnSaysWhenTheMountListOverridesTheSwitch)
{
    const std::string a = Pack(TestInfoName() + "/pak", {{"a.txt", "a"}});
    const struct
    {
        const char* pszSpew; // null: absent
        const char* pszWarning; // null: none
    } cases[] = {
        {nullptr, "call tracing is off although the command line has -debugwexla2wrapper: the mount list's "
                  "\"spewfileio\" (absent, so false) replaces the switch; add \"spewfileio\" \"1\" to trace"},
        {"0", "\"spewfileio\" (false) replaces the switch"},
        {"1", nullptr},
    };
    // The test runs in this process, so the command line and the level are set directly and
    // restored at the end.
    Plat_SetCommandLineForTesting("game.exe -debugwexla2wrapper");
    Log_SetLevelForTesting(LOG_LEVEL_WARN);
    for (const auto& c : cases)
    {
        TraceCapture capture;
        // Unmounting first makes each mount read the mount list just written.
        Fs().WexlaUnmountAppFilesystem(nullptr);
        WriteMountList(MountListText({a}, c.pszSpew));
        EXPECT_EQ(1, Fs().WexlaMountAppFilesystem(nullptr));
        std::vector<std::string> warnings;
        for (const std::string& line : capture.Lines())
            if (line.compare(0, 13, "wexla: warn: ") == 0)
                warnings.push_back(line);
        if (!c.pszWarning)
        {
            EXPECT_EQ(std::vector<std::string>(), warnings);
            continue;
        }
        ASSERT_EQ(1u, warnings.size()) << testing::PrintToString(capture.Lines());
        EXPECT_NE(std::string::npos, warnings[0].find(c.pszWarning)) << warnings[0];
    }
    // Restores the global level, command line and mounts so that later tests in this process start
    // clean.
    Log_SetLevelForTesting(LOG_LEVEL_NONE);
    Plat_SetCommandLineForTesting(nullptr);
    Fs().WexlaUnmountAppFilesystem(nullptr);
}
#endif
