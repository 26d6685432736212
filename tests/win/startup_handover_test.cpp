// Start-up ends by handing over to the content file system: the running
// application's archives are mounted from its install folder, and a mount
// list that cannot be read fails start-up without an error record.
#include "tests/fs/fs_test_support.h"
#include "tests/win/client_fixture.h"
#include "tests/win/win_test_support.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace
{
typedef int(__cdecl* Startup_t)(uint32_t, TWexlaError*);
typedef int(__cdecl* Cleanup_t)(TWexlaError*);

// A live stand-in client whose application 220 lists depot 221 and is
// installed in the scratch folder's "game"; nothing mounted at the start.
class StartupHandOverTest : public fstest::FsTest
{
protected:
    void SetUp() override
    {
        fstest::FsTest::SetUp();
        Cleanup();
        m_client.PublishStandin();
        StandinClientApi& api = StandinClient();
        api.StandinClient_Reset();
        api.StandinClient_SetRunningAppId(220);
        api.StandinClient_SetAppFolder(220, fstest::ScratchPath("game").c_str());
        const uint32_t depots[] = {221};
        api.StandinClient_SetAppDepots(220, depots, 1);
    }
    void TearDown() override
    {
        Cleanup();
        fstest::FsTest::TearDown();
    }
    static int Startup(TWexlaError* pRecord)
    {
        return Export<Startup_t>("WexlaStartup")(0, pRecord);
    }
    static void Cleanup()
    {
        TWexlaError record;
        Export<Cleanup_t>("WexlaCleanup")(&record);
    }

    PublishedClient m_client;
    ScopedEnvironmentVariable m_noGameId{"WexlaGameId", nullptr};
};
} // namespace

TEST_F(StartupHandOverTest, MountsTheRunningApplicationsDepots)
{
    fstest::Pack("game/qars/depot_221", {{"maps/start.txt", "level one"}});
    TWexlaError record = DirtyRecord();
    ASSERT_EQ(1, Startup(&record));
    EXPECT_EQ(0, record.eKind);

    const fstest::FsApi& fs = fstest::Fs();
    const WexlaFileHandle_t hFile = fs.WexlaOpenFile("maps/start.txt", "rb", &record);
    ASSERT_NE(0u, hFile);
    EXPECT_NE(0u, hFile & QAR_FILE_HANDLE_FLAG); // from the archive
    EXPECT_EQ("level one", fstest::ReadToEnd(hFile));
    fs.WexlaCloseFile(hFile, &record);
}

TEST_F(StartupHandOverTest, AMountListThatDoesNotParseFailsWithAClearedRecord)
{
    fstest::WriteMountList("\"qars\"\n{\n\t\"mount\"\n\t{\n\t\t\"1\" \"qars\\base\"\n");
    TWexlaError record = DirtyRecord();
    EXPECT_EQ(0, Startup(&record));
    EXPECT_EQ(0, record.eKind);
    EXPECT_EQ('\0', record.szText[0]);
    // Bound all the same: cleanup gives the client back.
    StandinClient().StandinClient_ClearCalls();
    Cleanup();
    EXPECT_EQ((std::vector<std::string>{"DetachUser(1,1)", "CloseConnection(1)"}), StandinClientCalls());
}

// ---- What start-up reports at the levels a player asks for -----------------------

namespace
{
// In a fresh process: the stand-in client's application 220 lists depot 221
// and is installed in the folder WEXLA_TEST_APP_FOLDER names; start-up runs
// and every debugger line is printed.
FS_FRESH_SCENARIO(startup_reported)
{
    StandinClientApi& api = StandinClient();
    api.StandinClient_Reset();
    api.StandinClient_SetRunningAppId(220);
    const char* pszFolder = getenv("WEXLA_TEST_APP_FOLDER");
    api.StandinClient_SetAppFolder(220, pszFolder ? pszFolder : "");
    const uint32_t depots[] = {221};
    api.StandinClient_SetAppDepots(220, depots, 1);
    DebugStreamCapture capture;
    TWexlaError record;
    printf("startup %d\n", Export<Startup_t>("WexlaStartup")(0, &record));
    for (std::string line : capture.Lines())
    {
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        printf("%s\n", line.c_str());
    }
}

std::vector<std::string> LinesOf(const std::string& out)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = out.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        lines.push_back(out.substr(nStart, nEnd - nStart));
    return lines;
}
} // namespace

TEST_F(StartupHandOverTest, InfoNamesTheApplicationItsFolderTheDepotsAndTheArchives)
{
    const std::string base = fstest::Pack("game/qars/depot_221", {{"maps/start.txt", "level one"}});
    const std::string folder = fstest::ScratchPath("game");
    const std::vector<std::string> lines = LinesOf(fstest::RunFresh(
        "startup_reported", {{"WEXLA_LOG_LEVEL", "info"}, {"WEXLA_TEST_APP_FOLDER", folder}}));
    const std::vector<std::string> expected = {
        "startup 1",
        "wexla: info: running application 220 (reported by the client), install folder \"" + folder + "\"",
        "wexla: info: the client lists 1 depot of application 220: 221",
        "wexla: info: depot 221: mounted " + base + "_dir.qar (1 file)",
        "wexla: info: archives in search order: 1. " + base + "; then the disk",
    };
    // The line about the absent mount list names the child's own folder.
    ASSERT_EQ(expected.size() + 1, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ(0u, lines[2].find("wexla: info: no mount list ")) << lines[2];
    std::vector<std::string> rest = lines;
    rest.erase(rest.begin() + 2);
    EXPECT_EQ(expected, rest);
}

TEST_F(StartupHandOverTest, ErrorSaysWhyStartUpFailsAfterTheLegacyLine)
{
    m_client.RemoveValues(); // no client has published itself
    const std::vector<std::string> lines =
        LinesOf(fstest::RunFresh("startup_reported", {{"WEXLA_LOG_LEVEL", "error"}}));
    ASSERT_EQ(3u, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ("startup 0", lines[0]);
    EXPECT_EQ(0u, lines[1].find("[W_API FAIL] WexlaAPI_Init() failed; unable to locate a running instance"));
    EXPECT_EQ("wexla: error: WexlaStartup fails: wexlaclient.dll of a running platform client could not be loaded "
              "(the [W_API FAIL] line says why)",
              lines[2]);
}
