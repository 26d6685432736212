/*
 * Loads dynamic modules by name and keeps a process-wide, mutex-guarded count of loads per handle.
 * A name is made absolute (relative names join the current directory) with '\' separators. If that
 * load fails and the path lacks ".dll", it is retried with ".dll" appended; the bare file name
 * through the system search order comes last. ReleaseSharedModule lowers the count, drops the
 * entry at zero and frees the module on every call.
 */
#include "util/sharedmodule.h"

#include "core/dbg.h"
#include "core/platform.h"
#include "core/platform_system.h"
#include "util/strtools.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// The longest UTF-8 form of a UTF-16 path of 32,767 characters, and the
// buffer the path is put together in.
constexpr int MAX_UNICODE_PATH_IN_UTF8 = 131068;
constexpr char kModuleExtension[] = ".dll";

// lock guards entries: (module handle, references), in load order.
struct SharedModuleTable
{
    std::mutex lock;
    std::vector<std::pair<void*, int>> entries;
};

SharedModuleTable& Table()
{
    // A function-local static is built on first use, with thread-safe initialisation, so the table
    // exists before the first load or release.
    static SharedModuleTable table;
    return table;
}

// The name as an absolute path with '\' separators.
void ComposeModulePath(const char* pszName, char* pszPath)
{
    if (V_IsAbsolute(pszName))
    {
        V_CopyBounded(pszPath, pszName, MAX_UNICODE_PATH_IN_UTF8);
    }
    else
    {
        std::vector<char> dir(MAX_UNICODE_PATH_IN_UTF8);
        if (!Plat_GetCurrentDirectory(dir.data(), dir.size()))
            dir[0] = '\0';
        const size_t nLen = strlen(dir.data());
        // Drops one trailing '/' so the join below does not double it, e.g. "C:/app/" and "core"
        // give "C:/app/core", then "C:\app\core".
        if (nLen > 0 && dir[nLen - 1] == '/')
            dir[nLen - 1] = '\0';
        V_FormatBounded(pszPath, MAX_UNICODE_PATH_IN_UTF8, "%s/%s", dir.data(), pszName);
    }
    V_SetSeparators(pszPath, '\\');
}

void* LoadModuleFile(const char* pszName)
{
    std::vector<char> path(MAX_UNICODE_PATH_IN_UTF8);
    ComposeModulePath(pszName, path.data());
    void* hModule = Sys_LoadModule(path.data());
    // The ".dll" retry happens only when the first load failed and the path has no ".dll"
    // anywhere, matched case-insensitively.
    if (!hModule && !V_FindNoCase(path.data(), kModuleExtension))
    {
        if (strlen(path.data()) + strlen(kModuleExtension) >= static_cast<size_t>(MAX_UNICODE_PATH_IN_UTF8))
            ReportAssertion("Assertion Failed: strlen(pchModuleName) + V_strlen(pModuleExtension) < "
                            "MAX_UNICODE_PATH_IN_UTF8",
                            false, "interface", 336, 0);
        V_AppendBounded(path.data(), kModuleExtension, MAX_UNICODE_PATH_IN_UTF8);
        hModule = Sys_LoadModule(path.data());
    }
    if (!hModule)
    {
        // The bare file name through the system's search order.
        std::vector<char> bare(MAX_UNICODE_PATH_IN_UTF8);
        const char* pszFile = V_LastComponent(pszName);
        // Only the last path component of the caller's name is searched for, so directories in the
        // name are dropped here.
        if (V_FindNoCase(pszName, kModuleExtension))
            V_FormatBounded(bare.data(), MAX_UNICODE_PATH_IN_UTF8, "%s", pszFile);
        else
            V_FormatBounded(bare.data(), MAX_UNICODE_PATH_IN_UTF8, "%s%s", pszFile, kModuleExtension);
        hModule = Plat_LoadModuleBySearch(bare.data());
    }
    return hModule;
}
} // namespace

void* LoadSharedModule(const char* pszName)
{
    if (!pszName)
        return nullptr;
    void* hModule = LoadModuleFile(pszName);
    if (!hModule)
        return nullptr;
    SharedModuleTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    // Loads that return the same handle share one entry and raise its count.
    for (auto& entry : table.entries)
    {
        if (entry.first == hModule)
        {
            ++entry.second;
            return hModule;
        }
    }
    table.entries.emplace_back(hModule, 1);
    return hModule;
}

void ReleaseSharedModule(void* hModule)
{
    if (!hModule)
        return;
    {
        SharedModuleTable& table = Table();
        std::lock_guard<std::mutex> hold(table.lock);
        for (auto it = table.entries.begin(); it != table.entries.end(); ++it)
        {
            if (it->first == hModule)
            {
                // Handles never counted here fall through with no entry changed, but they are
                // still freed below.
                if (--it->second == 0)
                    table.entries.erase(it);
                break;
            }
        }
    }
    // Called after the lock is released, once per call whatever the count, so each successful load
    // needs its own release.
    Plat_FreeModule(hModule);
}

int SharedModuleReferences(void* hModule)
{
    SharedModuleTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (const auto& entry : table.entries)
        if (entry.first == hModule)
            return entry.second;
    return 0;
}
