// Start-up through the exports with every folder named outside ASCII: the
// client library's path in the registry, the application's install folder
// as the client reports it (UTF-8), its depot archives found from the
// client's depot list and by the qars folder scan, the game's working
// directory, and the legacy runtime library loaded from the client's folder.
#include "tests/win/client_fixture.h"
#include "tests/win/win_test_support.h"

#include "core/platform.h"
#include "qarlib/qarpacker.h"
#include "wrapper/wexla2wrapper_stdio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace wintest;

namespace
{
const char kRootVariable[] = "WEXLA_TEST_NON_ASCII_ROOT";
// Below the root: the client's folder, the install folder, the game's
// working directory.
const char kClientFolder[] = u8"client Größe 日本語";
const char kInstallFolder[] = u8"install Ærø 日本語";
const char kGameFolder[] = u8"game Größe";
const uint32_t kAppId = 220;
const uint32_t kDepotId = 7;

std::string Root()
{
    char szRoot[MAX_PATH] = {};
    GetEnvironmentVariableA(kRootVariable, szRoot, MAX_PATH);
    return szRoot;
}

std::string Below(const char* pszFolder, const std::string& rest = "")
{
    return Root() + "\\" + pszFolder + (rest.empty() ? "" : "\\" + rest);
}

std::wstring Wide(const std::string& utf8)
{
    return Plat_Utf8ToWide(utf8.c_str());
}

// Child: the stand-in client loaded from its folder outside ASCII, answering
// with the install folder (and the depot list when bDepots); start-up, one
// archived file, the legacy runtime library. Prints one line per step.
void StartUpOutsideAscii(bool bDepots)
{
    SetCurrentDirectoryW(Wide(Below(kGameFolder)).c_str());
    StandinClientApi api;
    if (!api.Resolve(LoadLibraryW(Wide(Below(kClientFolder, "wexlaclient.dll")).c_str())))
        ExitPrintingLines({"stand-in client not loaded"});
    api.StandinClient_SetRunningAppId(kAppId);
    api.StandinClient_SetAppFolder(kAppId, Below(kInstallFolder).c_str());
    if (bDepots)
        api.StandinClient_SetAppDepots(kAppId, &kDepotId, 1);

    std::vector<std::string> lines;
    TWexlaError record;
    lines.push_back("startup " + std::to_string(Export<int(__cdecl*)(uint32_t, TWexlaError*)>("WexlaStartup")(0, &record)));
    const WexlaFileHandle_t hFile =
        Export<WexlaFileHandle_t(__cdecl*)(const char*, const char*, TWexlaError*)>("WexlaOpenFile")(
            "maps/harbour.txt", "rb", &record);
    char szBytes[64] = {};
    Export<uint32_t(__cdecl*)(void*, uint32_t, uint32_t, WexlaFileHandle_t, TWexlaError*)>("WexlaReadFile")(
        szBytes, 1, sizeof(szBytes) - 1, hFile, &record);
    lines.push_back(std::string("read \"") + szBytes + "\"");
    lines.push_back("minidump init " + std::to_string(Export<int(__cdecl*)(void)>("WexlaMiniDumpInit")()));
    wchar_t wszWexla2[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"Wexla2.dll"), wszWexla2, MAX_PATH);
    lines.push_back("Wexla2.dll from " + Plat_WideToUtf8(wszWexla2));
    ExitPrintingLines(lines);
}

const ChildScenario kScenarios[] = {
    {"startup-non-ascii-depots", [] { StartUpOutsideAscii(true); }},
    {"startup-non-ascii-scan", [] { StartUpOutsideAscii(false); }},
};
ChildScenarioRegistration g_scenarios(kScenarios, 2);

// The folders, the stand-ins copied into the client's folder and the
// depot's archive in the install folder; removed at the end.
class NonAsciiInstall
{
public:
    NonAsciiInstall() : m_root(Temporary())
    {
        RemoveTree(m_root);
        CreateDirectoryW(Wide(m_root).c_str(), nullptr);
        m_variable.reset(new ScopedEnvironmentVariable(kRootVariable, m_root.c_str()));
        for (const char* pszFolder : {kClientFolder, kInstallFolder, kGameFolder})
            CreateDirectoryW(Wide(Below(pszFolder)).c_str(), nullptr);
        CreateDirectoryW(Wide(Below(kInstallFolder, "qars")).c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(Wide(StandinClientPath()).c_str(), Wide(Below(kClientFolder, "wexlaclient.dll")).c_str(),
                              FALSE));
        EXPECT_TRUE(
            CopyFileW(Wide(Wexla2Path("wexla2")).c_str(), Wide(Below(kClientFolder, "Wexla2.dll")).c_str(), FALSE));
        CQarPacker packer;
        std::string error;
        EXPECT_TRUE(packer.AddFile("maps/harbour.txt", "the harbour", &error)) << error;
        EXPECT_TRUE(packer.Write(Below(kInstallFolder, "qars\\depot_" + std::to_string(kDepotId)), &error)) << error;
    }
    ~NonAsciiInstall()
    {
        m_variable.reset();
        RemoveTree(m_root);
    }

private:
    static std::string Temporary()
    {
        char szTemp[MAX_PATH];
        GetTempPathA(MAX_PATH, szTemp);
        return std::string(szTemp) + "wexla_non_ascii_" + std::to_string(GetCurrentProcessId());
    }

    std::string m_root;
    std::unique_ptr<ScopedEnvironmentVariable> m_variable;
};
} // namespace

TEST(NonAsciiStartup, EveryFolderOutsideAsciiBindsMountsAndReads)
{
    NonAsciiInstall install;
    PublishedClient client;
    client.SetClientDll(Below(kClientFolder, "wexlaclient.dll"));
    client.SetPid(GetCurrentProcessId());
    for (const char* pszScenario : {"startup-non-ascii-depots", "startup-non-ascii-scan"})
    {
        const ChildResult child = RunChildScenario(pszScenario);
        EXPECT_EQ(0u, child.nExitCode) << pszScenario;
        EXPECT_EQ("startup 1\n"
                  "read \"the harbour\"\n"
                  "minidump init 1\n"
                  "Wexla2.dll from " + Below(kClientFolder, "Wexla2.dll") + "\n",
                  child.out)
            << pszScenario;
    }
}
