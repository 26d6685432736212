// The Windows side of the shared file system tests: the exports of the loaded
// wexla.dll; fresh scenarios in a child copy of the test program.
#include "tests/fs/fs_test_support.h"
#include "tests/win/client_fixture.h"
#include "tests/win/win_test_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fstest
{
const FsApi& Fs()
{
    static const FsApi s_api = [] {
        FsApi api;
#define FS_API_EXPORT(name) api.name = wintest::Export<decltype(&::name)>(#name);
        FS_EXPORTS(FS_API_EXPORT)
#undef FS_API_EXPORT
        return api;
    }();
    return s_api;
}

TraceCapture::TraceCapture() : m_pImpl(new wintest::DebugStreamCapture) {}
TraceCapture::~TraceCapture()
{
    delete static_cast<wintest::DebugStreamCapture*>(m_pImpl);
}
std::vector<std::string> TraceCapture::Lines() const
{
    return static_cast<wintest::DebugStreamCapture*>(m_pImpl)->Lines();
}

void RegisterFreshScenario(const char* pszName, void (*pfn)())
{
    const wintest::ChildScenario scenario = {pszName, pfn};
    wintest::ChildScenarioRegistration registration(&scenario, 1);
}

void EndFreshScenario()
{
    // Static destructors remove the child's scratch folder.
    fflush(stdout);
    exit(0);
}

std::string RunFresh(const char* pszName, const Environment& environment)
{
    std::vector<std::unique_ptr<wintest::ScopedEnvironmentVariable>> variables;
    for (const auto& variable : environment)
        variables.push_back(
            std::make_unique<wintest::ScopedEnvironmentVariable>(variable.first.c_str(), variable.second.c_str()));
    return RunFresh(pszName);
}

std::string RunFresh(const char* pszName)
{
    wintest::ChildResult result = wintest::RunChildScenario(pszName);
    EXPECT_EQ(0u, result.nExitCode) << result.out;
    return result.out;
}
namespace
{
// The ANSI code page form of a UTF-8 text; false when a character is not
// representable there.
bool InAnsiCodePage(const std::string& utf8, std::string* pOut)
{
    const int nChars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (nChars <= 0 || GetACP() == CP_UTF8)
        return false;
    std::wstring wide(static_cast<size_t>(nChars), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, &wide[0], nChars);
    BOOL bSubstituted = FALSE;
    char szOut[4096];
    const int nBytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, szOut, sizeof(szOut),
                                           nullptr, &bSubstituted);
    if (nBytes <= 0 || bSubstituted)
        return false;
    *pOut = szOut;
    return true;
}
} // namespace

std::vector<std::pair<std::string, std::string>> GameForms(const std::string& utf8)
{
    std::vector<std::pair<std::string, std::string>> forms = {{"UTF-8", utf8}};
    std::string ansi;
    if (InAnsiCodePage(utf8, &ansi) && ansi != utf8)
        forms.emplace_back("ANSI code page " + std::to_string(GetACP()), ansi);
    return forms;
}

std::string HandedBackForm(const std::string& utf8)
{
    std::string ansi;
    return InAnsiCodePage(utf8, &ansi) ? ansi : utf8;
}
} // namespace fstest
