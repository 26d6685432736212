// Modules, processes and the registry over the Windows API.
#include "core/platform_system.h"

#include "core/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{
// The UTF-8 form of a UTF-16 text into a buffer; empty and false when it
// does not fit.
bool CopyUtf8(const wchar_t* pwszText, char* pszOut, size_t nOutSize)
{
    if (!pszOut || nOutSize == 0)
        return false;
    pszOut[0] = '\0';
    const std::string text = Plat_WideToUtf8(pwszText);
    // The terminator needs room too, so "abc" fits only in 4 or more bytes. An empty conversion of
    // a non-empty input means the conversion failed.
    if (text.size() >= nOutSize || (text.empty() && pwszText && *pwszText))
        return false;
    memcpy(pszOut, text.c_str(), text.size() + 1);
    return true;
}

HMODULE LoadWithAlteredSearchPath(const char* pszPath)
{
    const std::wstring wide = Plat_Utf8ToWide(pszPath);
    // An empty wide form goes straight to the ANSI call. LOAD_WITH_ALTERED_SEARCH_PATH makes the
    // loader search for the library's dependencies starting in the library's own folder.
    HMODULE hModule = wide.empty() ? nullptr : LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!hModule)
        hModule = LoadLibraryExA(pszPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return hModule;
}

// Queries a value under a key opened read-only in the 32-bit view: at most
// *pnBytes bytes into pData, *pnBytes set to what came back. False when the
// root, key or value cannot be read (or does not fit).
bool QueryRegistryValue(const char* pszRootName, const char* pszKeyPath, const char* pszValueName, void* pData,
                        DWORD* pnBytes)
{
    // An unknown root name gives null here and ends the query before any key is opened.
    HKEY hRoot = static_cast<HKEY>(ParseRegistryRoot(pszRootName));
    if (!hRoot || !pszKeyPath || !pszValueName)
        return false;
    const std::wstring key = Plat_Utf8ToWide(pszKeyPath);
    const std::wstring value = Plat_Utf8ToWide(pszValueName);
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &hKey) != ERROR_SUCCESS)
        return false;
    // *pnBytes goes in as the buffer size and comes back as the stored size; a value larger than
    // the buffer fails the query. The key is closed on both outcomes.
    const bool bOk =
        RegQueryValueExW(hKey, value.c_str(), nullptr, nullptr, static_cast<BYTE*>(pData), pnBytes) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bOk;
}
} // namespace

void* Sys_LoadModule(const char* pszPath)
{
    return pszPath ? LoadWithAlteredSearchPath(pszPath) : nullptr;
}

void* Plat_LoadModuleBySearch(const char* pszName)
{
    if (!pszName)
        return nullptr;
    const std::wstring wide = Plat_Utf8ToWide(pszName);
    // A bare name goes through the system's normal search order; the ANSI call is the fallback
    // when the wide call fails.
    HMODULE hModule = wide.empty() ? nullptr : LoadLibraryW(wide.c_str());
    if (!hModule)
        hModule = LoadLibraryA(pszName);
    return hModule;
}

void Plat_FreeModule(void* hModule)
{
    if (hModule)
        FreeLibrary(static_cast<HMODULE>(hModule));
}

void* Plat_GetModuleSymbol(void* hModule, const char* pszName)
{
    if (!hModule || !pszName)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hModule), pszName));
}

bool Plat_GetModulePath(const char* pszModuleName, char* pszOut, size_t nOutSize)
{
    if (!pszOut || nOutSize == 0)
        return false;
    pszOut[0] = '\0';
    const std::wstring name = Plat_Utf8ToWide(pszModuleName);
    // A module that is not loaded gives a null handle, for which the system
    // reports the main executable.
    wchar_t wszPath[MAX_PATH] = {};
    // A null module name asks for the main executable's path.
    const DWORD nChars =
        GetModuleFileNameW(pszModuleName ? GetModuleHandleW(name.c_str()) : nullptr, wszPath, MAX_PATH);
    // A result of MAX_PATH (260) means the path was cut to fit, so only 1 to 259 characters are
    // accepted.
    if (nChars < 1 || nChars > MAX_PATH - 1)
        return false;
    wszPath[nChars] = L'\0';
    return CopyUtf8(wszPath, pszOut, nOutSize);
}

bool Plat_IsProcessAlive(uint32_t nProcessId)
{
    if (nProcessId == 0)
        return false;
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, nProcessId);
    if (!hProcess)
        return false;
    DWORD nExitCode = 0;
    // STILL_ACTIVE is 259; a process that has not ended reports it as its exit code.
    const bool bAlive = GetExitCodeProcess(hProcess, &nExitCode) && nExitCode == STILL_ACTIVE;
    CloseHandle(hProcess);
    return bAlive;
}

bool Plat_ShellOpen(const char* pszFile, const char* pszParameters)
{
    const std::wstring file = Plat_Utf8ToWide(pszFile);
    const std::wstring parameters = Plat_Utf8ToWide(pszParameters);
    // A null parameter text passes null rather than an empty string; the default verb and no
    // working folder are used.
    HINSTANCE hResult = ShellExecuteW(nullptr, nullptr, file.c_str(), pszParameters ? parameters.c_str() : nullptr,
                                      nullptr, SW_SHOWNORMAL);
    // The result is a status number cast to a handle; a value above 32 means success.
    return reinterpret_cast<intptr_t>(hResult) > 32;
}

void* ParseRegistryRoot(const char* pszRootName)
{
    if (!pszRootName)
        return nullptr;
    struct Root
    {
        const char* pszLong;
        const char* pszShort;
        HKEY hRoot;
    };
    static const Root kRoots[] = {
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    };
    // _stricmp ignores letter case, so "hklm" and "HKey_Local_Machine" both give
    // HKEY_LOCAL_MACHINE.
    for (const Root& root : kRoots)
        if (_stricmp(pszRootName, root.pszLong) == 0 || _stricmp(pszRootName, root.pszShort) == 0)
            return root.hRoot;
    return nullptr;
}

bool ReadRegistryString(const char* pszRootName, const char* pszKeyPath, const char* pszValueName,
                        char* pszOut, size_t nOutSize)
{
    // The upper limit keeps nOutSize * 2 within a DWORD.
    if (!pszOut || nOutSize == 0 || nOutSize > (MAXDWORD / 2) - 1)
        return false;
    // Room for nOutSize characters plus the terminator added here.
    std::wstring text(nOutSize + 1, L'\0');
    // At most nOutSize wide characters are asked for, so nBytes / 2 never exceeds nOutSize and the
    // index below stays inside the buffer. With nOutSize 8 and a stored 6-character text plus its
    // terminator, 14 bytes come back and text[7] is set to zero.
    DWORD nBytes = static_cast<DWORD>(nOutSize * 2);
    if (!QueryRegistryValue(pszRootName, pszKeyPath, pszValueName, &text[0], &nBytes))
        return false;
    text[nBytes / 2] = L'\0';
    return CopyUtf8(text.c_str(), pszOut, nOutSize);
}

uint32_t ReadRegistryDword(const char* pszRootName, const char* pszKeyPath, const char* pszValueName,
                           uint32_t nDefault)
{
    DWORD nNumber = 0;
    DWORD nBytes = sizeof(nNumber);
    // nNumber starts at zero, so a shorter value leaves its other bytes zero; a value larger than
    // 4 bytes fails the query and gives nDefault.
    return QueryRegistryValue(pszRootName, pszKeyPath, pszValueName, &nNumber, &nBytes) ? nNumber : nDefault;
}
