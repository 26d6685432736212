// Text at the Windows boundary: the one rule by which paths and names cross
// between the library's UTF-8 and the wide (UTF-16) Windows API, and the
// services built on it (stdio opens, tool arguments, console output).
#include "core/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <io.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsAscii(const char* psz, size_t nBytes)
{
    for (size_t i = 0; i < nBytes; ++i)
        if (static_cast<unsigned char>(psz[i]) >= 0x80)
            return false;
    return true;
}

// UTF-16 of nBytes bytes in the code page; empty when they do not convert.
std::wstring Decode(UINT nCodePage, DWORD nFlags, const char* psz, int nBytes)
{
    const int nChars = MultiByteToWideChar(nCodePage, nFlags, psz, nBytes, nullptr, 0);
    if (nChars <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(nChars), L'\0');
    MultiByteToWideChar(nCodePage, nFlags, psz, nBytes, &wide[0], nChars);
    return wide;
}

bool IsValidUtf8(const char* psz, int nBytes)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, psz, nBytes, nullptr, 0) > 0;
}

int ByteCount(const char* psz)
{
    const size_t n = strlen(psz);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// The ANSI code page form of the text, when every character is
// representable there without a substitute; false otherwise.
bool EncodeAnsiExactly(const std::wstring& wide, std::string& out)
{
    // A system whose ANSI code page is UTF-8 takes no flags and has no
    // substitute characters: its ANSI form is the UTF-8 form.
    if (GetACP() == CP_UTF8)
        return false;
    const int nChars = static_cast<int>(wide.size());
    BOOL bSubstituted = FALSE;
    const int nBytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), nChars, nullptr, 0, nullptr, &bSubstituted);
    if (nBytes <= 0 || bSubstituted)
        return false;
    out.assign(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), nChars, &out[0], nBytes, nullptr, &bSubstituted);
    return !bSubstituted;
}

// The console's output code page when Plat_SetConsoleOutputUtf8 changed it.
struct ConsoleCodePage
{
    UINT nOriginal = 0; // 0: not changed
};
ConsoleCodePage g_consoleCodePage;

void RestoreConsoleCodePage()
{
    if (g_consoleCodePage.nOriginal)
        SetConsoleOutputCP(g_consoleCodePage.nOriginal);
}

bool IsConsoleHandle(HANDLE h)
{
    DWORD nMode = 0;
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &nMode);
}

bool IsConsole(DWORD nStdHandle)
{
    return IsConsoleHandle(GetStdHandle(nStdHandle));
}
} // namespace

std::wstring Plat_Utf8ToWide(const char* pszUtf8)
{
    if (!pszUtf8 || !*pszUtf8)
        return std::wstring();
    const int nBytes = ByteCount(pszUtf8);
    if (IsAscii(pszUtf8, static_cast<size_t>(nBytes)))
        return std::wstring(pszUtf8, pszUtf8 + nBytes);
    std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, nBytes);
    if (wide.empty())
        wide = Decode(CP_ACP, 0, pszUtf8, nBytes);
    return wide;
}

std::string Plat_WideToUtf8(const wchar_t* pwsz)
{
    if (!pwsz || !*pwsz)
        return std::string();
    const size_t nLength = wcslen(pwsz);
    const int nChars = nLength > INT_MAX ? INT_MAX : static_cast<int>(nLength);
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, pwsz, nChars, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string text(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, pwsz, nChars, &text[0], nBytes, nullptr, nullptr);
    return text;
}

std::string Plat_GameTextToUtf8(const char* pszText)
{
    if (!pszText)
        return std::string();
    const int nBytes = ByteCount(pszText);
    if (IsAscii(pszText, static_cast<size_t>(nBytes)) || IsValidUtf8(pszText, nBytes))
        return std::string(pszText, static_cast<size_t>(nBytes));
    return Plat_WideToUtf8(Plat_Utf8ToWide(pszText).c_str());
}

std::string Plat_Utf8ToGameText(const char* pszUtf8)
{
    if (!pszUtf8)
        return std::string();
    if (IsAscii(pszUtf8, strlen(pszUtf8)))
        return pszUtf8;
    const std::wstring wide = Plat_Utf8ToWide(pszUtf8);
    std::string ansi;
    // ANSI bytes that happen to be valid UTF-8 would be read back as other
    // characters: such a name goes back in UTF-8.
    if (EncodeAnsiExactly(wide, ansi) && Plat_Utf8ToWide(ansi.c_str()) == wide)
        return ansi;
    return Plat_WideToUtf8(wide.c_str());
}

FILE* Plat_OpenStdioFile(const char* pszPath, const char* pszMode)
{
    if (!pszPath || !pszMode)
        return nullptr;
    return _wfopen(Plat_Utf8ToWide(pszPath).c_str(), Plat_Utf8ToWide(pszMode).c_str());
}

std::vector<std::string> Plat_GetUtf8Arguments(int argc, char** argv)
{
    int nCount = 0;
    LPWSTR* ppArgs = CommandLineToArgvW(GetCommandLineW(), &nCount);
    if (!ppArgs)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
        args.push_back(Plat_WideToUtf8(ppArgs[i]));
    LocalFree(ppArgs);
    return args;
}

void Plat_SetConsoleOutputUtf8()
{
    if (g_consoleCodePage.nOriginal || !(IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)))
        return;
    const UINT nOriginal = GetConsoleOutputCP();
    if (nOriginal == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    // The console outlives the program: give it its code page back.
    g_consoleCodePage.nOriginal = nOriginal;
    atexit(RestoreConsoleCodePage);
}

bool Plat_WriteUtf8Text(FILE* pStream, const char* pszUtf8)
{
    if (!pStream || !pszUtf8)
        return false;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pStream)));
    if (!IsConsoleHandle(h))
        return fputs(pszUtf8, pStream) >= 0;
    fflush(pStream);
    const std::wstring wide = Plat_Utf8ToWide(pszUtf8);
    DWORD nWritten = 0;
    return wide.empty() || WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &nWritten, nullptr);
}
