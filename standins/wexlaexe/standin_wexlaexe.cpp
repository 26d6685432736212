// Stand-in wexla.exe: records its command line (see standin_wexlaexe.h).
#include "standins/wexlaexe/standin_wexlaexe.h"

#include "core/platform.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
// The log file's path: the variable's value, or the default name beside this
// executable. Empty when neither can be read.
std::wstring LogPath()
{
    std::wstring path(32768, L'\0');
    DWORD nLen = GetEnvironmentVariableW(L"" STANDIN_WEXLAEXE_LOG_VARIABLE, &path[0], static_cast<DWORD>(path.size()));
    if (nLen > 0 && nLen < path.size())
        return path.substr(0, nLen);
    nLen = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (nLen == 0 || nLen >= path.size())
        return std::wstring();
    path.resize(nLen);
    const size_t nSlash = path.find_last_of(L'\\');
    path.resize(nSlash == std::wstring::npos ? 0 : nSlash + 1);
    return path + L"" STANDIN_WEXLAEXE_DEFAULT_LOG;
}
} // namespace

// Paths and the command line are read in UTF-16; the line is recorded in
// UTF-8.
int main()
{
    const std::wstring path = LogPath();
    if (path.empty())
        return 1;
    const std::wstring temporary = path + L".part";

    const std::string commandLine = Plat_WideToUtf8(GetCommandLineW());
    FILE* pFile = _wfopen(temporary.c_str(), L"wb");
    if (!pFile)
        return 1;
    const bool bWritten = fwrite(commandLine.data(), 1, commandLine.size(), pFile) == commandLine.size();
    if (fclose(pFile) != 0 || !bWritten)
        return 1;
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
