/*
 * Explains in the log what mounting did and why. It covers whether the mount list was read and
 * which of its keys count, which depots the client listed, and each archive that was mounted,
 * skipped as a duplicate or rejected, with the reason. It also gives the resulting search order
 * and where each traced open was served from. The mounting code calls these report functions at
 * each step. Most of them return at once when their log level is off, so the disk probes and
 * string building run only for messages that will be written.
 */
#include "wrapper/mount_report.h"

#include "core/log.h"
#include "core/platform.h"
#include "qarlib/packedstore.h"
#include "qarlib/qarformat.h"
#include "util/keyvalues.h"
#include "util/strtools.h"
#include "wrapper/client_binding.h"
#include "wrapper/wexla2wrapper_stdio.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char kDirSuffix[] = "_dir.qar";
// Eight characters, without the terminator; used both to test for the suffix and to cut it off a
// path.
constexpr size_t kDirSuffixLength = sizeof(kDirSuffix) - 1;

// A path as messages show it: absolute against the working directory.
std::string Absolute(const char* pszPath)
{
    char szPath[FS_PATH_SIZE];
    V_MakeAbsolutePath(szPath, sizeof(szPath), pszPath);
    return szPath;
}

const char* OriginOr(const char* pszOrigin)
{
    // Reports with a null origin name their subject "archive".
    return pszOrigin ? pszOrigin : "archive";
}

bool IsFile(const char* pszPath)
{
    PlatFileStatus status;
    // A failed status query counts as not a file, so a path that cannot be examined reads as
    // missing.
    return Plat_GetFileStatus(pszPath, &status) && status.eType == PLAT_PATH_FILE;
}

bool IsFolder(const char* pszPath)
{
    PlatFileStatus status;
    return Plat_GetFileStatus(pszPath, &status) && status.eType == PLAT_PATH_DIRECTORY;
}

// The directory file a store opens for the base path, in the order it tries
// them (the lower-cased name, the name as spelt, the base path itself); empty
// when there is none. Where letter case does not matter to the file system
// the name is shown as spelt.
std::string ExistingDirectoryFile(const char* pszBasePath, const char* pszDirFileName)
{
    // For the base path qars\depot_7 this is qars\depot_7_dir.qar.
    const std::string asSpelt = std::string(pszBasePath) + kDirSuffix;
    if (IsFile(pszDirFileName))
        return IsFile(asSpelt.c_str()) ? asSpelt : pszDirFileName;
    // Next come the spelt directory file and then the base path taken as the file itself; an empty
    // base path is skipped rather than tested.
    for (const std::string& name : {asSpelt, std::string(pszBasePath)})
    {
        if (!name.empty() && IsFile(name.c_str()))
            return name;
    }
    return std::string();
}

bool HasArchiveMagic(const std::string& file)
{
    const PlatFile hFile = Plat_OpenFileForReading(file.c_str());
    if (hFile == PLAT_INVALID_FILE)
        return false;
    unsigned char bytes[4] = {};
    // A file shorter than four bytes fails this read and so counts as no archive.
    const bool bRead = Plat_ReadFileAt(hFile, 0, bytes, sizeof(bytes)) == sizeof(bytes);
    Plat_CloseFile(hFile);
    // The first four bytes, read through QarReadU32, must equal QAR_MAGIC.
    return bRead && QarReadU32(bytes) == QAR_MAGIC;
}

// The base path names the directory file itself ("..._dir.qar"); its chunk
// files are then named after that whole name.
bool NamesDirectoryFile(const char* pszBasePath)
{
    const size_t nLength = strlen(pszBasePath);
    // The path must be strictly longer than the suffix, so "_dir.qar" alone does not count; case
    // is ignored, so "Depot_7_DIR.QAR" matches.
    return nLength > kDirSuffixLength && V_CompareNoCaseN(pszBasePath + nLength - kDirSuffixLength, kDirSuffix,
                                                          static_cast<int>(kDirSuffixLength)) == 0;
}

constexpr const char kNameTheBasePath[] =
    "a mount list names an archive by its base path: the directory file's name without \"_dir.qar\"";

// Why a base path gave an empty store.
std::string WhyNotMounted(const CPackedStore& store, const char* pszBasePath, const char* pszDirFileName)
{
    // Reasons are tested in a fixed order and the first that holds is returned: no path, a base
    // path too long, a folder, no file, the store's load status, and last the file's header.
    if (!*pszBasePath)
        return "the entry names no path";
    const std::string base = Absolute(pszBasePath);
    // The message needs only the path's length: a 300-character base path ends "(300 characters)".
    if (store.GetLoadStatus() == QAR_LOAD_BASE_PATH_TOO_LONG)
        return base + " is too long for an archive's base path (" + std::to_string(strlen(pszBasePath)) +
               " characters)";
    const std::string file = ExistingDirectoryFile(pszBasePath, pszDirFileName);
    // A folder counts only when no directory file exists beside it, so a folder depot_7 next to
    // depot_7_dir.qar falls through to the checks below.
    if (IsFolder(pszBasePath) && file.empty())
        return base + " is a folder, not an archive: \"qar pack " + base + " " + base +
               "\" packs its files into the archive this entry names";
    if (file.empty())
        return "no such file: neither " + base + kDirSuffix + " nor " + base + " exists";
    const std::string shown = Absolute(file.c_str());
    // A status the switch does not name falls through to the header test.
    switch (store.GetLoadStatus())
    {
    case QAR_LOAD_NOT_FOUND:
        return shown + " exists but cannot be opened (unreadable)";
    case QAR_LOAD_READ_FAILED:
        return shown + " cannot be read (unreadable)";
    case QAR_LOAD_BAD_TREE_SIZE:
        return shown + " is malformed: its header declares an impossible directory size";
    default:
        break;
    }
    // A file that was opened and read yet gave an empty store is either not an archive or an
    // archive with an empty tree; the magic number tells the two apart.
    if (!HasArchiveMagic(file))
        return shown + " is not an archive directory file; " + kNameTheBasePath;
    return shown + " holds no files (its directory tree is empty)";
}

// Chunk file names of a store whose files use chunks nFirst..nLast.
std::string ChunkNames(const CPackedStore& store, const PackedStoreSummary& summary)
{
    char szFirst[CPackedStore::PATH_SIZE];
    // For chunks 0 to 3, the result is the first chunk's absolute name, then " to " and only the
    // final component of the last chunk's name.
    store.GetDataFileName(szFirst, sizeof(szFirst), summary.nFirstChunk);
    std::string names = Absolute(szFirst);
    if (summary.nLastChunk != summary.nFirstChunk)
    {
        char szLast[CPackedStore::PATH_SIZE];
        store.GetDataFileName(szLast, sizeof(szLast), summary.nLastChunk);
        names += " to " + std::string(V_LastComponent(szLast));
    }
    return names;
}

// The names of a section's keys, quoted and separated by commas.
std::string KeyNames(KeyValues* pSection)
{
    std::string names;
    for (KeyValues* pKey = pSection->FirstChild(); pKey; pKey = pKey->NextPeer())
        names += (names.empty() ? "\"" : ", \"") + std::string(pKey->Name()) + "\"";
    return names;
}

// The discovery that runs without a "mount" section, in words.
std::string FallbackText()
{
    const ClientBinding& binding = g_ClientBinding;
    // Shared by several reports, so the fallback is worded the same whether the list is missing,
    // unreadable or has no section.
    return "the archives are discovered instead: the client's depots of application " +
           std::to_string(binding.nCurrentAppId) + ", else every depot_*_dir.qar in " + binding.szAppFolder +
           "\\qars";
}

void ReportMountSection(const char* pszFile, KeyValues* pRoot)
{
    // The cases follow MountFromMountList: with no section the archives are discovered; a "mount"
    // holding a value has no children and mounts nothing; nested sections inside it are skipped.
    KeyValues* pMount = pRoot->LookupKey("mount");
    if (!pMount)
    {
        const std::string keys = KeyNames(pRoot);
        // The keys found are listed in parentheses only when there are any.
        Log_Printf(LOG_LEVEL_WARN, "%s has no \"mount\" section%s%s%s; %s", pszFile,
                   keys.empty() ? "" : " (its keys: ", keys.c_str(), keys.empty() ? "" : ")", FallbackText().c_str());
        return;
    }
    if (pMount->Type() != KeyValues::TYPE_NONE)
    {
        Log_Printf(LOG_LEVEL_WARN,
                   "%s: \"mount\" holds a value, not a section of archives: nothing is mounted; write "
                   "\"mount\" { \"name\" \"BASE_PATH\" }",
                   pszFile);
        return;
    }
    // Warned because an empty section still ends mounting, so the discovery fallback never runs.
    if (!pMount->FirstValueChild())
        Log_Printf(LOG_LEVEL_WARN,
                   "%s: the \"mount\" section names no archive: nothing is mounted, and neither the client's "
                   "depots nor the qars folder are looked at",
                   pszFile);
    for (KeyValues* pEntry = pMount->FirstChild(); pEntry; pEntry = pEntry->NextPeer())
    {
        // TYPE_NONE marks a nested section, which the mount loop's FirstValueChild/NextValuePeer
        // walk passes over.
        if (pEntry->Type() == KeyValues::TYPE_NONE)
            Log_Printf(LOG_LEVEL_WARN, "%s: mount list entry \"%s\" is a section, not an archive's base path: skipped",
                       pszFile, pEntry->Name());
    }
}

// What the mount list made of call tracing: its "spewfileio" replaces the
// command-line switch.
void ReportTracingChoice(const char* pszFile, KeyValues* pRoot)
{
    if (Log_IsEnabled(LOG_LEVEL_TRACE))
        return; // traced whatever the list says
    KeyValues* pSpew = pRoot->LookupKey("spewfileio");
    const bool bOn = KeyValues::ValueAsBool(pSpew, false);
    // Warns when the command line asks for tracing that a false or missing "spewfileio" turned
    // off; every other combination is only stated at info level.
    if (!bOn && strstr(Plat_GetCommandLine(), "-debugwexla2wrapper"))
        Log_Printf(LOG_LEVEL_WARN,
                   "%s: call tracing is off although the command line has -debugwexla2wrapper: the mount list's "
                   "\"spewfileio\" (%s) replaces the switch; add \"spewfileio\" \"1\" to trace",
                   pszFile, pSpew ? "false" : "absent, so false");
    else
        Log_Printf(LOG_LEVEL_INFO, "%s: call tracing %s (\"spewfileio\" %s)", pszFile, bOn ? "on" : "off",
                   pSpew ? (bOn ? "true" : "false") : "absent");
}
} // namespace

void ReportMountListNotRead(const char* pszFile)
{
    // The whole report is skipped below the warning level, even though the missing-file case logs
    // at info.
    if (!Log_IsEnabled(LOG_LEVEL_WARN))
        return;
    const std::string file = Absolute(pszFile);
    // A file that exists but cannot be read gets a warning; a missing file is reported only at
    // info level.
    if (Plat_PathExists(pszFile))
        Log_Printf(LOG_LEVEL_WARN, "%s cannot be read: it is ignored and %s", file.c_str(), FallbackText().c_str());
    else
        Log_Printf(LOG_LEVEL_INFO, "no mount list %s: %s", file.c_str(), FallbackText().c_str());
}

void ReportMountListParseError(const char* pszFile, const KeyValuesParseError& error)
{
    const std::string file = Absolute(pszFile);
    // Line and column come from the parser; the error line follows because MOUNT_LIST_BAD makes
    // MountAppArchives return false.
    Log_Printf(LOG_LEVEL_WARN, "%s:%d:%d: the mount list does not parse: expected %s, found %s", file.c_str(),
               error.nLine, error.nColumn, error.expected.c_str(), error.found.c_str());
    Log_Printf(LOG_LEVEL_ERROR,
               "nothing is mounted and WexlaStartup (or WexlaMountAppFilesystem) fails: the mount list %s does not "
               "parse",
               file.c_str());
}

void ReportMountListRead(const char* pszFile, KeyValues* pRoot)
{
    if (!Log_IsEnabled(LOG_LEVEL_WARN))
        return;
    const std::string file = Absolute(pszFile);
    Log_Printf(LOG_LEVEL_INFO, "reading the mount list %s", file.c_str());
    // Without a "mount" section its warning lists the keys instead.
    for (KeyValues* pKey = pRoot->LookupKey("mount") ? pRoot->FirstChild() : nullptr; pKey; pKey = pKey->NextPeer())
    {
        // The lengths 6 and 11 include the terminator, so whole names must match, ignoring case:
        // "Mount" passes and "mounts" is reported.
        if (V_CompareNoCaseN(pKey->Name(), "mount", 6) != 0 && V_CompareNoCaseN(pKey->Name(), "spewfileio", 11) != 0)
            Log_Printf(LOG_LEVEL_WARN, "%s: key \"%s\" is not read (the keys read are \"mount\" and \"spewfileio\")",
                       file.c_str(), pKey->Name());
    }
    ReportMountSection(file.c_str(), pRoot);
    ReportTracingChoice(file.c_str(), pRoot);
}

void ReportDepotsListed(uint32_t uAppId, const uint32_t* pDepots, int nCount)
{
    // No message for an empty list: ReportQarsFolderScan then explains the fallback.
    if (!Log_IsEnabled(LOG_LEVEL_INFO) || nCount <= 0)
        return;
    std::string ids;
    // Ids 3 and 7 give "3, 7".
    for (int i = 0; i < nCount; ++i)
        ids += (i ? ", " : "") + std::to_string(pDepots[i]);
    Log_Printf(LOG_LEVEL_INFO, "the client lists %d depot%s of application %u: %s", nCount, nCount == 1 ? "" : "s",
               uAppId, ids.c_str());
}

void ReportQarsFolderScan(const char* pszPattern)
{
    const ClientBinding& binding = g_ClientBinding;
    // A null pApps is worded as no client being bound; the scan runs in either case.
    Log_Printf(LOG_LEVEL_INFO, "%s of application %u; mounting every %s",
               binding.pApps ? "the client lists no depots" : "no client is bound to list the depots",
               binding.nCurrentAppId, pszPattern);
}

void ReportArchiveMounted(const CPackedStore& store, const char* pszDirFileName, const char* pszOrigin)
{
    if (!Log_IsEnabled(LOG_LEVEL_WARN))
        return;
    // Counts come from Summarize; the file shown is the directory file that exists, else the name
    // the store tried.
    const char* pszBasePath = store.GetBasePath();
    const PackedStoreSummary summary = store.Summarize();
    const std::string file = ExistingDirectoryFile(pszBasePath, pszDirFileName);
    const std::string shown = Absolute(file.empty() ? pszDirFileName : file.c_str());
    Log_Printf(LOG_LEVEL_INFO, "%s: mounted %s (%d file%s)", OriginOr(pszOrigin), shown.c_str(), summary.nFiles,
               summary.nFiles == 1 ? "" : "s");
    // A truncated tree that yielded no files from a file without the magic number is reported as a
    // non-archive; otherwise it is reported as malformed, with the count of files read before the
    // break.
    if (store.GetLoadStatus() == QAR_LOAD_TREE_TRUNCATED)
    {
        if (!HasArchiveMagic(file) && summary.nFiles == 0)
            Log_Printf(LOG_LEVEL_WARN, "%s: %s is not an archive directory file (mounted, it serves no file); %s",
                       OriginOr(pszOrigin), shown.c_str(), kNameTheBasePath);
        else
            Log_Printf(LOG_LEVEL_WARN,
                       "%s: %s is malformed: its directory tree ends early; only the %d files before that point "
                       "are served",
                       OriginOr(pszOrigin), shown.c_str(), summary.nFiles);
    }
    else if (summary.nFiles == 0)
    {
        Log_Printf(LOG_LEVEL_WARN, "%s: %s holds no files", OriginOr(pszOrigin), shown.c_str());
    }
    // Warned only when the store uses chunk files; the suggested path is the absolute base path
    // with its last eight characters cut.
    if (NamesDirectoryFile(pszBasePath) && summary.nChunkFiles > 0)
    {
        const std::string base = Absolute(pszBasePath);
        Log_Printf(LOG_LEVEL_WARN,
                   "%s names the directory file %s, not the archive's base path: its chunk files are looked for as "
                   "%s, so their data cannot be read; write the base path %s instead",
                   OriginOr(pszOrigin), base.c_str(), ChunkNames(store, summary).c_str(),
                   base.substr(0, base.size() - kDirSuffixLength).c_str());
    }
}

void ReportArchiveAlreadyMounted(const char* pszBasePath, const char* pszOrigin)
{
    if (Log_IsEnabled(LOG_LEVEL_INFO))
        Log_Printf(LOG_LEVEL_INFO, "%s: %s is mounted already", OriginOr(pszOrigin), Absolute(pszBasePath).c_str());
}

void ReportArchiveNotMounted(const CPackedStore& store, const char* pszBasePath, const char* pszDirFileName,
                             const char* pszOrigin)
{
    // WhyNotMounted probes the disk, so it runs only when the warning will be written.
    if (Log_IsEnabled(LOG_LEVEL_WARN))
        Log_Printf(LOG_LEVEL_WARN, "%s is not mounted: %s", OriginOr(pszOrigin),
                   WhyNotMounted(store, pszBasePath, pszDirFileName).c_str());
}

void ReportSearchOrder()
{
    if (!Log_IsEnabled(LOG_LEVEL_INFO))
        return;
    const FileSystemState& fs = g_FileSystem;
    // With nothing mounted, every lookup goes to the disk, and the message says so instead of
    // printing an empty list.
    if (fs.mounts.empty())
    {
        Log_Printf(LOG_LEVEL_INFO, "no archive is mounted: every file is read from the disk");
        return;
    }
    std::string order;
    // Numbered from 1 in vector order, which is the search order: with A mounted and then B, this
    // reads "1. B, 2. A".
    for (size_t i = 0; i < fs.mounts.size(); ++i)
        order += (i ? ", " : "") + std::to_string(i + 1) + ". " + Absolute(fs.mounts[i]->GetBasePath());
    Log_Printf(LOG_LEVEL_INFO, "archives in search order: %s; then the disk", order.c_str());
}

void ReportFileSource(const char* pszPath, const char* pszMode, uint32_t hFile)
{
    if (!Log_IsEnabled(LOG_LEVEL_TRACE))
        return;
    pszPath = pszPath ? pszPath : "";
    pszMode = pszMode ? pszMode : "";
    // An hFile of 0 means the open failed everywhere; the message includes how many archives were
    // searched.
    if (!hFile)
    {
        Log_Printf(LOG_LEVEL_TRACE, "open \"%s\" (mode %s): not found in %d archive%s nor on the disk", pszPath,
                   pszMode, static_cast<int>(g_FileSystem.mounts.size()), g_FileSystem.mounts.size() == 1 ? "" : "s");
        return;
    }
    // A handle that names no archive store was opened from the disk.
    const CPackedFileHandle* pFile = LookupArchiveHandle(hFile);
    if (pFile && pFile->pStore)
        Log_Printf(LOG_LEVEL_TRACE, "open \"%s\" (mode %s): from the archive %s", pszPath, pszMode,
                   Absolute(pFile->pStore->GetBasePath()).c_str());
    else
        Log_Printf(LOG_LEVEL_TRACE, "open \"%s\" (mode %s): from the disk", pszPath, pszMode);
}
