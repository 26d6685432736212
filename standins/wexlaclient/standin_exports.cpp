// The stand-in client's scripting exports (declared in standin_client.h) and
// its entry routine, which reads the script named by the environment.
#include "standins/wexlaclient/standin_client.h"
#include "standins/wexlaclient/standin_state.h"

#include "core/platform.h"

#include <windows.h>

#include <string>

// C linkage keeps the exported names free of C++ mangling, so callers can find each entry point by
// its plain name.
#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace
{
// Runs fn on the state under its lock.
template <typename Fn>
void Update(Fn fn)
{
    // Every export reads and changes the shared state only through this lock; fn must not call
    // Update again, because a std::mutex that is locked twice by one thread deadlocks.
    StandinClientState& state = Standin();
    std::lock_guard<std::mutex> hold(state.lock);
    fn(state);
}
} // namespace

STANDIN_EXPORT void __cdecl StandinClient_Reset(void)
{
    // ResetLocked runs with the lock that Update already holds.
    Update([](StandinClientState& s) { s.ResetLocked(); });
}

STANDIN_EXPORT void __cdecl StandinClient_SetRunningAppId(uint32_t uAppId)
{
    Update([=](StandinClientState& s) { s.uRunningAppId = uAppId; });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAccountIdentity(uint64_t uIdentity)
{
    Update([=](StandinClientState& s) { s.uIdentity = uIdentity; });
}

STANDIN_EXPORT void __cdecl StandinClient_SetConnection(int32_t hConnection)
{
    Update([=](StandinClientState& s) { s.hConnection = hConnection; });
}

STANDIN_EXPORT void __cdecl StandinClient_SetUserHandle(int32_t hUser)
{
    Update([=](StandinClientState& s) { s.hUser = hUser; });
}

STANDIN_EXPORT void __cdecl StandinClient_RefuseInterface(const char* pszVersion)
{
    Update([=](StandinClientState& s) {
        // A null version empties the refused list; any other version is added to it.
        if (pszVersion)
            s.refused.insert(pszVersion);
        else
            s.refused.clear();
    });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAppOwned(uint32_t uAppId, int bOwned)
{
    // Indexing apps by id reaches the same entry that the other app setters and the script's app
    // blocks change, so each setter alters one field and leaves the others as they were.
    Update([=](StandinClientState& s) { s.apps[uAppId].bOwned = bOwned != 0; });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAppOnDisk(uint32_t uAppId, int bOnDisk)
{
    Update([=](StandinClientState& s) { s.apps[uAppId].bOnDisk = bOnDisk != 0; });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAppFolder(uint32_t uAppId, const char* pszFolder)
{
    Update([=](StandinClientState& s) {
        StandinApp& app = s.apps[uAppId];
        // A null folder is recorded as no folder; an empty but non-null string still counts as a
        // folder, so bHasFolder, not folder.empty(), tells the two apart.
        app.bHasFolder = pszFolder != nullptr;
        app.folder = pszFolder ? pszFolder : "";
    });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAppDepots(uint32_t uAppId, const uint32_t* pDepots, int32_t nCount)
{
    Update([=](StandinClientState& s) {
        StandinApp& app = s.apps[uAppId];
        // A null pointer or a count of zero or less gives an empty range and so clears the list; a
        // count of 3 copies three ids.
        app.depots.assign(pDepots, pDepots + (pDepots && nCount > 0 ? nCount : 0));
        // A new list cancels any forced result, and SetAppDepotsResult does the reverse, so
        // whichever of the two was called last decides.
        app.bForceDepotResult = false;
    });
}

STANDIN_EXPORT void __cdecl StandinClient_SetAppDepotsResult(uint32_t uAppId, int32_t nResult)
{
    Update([=](StandinClientState& s) {
        StandinApp& app = s.apps[uAppId];
        app.bForceDepotResult = true;
        app.nDepotResult = nResult;
    });
}

STANDIN_EXPORT int __cdecl StandinClient_LoadScript(const char* pszPath)
{
    // A null path returns 0 without reading anything; otherwise 1 only when the script was read
    // and parsed.
    return pszPath && LoadStandinScript(pszPath) ? 1 : 0;
}

STANDIN_EXPORT int __cdecl StandinClient_CallCount(void)
{
    int nCount = 0;
    // The count is read under the lock, but the list can change before a later CallAt.
    Update([&](StandinClientState& s) { nCount = static_cast<int>(s.calls.size()); });
    return nCount;
}

STANDIN_EXPORT const char* __cdecl StandinClient_CallAt(int nIndex)
{
    // The pointer refers to the recorded string itself, so it stays valid only while that entry of
    // calls is unchanged; an index out of range gives null.
    const char* pszCall = nullptr;
    Update([&](StandinClientState& s) {
        if (nIndex >= 0 && static_cast<size_t>(nIndex) < s.calls.size())
            pszCall = s.calls[nIndex].c_str();
    });
    return pszCall;
}

STANDIN_EXPORT void __cdecl StandinClient_ClearCalls(void)
{
    Update([](StandinClientState& s) { s.calls.clear(); });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        // The script's path is read in UTF-16, so that any folder name works.
        std::wstring path(32768, L'\0');
        // The empty wide literal joined to the macro makes the variable's name a wide string; the
        // call returns 0 when the variable is unset, and the size it needs when the value does not
        // fit.
        const DWORD nLen = GetEnvironmentVariableW(L"" STANDIN_CLIENT_SCRIPT_VARIABLE, &path[0],
                                                   static_cast<DWORD>(path.size()));
        if (nLen > 0 && nLen < path.size())
            LoadStandinScript(Plat_WideToUtf8(path.c_str()).c_str());
    }
    // TRUE even when no script loads, so the DLL still loads.
    return TRUE;
}
