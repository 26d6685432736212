// Mounting: which archives go into the mount list, and in which order. The
// archive mounted last is searched first.
#include "wrapper/wexla2wrapper_stdio.h"

#include "public/wexla_client.h"
#include "qarlib/packedstore.h"
#include "util/diriterator.h"
#include "util/keyvalues.h"
#include "util/strtools.h"
#include "util/utlbuffer.h"
#include "wrapper/app_depots.h"
#include "wrapper/client_binding.h"
#include "wrapper/mount_report.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
// fopen is given this bare name, so the file is looked for relative to the working directory.
constexpr const char* MOUNT_LIST_FILE = "wexla_qars.rmk";
constexpr int MAX_APP_DEPOTS = 64;

// Reads the mount list file whole into a text buffer; false when it cannot
// be opened or read.
bool ReadMountListFile(CUtlBuffer& buf)
{
    FILE* pFile = fopen(MOUNT_LIST_FILE, "rb");
    if (!pFile)
        return false;
    bool bOk = true;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pFile)) > 0)
        buf.Put(chunk, static_cast<int>(n));
    if (ferror(pFile) || !buf.IsValid())
        bOk = false;
    fclose(pFile);
    return bOk;
}

// ABSENT makes MountAppArchives discover the archives, MOUNTED ends mounting, and BAD makes it
// fail with nothing mounted.
enum EMountListResult
{
    MOUNT_LIST_ABSENT,    // no file, or no "mount" section: discover the archives
    MOUNT_LIST_MOUNTED,   // its "mount" section decided
    MOUNT_LIST_BAD,       // present but not parsable
};

// The mount list file: its "spewfileio" switches tracing, its "mount"
// section names the archives in mounting order.
EMountListResult MountFromMountList()
{
    CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
    if (!ReadMountListFile(buf))
    {
        ReportMountListNotRead(MOUNT_LIST_FILE);
        return MOUNT_LIST_ABSENT;
    }
    // Heap-allocated, and released with Destroy on both the failure path and the success path.
    KeyValues* pRoot = new KeyValues("qar");
    KeyValuesParseError error;
    if (!pRoot->LoadFromBuffer("qar", buf, &error))
    {
        ReportMountListParseError(MOUNT_LIST_FILE, error);
        pRoot->Destroy();
        return MOUNT_LIST_BAD;
    }
    // Set before the report so that ReportTracingChoice describes the value in force; a missing
    // key gives false, which turns off tracing that the command line had switched on.
    bVerboseTrace = KeyValues::ValueAsBool(pRoot->LookupKey("spewfileio"), false);
    ReportMountListRead(MOUNT_LIST_FILE, pRoot);
    KeyValues* pMount = pRoot->LookupKey("mount");
    if (pMount)
    {
        // Only value children are walked, so a nested section inside "mount" is passed over;
        // MountArchive puts each entry ahead of the earlier ones, so the last entry is searched
        // first.
        for (KeyValues* pChild = pMount->FirstValueChild(); pChild; pChild = pChild->NextValuePeer())
        {
            char szOrigin[FS_PATH_SIZE];
            V_FormatBounded(szOrigin, sizeof(szOrigin), "mount list entry \"%s\"", pChild->Name());
            MountArchive(pChild->ValueAsString(""), szOrigin);
        }
    }
    pRoot->Destroy();
    // A "mount" section with no entries still counts as MOUNTED, so no discovery runs.
    return pMount ? MOUNT_LIST_MOUNTED : MOUNT_LIST_ABSENT;
}

void MountDepot(const char* pszAppFolder, uint32_t uDepotId)
{
    char szBasePath[FS_PATH_SIZE];
    // For app folder F and depot 7, the base path is F\qars\depot_7, which is the directory file's
    // name without "_dir.qar".
    V_FormatBounded(szBasePath, sizeof(szBasePath), "%s\\qars\\depot_%u", pszAppFolder, uDepotId);
    char szOrigin[32];
    V_FormatBounded(szOrigin, sizeof(szOrigin), "depot %u", uDepotId);
    MountArchive(szBasePath, szOrigin);
}

bool MountFromDepots()
{
    uint32_t depots[MAX_APP_DEPOTS] = {};
    // At most 64 depot ids are collected; they are mounted in list order, so the last one listed
    // is searched first.
    int nCount = CollectInstalledDepots(g_ClientBinding.nCurrentAppId, depots, MAX_APP_DEPOTS);
    ReportDepotsListed(g_ClientBinding.nCurrentAppId, depots, nCount);
    for (int i = 0; i < nCount; ++i)
        MountDepot(g_ClientBinding.szAppFolder, depots[i]);
    // False when no depot is listed, which sends MountAppArchives on to the qars-folder scan.
    return nCount > 0;
}

// Every depot directory file in the application's qars folder, in the order
// the file system lists them.
void MountFromQarsFolder()
{
    const char* pszAppFolder = g_ClientBinding.szAppFolder;
    char szPattern[FS_PATH_SIZE];
    V_FormatBounded(szPattern, sizeof(szPattern), "%s\\qars\\depot_*_dir.qar", pszAppFolder);
    ReportQarsFolderScan(szPattern);
    CDirIterator entries(szPattern);
    while (const char* pszName = entries.Next())
    {
        char szBasePath[FS_PATH_SIZE];
        V_FormatBounded(szBasePath, sizeof(szBasePath), "%s\\qars\\%s", pszAppFolder, pszName);
        // The suffix is found without regard to case and cut off, turning the directory file's
        // name back into the base path that MountArchive expects.
        if (char* pszSuffix = const_cast<char*>(V_FindNoCase(szBasePath, "_dir.qar")))
            *pszSuffix = '\0';
        MountArchive(szBasePath, "the qars folder");
    }
}
} // namespace

void MountArchive(const char* pszBasePath, const char* pszOrigin)
{
    FileSystemState& fs = g_FileSystem;
    if (!pszBasePath)
        return;
    // Duplicates are compared by full path, ignoring case, so an archive named twice keeps the
    // position of its first mount.
    for (CPackedStore* pStore : fs.mounts)
        if (V_CompareNoCaseN(pStore->GetFullPath(), pszBasePath, INT_MAX) == 0)
        {
            ReportArchiveAlreadyMounted(pszBasePath, pszOrigin);
            return;
        }
    // The store's constructor writes the directory file name it used into this buffer, and the
    // reports read it from there.
    char szDirFileName[CPackedStore::PATH_SIZE] = {};
    auto* pStore = new CPackedStore(pszBasePath, szDirFileName);
    if (pStore->IsEmpty())
    {
        ReportArchiveNotMounted(*pStore, pszBasePath, szDirFileName, pszOrigin);
        delete pStore;
        return;
    }
    // Inserting at the front keeps mounts[0] the newest archive; ReportSearchOrder numbers the
    // archives from that end.
    fs.mounts.insert(fs.mounts.begin(), pStore);
    pStore->GetReadCache().SetBlockLimit(1);
    WEXLA_TRACE("Mounting %s", szDirFileName);
    ReportArchiveMounted(*pStore, szDirFileName, pszOrigin);
}

bool MountAppArchives()
{
    // Mounting runs once: a non-empty list means an earlier call has already mounted, and only
    // UnmountAll empties the list for a new start.
    if (!g_FileSystem.mounts.empty())
        return true;
    // Runs before the mount list is read, and that list's "spewfileio" then overrides this
    // setting.
    EnableVerboseTraceFromCommandLine();
    switch (MountFromMountList())
    {
    case MOUNT_LIST_BAD:
        return false;
    case MOUNT_LIST_MOUNTED:
        ReportSearchOrder();
        return true;
    case MOUNT_LIST_ABSENT:
        break;
    }
    // The qars folder is scanned only when the client lists no depot.
    if (!MountFromDepots())
        MountFromQarsFolder();
    ReportSearchOrder();
    return true;
}

void UnmountAll()
{
    FileSystemState& fs = g_FileSystem;
    {
        // Handles, which point at their store, are deleted under the lock before any store is
        // freed.
        CReentrantLockGuard guard(fs.lock);
        fs.archiveHandles.ForEach([](CPackedFileHandle* pFile) { delete pFile; });
        fs.archiveHandles.FreeAll();
    }
    for (CPackedStore* pStore : fs.mounts)
        delete pStore;
    fs.mounts.clear();
    fs.mounts.shrink_to_fit();
}

WEXLA_API int WexlaMountAppFilesystem(TWexlaError* pError)
{
    ClearWexlaError(pError);
    WEXLA_TRACE("WexlaMountAppFilesystem");
    // When the file system fails to start, nothing is mounted and 0 is returned.
    if (!InitFileSystem())
        return 0;
    return MountAppArchives() ? 1 : 0;
}

WEXLA_API int WexlaMountFilesystem(uint32_t uDepotId, const char* pszPath, TWexlaError* pError)
{
    ClearWexlaError(pError);
    // Before start-up has bound the client there is no folder to ask for:
    // nothing is mounted.
    if (IWexlaApps* pApps = g_ClientBinding.pApps)
    {
        char szFolder[FS_PATH_SIZE] = {};
        // The application that owns the depot picks the folder; the last byte is then forced to a
        // terminator, whatever the query wrote.
        pApps->QueryAppFolder(DepotOwner(uDepotId), szFolder, sizeof(szFolder));
        szFolder[sizeof(szFolder) - 1] = '\0';
        MountDepot(szFolder, uDepotId);
        ReportSearchOrder();
    }
    WEXLA_TRACE("WexlaMountFilesystem uDepotId %u, path \"%s\"", uDepotId, pszPath ? pszPath : "");
    // Returns 1 even when nothing could be mounted.
    return 1;
}

WEXLA_API int WexlaUnmountAppFilesystem(TWexlaError* pError)
{
    ClearWexlaError(pError);
    UnmountAll();
    return 1;
}
