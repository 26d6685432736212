// The qar command-line tool, run as a user runs it.
#include "qarlib/qarformat.h"
#include "tests/host/qar_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

using namespace qartest;

namespace
{
struct ToolResult
{
    int nExit;
    std::string out;
    std::string err;
};

// Wraps s in single quotes and turns each quote inside into '\'' (close, escaped quote, reopen),
// so it's becomes 'it'\''s' while spaces and backslashes pass through as they are.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the tool through the shell, with stdin from /dev/null so it never waits for input. stdout
// and stderr go to fixed files in dir, so each run overwrites the last run's output before it is
// read back. nExit is -1 when the process did not end by exiting.
ToolResult RunQar(const TempDir& dir, const std::vector<std::string>& args)
{
    std::string command = Quote(QAR_TOOL_PATH);
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " >" + Quote(dir.Path("stdout")) + " 2>" + Quote(dir.Path("stderr")) + " </dev/null";
    const int nStatus = system(command.c_str());
    return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, ReadFileBytes(dir.Path("stdout")),
            ReadFileBytes(dir.Path("stderr"))};
}

// A source folder with a few files, packed by the tool into out/pak.
class QarToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_dir.Path("src/Materials/Models"));
        WriteFileBytes(m_dir.Path("src/Materials/Brick.txt"), "brick");
        WriteFileBytes(m_dir.Path("src/Materials/Models/crate.mdl"), Pattern(300000, 1));
        WriteFileBytes(m_dir.Path("src/readme"), "hello");
        m_base = m_dir.Path("out/pak");
        // The 100K chunk size is below crate.mdl's 300000 bytes, so the crate gets chunk 0 to
        // itself; every file keeps 2 preload bytes.
        const ToolResult r = RunQar(m_dir, {"pack", "--preload", "2", "--chunk-size", "100K", "--in-dir", "10",
                                            m_dir.Path("src"), m_base});
        // ASSERT in SetUp stops the test before its body runs, so no test reads an archive the
        // pack failed to write.
        ASSERT_EQ(r.nExit, 0) << r.err;
    }
    TempDir m_dir;
    std::string m_base;
};
} // namespace

TEST_F(QarToolTest, ListShowsPathSizePreloadIndexAndOffset)
{
    // The archive may be named by its base path or by its _dir.qar file, and both must list alike.
    for (const std::string& name : {m_base, m_base + "_dir.qar"})
    {
        const ToolResult r = RunQar(m_dir, {"list", name});
        EXPECT_EQ(r.nExit, 0) << r.err;
        // Tab-separated columns are path, size, preload, archive index and offset; names come out
        // lowercase with forward slashes.
        EXPECT_EQ(r.out, "materials/brick.txt\t5\t2\t32767\t3\n"
                         "materials/models/crate.mdl\t300000\t2\t0\t0\n"
                         "readme\t5\t2\t32767\t0\n");
    }
}

TEST_F(QarToolTest, CatFollowsTheLookupRules)
{
    // Lookup ignores case and takes backslashes as separators.
    ToolResult r = RunQar(m_dir, {"cat", m_base, "MATERIALS\\brick.TXT"});
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.out, "brick");
    r = RunQar(m_dir, {"cat", m_base + "_dir.qar", "materials/models/crate.mdl"});
    EXPECT_EQ(r.nExit, 0);
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two 300000-byte strings.
    EXPECT_TRUE(r.out == Pattern(300000, 1));
    r = RunQar(m_dir, {"cat", m_base, "materials/missing.txt"});
    // A missing file exits 1, prints nothing on stdout and names the path on stderr.
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no file materials/missing.txt"), std::string::npos) << r.err;
}

TEST_F(QarToolTest, ExtractWritesEveryFile)
{
    const ToolResult r = RunQar(m_dir, {"extract", m_base, m_dir.Path("x")});
    EXPECT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(m_dir.Path("x/materials/brick.txt")), "brick");
    EXPECT_TRUE(ReadFileBytes(m_dir.Path("x/materials/models/crate.mdl")) == Pattern(300000, 1));
    EXPECT_EQ(ReadFileBytes(m_dir.Path("x/readme")), "hello");
}

TEST_F(QarToolTest, VerifyFindsChangedAndMissingData)
{
    ToolResult r = RunQar(m_dir, {"verify", m_base});
    EXPECT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(r.out, "3 files checked, 0 problems\n");

    // One byte changed in the chunk file.
    {
        // According to the listing, byte 0 of chunk file 0 belongs to crate.mdl's data. XOR with
        // 0x55 always changes that byte.
        FILE* f = fopen((m_base + "_000.qar").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const int c = fgetc(f);
        fseek(f, 0, SEEK_SET);
        fputc(c ^ 0x55, f);
        fclose(f);
    }
    r = RunQar(m_dir, {"verify", m_base});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.err.find("materials/models/crate.mdl: checksum mismatch"), std::string::npos) << r.err;

    // With the chunk file gone, verify reports a short read instead of a checksum mismatch.
    std::filesystem::remove(m_base + "_000.qar");
    r = RunQar(m_dir, {"verify", m_base});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.err.find("short read"), std::string::npos) << r.err;
}

TEST(QarTool, BadInputGivesOneLineErrorsAndExitCodes)
{
    TempDir dir;
    // cut_dir.qar announces the whole tree but carries only its first 12 bytes. v9_dir.qar carries
    // the full tree under version 9. evil_dir.qar holds a file in folder "..", with a one-byte
    // chunk file beside it.
    const std::string tree = OneFileTree("txt", "d", "f", Entry(0, "", {{0, 0, 1}}));
    WriteFileBytes(dir.Path("cut_dir.qar"), HeaderV2(static_cast<uint32_t>(tree.size())) + tree.substr(0, 12));
    WriteFileBytes(dir.Path("v9_dir.qar"), HeaderV2(static_cast<uint32_t>(tree.size()), 0, 9) + tree);
    WriteFileBytes(dir.Path("evil_dir.qar"), OneFileTree("txt", "..", "evil", Entry(0, "", {{0, 0, 1}})));
    WriteFileBytes(dir.Path("evil_000.qar"), "e");
    struct Case
    {
        std::vector<std::string> args;
        int nExit;
        const char* pszError; // expected in standard error
    } cases[] = {
        {{}, 2, "usage: qar COMMAND"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"list"}, 2, "usage: qar list ARCHIVE"},
        {{"pack", "--chunk-size", "lots", dir.Path(), dir.Path("x")}, 2, "bad option --chunk-size lots"},
        {{"pack", dir.Path("nofolder"), dir.Path("x")}, 1, "not a folder"},
        {{"list", dir.Path("missing")}, 1, "no such archive"},
        {{"list", dir.Path("cut")}, 1, "corrupt directory file"},
        {{"verify", dir.Path("v9")}, 1, "Unknown version 9 for qar"},
        {{"extract", dir.Path("evil"), dir.Path("out")}, 1, "refusing to write outside the output folder"},
    };
    // Usage mistakes exit 2 and runtime failures exit 1; each case needs only its message
    // somewhere in stderr.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const ToolResult r = RunQar(dir, c.args);
        EXPECT_EQ(r.nExit, c.nExit);
        EXPECT_NE(r.err.find(c.pszError), std::string::npos) << r.err;
    }
    // A ".." entry under out would resolve to dir/evil.txt, so its absence shows that extract
    // wrote nothing outside out.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("evil.txt")));
    // --help is no error: it exits 0 and prints usage on stdout.
    const ToolResult help = RunQar(dir, {"--help"});
    EXPECT_EQ(help.nExit, 0);
    EXPECT_NE(help.out.find("qar pack"), std::string::npos);
}

TEST_F(QarToolTest, OrderListsTheArchiveOpensOfATraceLogAndPackLaysThemOutFirst)
{
    // A game's trace log: the working directory, archive opens in any form
    // the game names them (relative with "./", absolute, text mode, a comma
    // in the name), a second opening, a failed open and a disk file.
    WriteFileBytes(m_dir.Path("game.log"),
                   "Current working dir: C:\\Games\\App\\\r\n"
                   "open file ./Materials/Models/Crate.mdl, mode rb, size 300000, handle 1073741824\r\n"
                   "open file cfg/missing.cfg, mode rb, size 0, handle 0\r\n"
                   "open file save.dat, mode wb, size 0, handle 3\r\n"
                   "close file handle 1073741824\r\n"
                   "open file c:\\games\\app\\readme, mode r, size 5, handle 1610612736\r\n"
                   "open file materials\\models\\crate.mdl, mode rb, size 300000, handle 1073741825\r\n"
                   "open file odd, name.txt, mode rb, size 1, handle 1073741826\r\n");
    // Only archive files that were opened for reading count. The failed cfg/missing.cfg open, the
    // wb save.dat and the close are dropped. "./" and the working-dir prefix are stripped
    // regardless of case, the repeated crate open appears once, and names keep their case and
    // commas.
    ToolResult r = RunQar(m_dir, {"order", m_dir.Path("game.log")});
    ASSERT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(r.out, "Materials/Models/Crate.mdl\nreadme\nodd, name.txt\n");

    // The list packs: what it names first, a name the folder lacks only
    // warned about, and the archive reads back the same bytes.
    WriteFileBytes(m_dir.Path("order.txt"), r.out);
    const std::string ordered = m_dir.Path("ordered/pak");
    r = RunQar(m_dir, {"pack", "--order", m_dir.Path("order.txt"), "--chunk-size", "100K", m_dir.Path("src"), ordered});
    ASSERT_EQ(r.nExit, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + m_dir.Path("order.txt") +
                         ": order list line 3: \"odd, name.txt\" is not among the files packed; skipped"),
              std::string::npos)
        << r.err;
    // Of the three listed names, only crate.mdl and readme exist in src.
    EXPECT_NE(r.out.find("2 of 3 files placed first"), std::string::npos) << r.out;
    r = RunQar(m_dir, {"list", ordered});
    // With no --preload, the preload column is 0. The crate, listed first and bigger than 100K,
    // takes chunk 0. readme, listed second, starts chunk 1 at 0, and the unlisted brick.txt
    // follows at 5, right after readme's five bytes.
    EXPECT_EQ(r.out, "materials/brick.txt\t5\t0\t1\t5\n"
                     "materials/models/crate.mdl\t300000\t0\t0\t0\n"
                     "readme\t5\t0\t1\t0\n");
    EXPECT_EQ(RunQar(m_dir, {"verify", ordered}).nExit, 0);
    for (const char* pszPath : {"materials/brick.txt", "materials/models/crate.mdl", "readme"})
        EXPECT_EQ(RunQar(m_dir, {"cat", ordered, pszPath}).out, RunQar(m_dir, {"cat", m_base, pszPath}).out);

    // A missing argument is a usage error (2); a missing log or order list is a runtime failure
    // (1).
    EXPECT_EQ(RunQar(m_dir, {"order"}).nExit, 2);
    EXPECT_EQ(RunQar(m_dir, {"order", m_dir.Path("no.log")}).nExit, 1);
    EXPECT_EQ(RunQar(m_dir, {"pack", "--order", m_dir.Path("no.txt"), m_dir.Path("src"), ordered}).nExit, 1);
}
