// What mounting found, chose and skipped, and where each opened file came
// from: the library's own diagnostics (core/log.h), written only when
// WEXLA_LOG_LEVEL asks for their level. warn names every mistake a player
// can mend in a mount list or an archive; info tells the application, the
// discovery path and the archives mounted with their search order; trace
// tells which archive (or the disk) served each opened file.
#pragma once

#include <cstdint>

class CPackedStore;
class KeyValues;
struct KeyValuesParseError;

// The mount list file was not read: absent (info) or unreadable (warn).
void ReportMountListNotRead(const char* pszFile);
// The mount list file does not parse: where, and what was expected there
// (warn); mounting then fails (error).
void ReportMountListParseError(const char* pszFile, const KeyValuesParseError& error);
// The mount list was read: its keys, its "mount" section's shape and what
// it made of call tracing.
void ReportMountListRead(const char* pszFile, KeyValues* pRoot);

// The discovery without a mount list: the client's depots, else the scan of
// the qars folder (pszPattern).
void ReportDepotsListed(uint32_t uAppId, const uint32_t* pDepots, int nCount);
void ReportQarsFolderScan(const char* pszPattern);

// One archive to mount, named by pszOrigin ("mount list entry "mod"",
// "depot 441", ...): mounted, already mounted, or not mounted and why.
void ReportArchiveMounted(const CPackedStore& store, const char* pszDirFileName, const char* pszOrigin);
void ReportArchiveAlreadyMounted(const char* pszBasePath, const char* pszOrigin);
void ReportArchiveNotMounted(const CPackedStore& store, const char* pszBasePath, const char* pszDirFileName,
                             const char* pszOrigin);

// The mounted archives in the order they are searched (info).
void ReportSearchOrder();

// Where an open of the path came from: the archive that served it, the disk,
// or nowhere (trace).
void ReportFileSource(const char* pszPath, const char* pszMode, uint32_t hFile);
