// WexlaStartup, WexlaCleanup and the start-up state queries.
#include "wrapper/startup.h"

#include "core/platform_system.h"
#include "public/wexla_client.h"
#include "wrapper/client_binding.h"
#include "wrapper/client_library.h"
#include "wrapper/minidump_exports.h"
#include "wrapper/startup_environment.h"
#include "wrapper/wexla2wrapper_stdio.h"

#include <cstring>
#include <string>

namespace
{
// Why the client did not hand out its interfaces (error).
void ReportMissingInterfaces(const ClientBinding& binding)
{
    // The names of every absent piece are joined with ", " so that one error line lists them all;
    // for example, a missing user and a missing applications interface give "the logged-on user, "
    // followed by the applications version text.
    std::string missing;
    auto note = [&](bool bMissing, const char* pszWhat) {
        if (bMissing)
            missing += (missing.empty() ? "" : ", ") + std::string(pszWhat);
    };
    note(binding.hUser == 0, "the logged-on user");
    note(!binding.pUtils, WEXLA_UTILS_INTERFACE_VERSION);
    note(!binding.pUser, WEXLA_USER_INTERFACE_VERSION);
    note(!binding.pApps, WEXLA_APPS_INTERFACE_VERSION);
    Log_Printf(LOG_LEVEL_ERROR, "WexlaStartup fails: the client did not hand out %s", missing.c_str());
}

// Which application runs and where it is installed (info); none is a
// mistake that leaves discovery without a folder (warn).
void ReportRunningApplication(bool bFromClient)
{
    const ClientBinding& binding = g_ClientBinding;
    // An id of 0 means that neither the client query nor the environment fallback in WexlaStartup
    // named an application.
    if (binding.nCurrentAppId == 0)
        Log_Printf(LOG_LEVEL_WARN, "no running application: the client reports none and WexlaGameId names none");
    else
        Log_Printf(LOG_LEVEL_INFO, "running application %u (%s), install folder \"%s\"", binding.nCurrentAppId,
                   bFromClient ? "reported by the client" : "from WexlaGameId", binding.szAppFolder);
    // This check is separate from the one above, so a known application with an empty folder gets
    // its own warning after the info line.
    if (binding.nCurrentAppId != 0 && binding.szAppFolder[0] == '\0')
        Log_Printf(LOG_LEVEL_WARN, "the client reports no install folder for application %u", binding.nCurrentAppId);
}
} // namespace

WEXLA_API int WexlaStartup(uint32_t /*uFlags*/, TWexlaError* pError)
{
    ClearWexlaError(pError);
    ClientBinding& binding = g_ClientBinding;
    // Both the interface pointer and the module handle must be set. The module handle picks the
    // message: the module loaded but handed out no interface, or it did not load at all.
    binding.pClient = static_cast<IWexlaClient*>(BindClientLibrary(&binding.hClientModule, WEXLA_CLIENT_INTERFACE_VERSION));
    if (!binding.pClient || !binding.hClientModule)
    {
        if (binding.hClientModule)
            Log_Printf(LOG_LEVEL_ERROR, "WexlaStartup fails: %s handed out no \"%s\"", WEXLA_CLIENT_MODULE_NAME,
                       WEXLA_CLIENT_INTERFACE_VERSION);
        else
            Log_Printf(LOG_LEVEL_ERROR,
                       "WexlaStartup fails: %s of a running platform client could not be loaded (the [W_API FAIL] "
                       "line says why)",
                       WEXLA_CLIENT_MODULE_NAME);
        // Both load failures give the caller the same record text and 0; only the log line tells
        // them apart.
        SetWexlaError(pError, "WexlaAPI_Init_Internal failed", eWexlaErrorFailed);
        return 0;
    }

    // Every step runs and stores what it gets; a missing piece fails below
    // and is given back by WexlaCleanup.
    binding.hConnection = binding.pClient->OpenConnection();
    // The user handle needs the connection, and the user and applications interfaces need both
    // handles, so these calls must keep this order.
    binding.hUser = binding.pClient->AttachLoggedOnUser(binding.hConnection);
    binding.pUtils = binding.pClient->ObtainUtilitiesInterface(binding.hConnection, WEXLA_UTILS_INTERFACE_VERSION);
    binding.pUser =
        binding.pClient->ObtainUserInterface(binding.hUser, binding.hConnection, WEXLA_USER_INTERFACE_VERSION);
    binding.pApps =
        binding.pClient->ObtainApplicationsInterface(binding.hUser, binding.hConnection, WEXLA_APPS_INTERFACE_VERSION);
    // A user handle of 0 counts as missing, just like a null interface; ReportMissingInterfaces
    // repeats these four tests to name each one.
    if (!binding.pUtils || !binding.pUser || !binding.pApps || binding.hUser == 0)
    {
        ReportMissingInterfaces(binding);
        SetWexlaError(pError, "Missing interface", eWexlaErrorFailed);
        return 0;
    }

    // Tracing starts only once every interface is present.
    WEXLA_TRACE("WexlaStartup");
    binding.nCurrentAppId = binding.pUtils->QueryRunningAppId();
    // This is recorded before the fallback, so the report can say whether the id came from the
    // client or from the environment.
    const bool bAppFromClient = binding.nCurrentAppId != 0;
    if (!bAppFromClient)
        binding.nCurrentAppId = ReadAppIdFromEnvironment();
    // The folder is asked for even when the id is still 0; in that case the report warns of no
    // application instead.
    binding.pApps->QueryAppFolder(binding.nCurrentAppId, binding.szAppFolder, sizeof(binding.szAppFolder));
    // The client's answer is used as a terminated text from here on.
    binding.szAppFolder[sizeof(binding.szAppFolder) - 1] = '\0';
    ReportRunningApplication(bAppFromClient);

    return HandOverToFileSystem() ? 1 : 0;
}

WEXLA_API int WexlaCleanup(TWexlaError* pError)
{
    ClearWexlaError(pError);
    ClientBinding& binding = g_ClientBinding;
    // Detach and close run only when a client pointer exists, and they take the handles as stored,
    // even if WexlaStartup stopped before setting them.
    if (binding.pClient)
    {
        binding.pClient->DetachUser(binding.hConnection, binding.hUser);
        binding.pClient->CloseConnection(binding.hConnection);
        binding.pClient = nullptr;
    }
    binding.pUtils = nullptr;
    binding.pUser = nullptr;
    binding.pApps = nullptr;
    // The module is freed only after the calls through pClient above.
    if (binding.hClientModule)
    {
        Plat_FreeModule(binding.hClientModule);
        binding.hClientModule = nullptr;
    }
    ReleaseLegacyRuntimeLibrary();
    // Cleanup reports success in every case, even when startup never ran.
    return 1;
}

WEXLA_API int WexlaGetCurrentAppId(uint32_t* puAppId, TWexlaError* pError)
{
    ClearWexlaError(pError);
    if (puAppId)
        *puAppId = 0;
    IWexlaUtils* pUtils = g_ClientBinding.pUtils;
    if (!pUtils)
        return 0;
    // The client is asked again on each call, so an id taken from the environment is not returned
    // here. Without a utilities interface, the output stays 0 and the result is 0.
    const uint32_t uAppId = pUtils->QueryRunningAppId();
    if (puAppId)
        *puAppId = uAppId;
    return 1;
}

namespace
{
// The constant getters: both outputs where given, then success.
int AnswerPair(uint32_t* puFirst, uint32_t uFirst, uint32_t* puSecond, uint32_t uSecond, TWexlaError* pError)
{
    ClearWexlaError(pError);
    if (puFirst)
        *puFirst = uFirst;
    if (puSecond)
        *puSecond = uSecond;
    return 1;
}
} // namespace

WEXLA_API int WexlaGetCurrentCellID(uint32_t* puFirst, uint32_t* puSecond, TWexlaError* pError)
{
    // These are fixed answers; the client is not asked.
    return AnswerPair(puFirst, 1, puSecond, 100, pError);
}

WEXLA_API int WexlaGetLocalClientVersion(uint32_t* puFirst, uint32_t* puSecond, TWexlaError* pError)
{
    return AnswerPair(puFirst, 1, puSecond, 1, pError);
}

WEXLA_API int WexlaGetOfflineStatus(TWexlaOfflineStatus* pStatus, TWexlaError* pError)
{
    ClearWexlaError(pError);
    if (pStatus)
    {
        // The status is always online with reason 0, whatever the client's state.
        pStatus->eIsOffline = 0;
        pStatus->eOfflineReason = 0;
    }
    return 1;
}

WEXLA_API int WexlaIsLoggedIn(int32_t* pbLoggedIn, TWexlaError* pError)
{
    ClearWexlaError(pError);
    // The answer is always logged in; the client is not asked.
    if (pbLoggedIn)
        *pbLoggedIn = 1;
    return 1;
}

WEXLA_API int WexlaGetVersion(char* pszBuffer, int32_t nSize)
{
    // A null buffer or a size of 0 or less returns 0 and writes nothing.
    if (!pszBuffer || nSize <= 0)
        return 0;
    strncpy(pszBuffer, "1.0.0.0", static_cast<size_t>(nSize));
    return 1;
}

// The && stops early, so MountAppArchives is never called when InitFileSystem fails.
bool HandOverToFileSystem()
{
    // Neither failure writes the record.
    return InitFileSystem() && MountAppArchives();
}
