// The commands that read an archive: list, cat, extract, verify.
#include "core/platform.h"
#include "qarlib/crc32.h"
#include "qarlib/qarformat.h"
#include "tools/qar/qar_tool.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace
{
// Files are read and handed on in pieces of at most 1 MiB, so even a large file needs only one 1
// MiB buffer.
constexpr int32_t kReadPiece = 1 << 20;

// Reads a whole file through the store, handing each piece to pfnSink.
// False, after an error line, on a short read.
bool ReadWhole(CPackedStore& store, CPackedFileHandle handle, const std::string& path,
               const std::function<bool(const char*, size_t)>& sink)
{
    // The buffer is min(size, 1 MiB) plus one byte, so a zero-byte file still gets a non-empty
    // buffer. handle is a copy, so ReadData's advancing nPosition leaves the caller's handle
    // untouched, and the loop relies on that advance to end.
    std::vector<char> buffer(static_cast<size_t>(std::min(handle.nSize, kReadPiece)) + 1);
    while (handle.nPosition < handle.nSize)
    {
        // For example, a 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5 MiB.
        const int32_t nWant = std::min(handle.nSize - handle.nPosition, kReadPiece);
        const int32_t nGot = store.ReadData(handle, buffer.data(), nWant);
        // Whatever bytes did arrive reach the sink before the short-read check. A sink that
        // returns false ends the read without a message from here, so the sink reports its own
        // failure.
        if (nGot > 0 && !sink(buffer.data(), static_cast<size_t>(nGot)))
            return false;
        // Any shortfall, including zero or a negative result, ends the read. nPosition in the
        // message shows how far reading got.
        if (nGot < nWant)
        {
            QarToolError("%s: short read at byte %d of %d (data file missing or cut short)", path.c_str(),
                         handle.nPosition, handle.nSize);
            return false;
        }
    }
    return true;
}

// A path from the tree that can be written below an output folder: relative,
// no "." or ".." segment, no drive or stream colon.
bool IsSafeRelativePath(const std::string& path)
{
    // Absolute paths, any backslash and any colon are refused outright. For example, "/etc/x",
    // "a\b" and "C:x" all fail before the segments are checked.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = path.find('/', nStart);
        // An empty segment comes from "//", a leading or trailing '/', and is refused just like
        // "." or "..".
        const std::string segment = path.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (nEnd == std::string::npos)
            return true;
        nStart = nEnd + 1;
    }
}

// Header sections that do not add up, for verify.
int CheckDirectoryFile(const std::string& base)
{
    // The base path plus "_dir.qar" is tried first, then the name itself. When neither can be
    // opened, or the header is not the v2 form, there is nothing to check and 0 problems are
    // counted.
    std::string name = base + "_dir.qar";
    PlatFileStatus status;
    if (!Plat_GetFileStatus(name.c_str(), &status))
        name = base;
    FILE* pFile = Plat_OpenStdioFile(name.c_str(), "rb");
    if (!pFile || !Plat_GetFileStatus(name.c_str(), &status))
    {
        if (pFile)
            fclose(pFile);
        return 0;
    }
    const int64_t nFileSize = static_cast<int64_t>(status.nSize);
    unsigned char header[QAR_HEADER_SIZE_V2];
    // A file shorter than the header gives fewer bytes. The parser receives the real count and the
    // file size to judge the header form.
    const size_t nRead = fread(header, 1, sizeof(header), pFile);
    fclose(pFile);
    const QarDirectoryHeader info = QarParseDirectoryHeader(header, nRead, nFileSize);
    if (info.eForm != QarDirectoryHeader::FORM_V2)
        return 0;
    int nProblems = 0;
    // The archive checksum section must hold whole records; a partial trailing record counts as
    // one problem.
    if (info.nArchiveChecksumSize % QAR_ARCHIVE_CHECKSUM_RECORD_SIZE != 0)
    {
        QarToolError("%s: archive checksum section of %d bytes is not a whole number of %d-byte records",
                     name.c_str(), info.nArchiveChecksumSize, QAR_ARCHIVE_CHECKSUM_RECORD_SIZE);
        ++nProblems;
    }
    // The header plus every section must add up to exactly the file's size. The sum is taken in
    // int64_t so that large section sizes cannot overflow.
    const int64_t nDeclared = static_cast<int64_t>(QAR_HEADER_SIZE_V2) + info.nTreeSize +
                              info.nInDirectoryDataSize + info.nArchiveChecksumSize +
                              info.nOtherChecksumSize + info.nSignatureSize;
    if (nDeclared != nFileSize)
    {
        QarToolError("%s: header sections add up to %" PRId64 " bytes, the file has %" PRId64, name.c_str(),
                     nDeclared, nFileSize);
        ++nProblems;
    }
    return nProblems;
}
// Checks the argument count and opens the archive named first. The exit code
// to end with, or -1 to go on.
int OpenCommandArchive(const std::vector<std::string>& args, size_t nArgs, const char* pszUsage,
                       std::unique_ptr<CPackedStore>* pStore)
{
    // The argument count must be exact. The return value is a non-negative exit code to end with,
    // or -1 when the store is open; QarOpenArchive has already printed why it failed.
    if (args.size() != nArgs)
    {
        QarToolError("usage: %s", pszUsage);
        return QAR_EXIT_USAGE;
    }
    *pStore = QarOpenArchive(args[0]);
    return *pStore ? -1 : QAR_EXIT_FAILURE;
}

// A path of the tree as printed and as written to disk: UTF-8 (the names of an
// archive made with code-page names read in the ANSI code page on Windows).
std::string DisplayName(const std::string& path)
{
    return Plat_GameTextToUtf8(path.c_str());
}

// Every path the tree lists, sorted, with its lookup result (invalid when the
// path cannot be looked up, e.g. a tree string in upper case).
std::vector<std::pair<std::string, CPackedFileHandle>> ListedFiles(CPackedStore& store)
{
    std::vector<std::string> paths;
    // The tree's own strings are collected first and then looked up one by one. This exposes paths
    // that the tree lists but that lookup cannot find.
    store.GetFileList(paths, true);
    std::vector<std::pair<std::string, CPackedFileHandle>> files;
    for (std::string& path : paths)
    {
        // Invalid handles are kept rather than dropped, so each command can report those paths
        // itself.
        const CPackedFileHandle h = store.OpenFile(path.c_str());
        files.emplace_back(std::move(path), h);
    }
    return files;
}
} // namespace

// list prints tab-separated columns, or a marker for paths that lookup cannot find; these do not
// change the exit status.
int QarCommandList(const std::vector<std::string>& args)
{
    std::unique_ptr<CPackedStore> store;
    const int nExit = OpenCommandArchive(args, 1, "qar list ARCHIVE", &store);
    if (nExit >= 0)
        return nExit;
    for (const auto& file : ListedFiles(*store))
    {
        const std::string path = DisplayName(file.first);
        const CPackedFileHandle& h = file.second;
        if (!h.IsValid())
        {
            QarPrint("%s\t(not found by lookup)\n", path.c_str());
            continue;
        }
        QarPrint("%s\t%d\t%u\t%d\t%u\n", path.c_str(), h.nSize, h.nPreloadCount, h.nArchiveIndex, h.nOffset);
    }
    return QAR_EXIT_OK;
}

int QarCommandCat(const std::vector<std::string>& args)
{
    std::unique_ptr<CPackedStore> store;
    const int nExit = OpenCommandArchive(args, 2, "qar cat ARCHIVE PATH", &store);
    if (nExit >= 0)
        return nExit;
    // The argument is looked up first as UTF-8. The code-page form is tried only when it differs,
    // so a plain ASCII path is looked up once.
    CPackedFileHandle h = store->OpenFile(args[1].c_str());
    // An archive made with code-page names holds the name in that form.
    const std::string codePageName = Plat_Utf8ToGameText(args[1].c_str());
    if (!h.IsValid() && codePageName != args[1])
        h = store->OpenFile(codePageName.c_str());
    if (!h.IsValid())
    {
        QarToolError("%s: no file %s in the archive", args[0].c_str(), args[1].c_str());
        return QAR_EXIT_FAILURE;
    }
    // Standard output is switched to binary so that no line-end translation alters the file's
    // bytes.
    Plat_SetStdoutBinary(); // the file's bytes, unchanged
    const bool bOk = ReadWhole(*store, h, args[1], [](const char* p, size_t n) {
        if (fwrite(p, 1, n, stdout) == n)
            return true;
        QarToolError("cannot write to standard output");
        return false;
    });
    // The flush result is checked because a write failure can appear only when buffered output is
    // flushed.
    return bOk && fflush(stdout) == 0 ? QAR_EXIT_OK : QAR_EXIT_FAILURE;
}

// extract goes on past each failing file and ends with status 1 when any file failed. Files
// already written stay in place.
int QarCommandExtract(const std::vector<std::string>& args)
{
    std::unique_ptr<CPackedStore> store;
    const int nExit = OpenCommandArchive(args, 2, "qar extract ARCHIVE OUT_DIR", &store);
    if (nExit >= 0)
        return nExit;
    namespace fs = std::filesystem;
    const fs::path outDir = fs::u8path(args[1]);
    int nFailed = 0;
    for (const auto& file : ListedFiles(*store))
    {
        const std::string path = DisplayName(file.first);
        const CPackedFileHandle& h = file.second;
        // The safety check runs on the converted name, because that is the name joined to OUT_DIR
        // and written.
        if (!IsSafeRelativePath(path))
        {
            QarToolError("%s: refusing to write outside the output folder", path.c_str());
            ++nFailed;
            continue;
        }
        if (!h.IsValid())
        {
            QarToolError("%s: listed in the tree but not found by lookup", path.c_str());
            ++nFailed;
            continue;
        }
        const fs::path target = outDir / fs::u8path(path);
        std::error_code ec;
        // A failure to create the folders is not reported here; it shows up as the "cannot create"
        // error when the file cannot be opened below.
        fs::create_directories(target.parent_path(), ec);
        FILE* pOut = Plat_OpenStdioFile(target.u8string().c_str(), "wb");
        if (!pOut)
        {
            QarToolError("cannot create %s", target.u8string().c_str());
            ++nFailed;
            continue;
        }
        bool bOk = ReadWhole(*store, h, path, [&](const char* p, size_t n) {
            return fwrite(p, 1, n, pOut) == n;
        });
        // A failed close counts as an incomplete write, since buffered data may fail to reach the
        // disk only then.
        if (fclose(pOut) != 0)
            bOk = false;
        if (!bOk)
        {
            QarToolError("could not write %s completely", target.u8string().c_str());
            ++nFailed;
        }
    }
    return nFailed ? QAR_EXIT_FAILURE : QAR_EXIT_OK;
}

// verify reads every listed file through the store, computes its CRC and compares it with the
// checksum stored for it. It then adds any inconsistencies found in the directory file's header
// sections.
int QarCommandVerify(const std::vector<std::string>& args)
{
    std::unique_ptr<CPackedStore> store;
    const int nExit = OpenCommandArchive(args, 1, "qar verify ARCHIVE", &store);
    if (nExit >= 0)
        return nExit;
    const auto files = ListedFiles(*store);
    int nBad = 0;
    for (const auto& file : files)
    {
        // Messages here use the tree's raw path rather than its UTF-8 display name.
        const std::string& path = file.first;
        const CPackedFileHandle& h = file.second;
        if (!h.IsValid())
        {
            QarToolError("%s: listed in the tree but not found by lookup", path.c_str());
            ++nBad;
            continue;
        }
        // The CRC starts at 0 and is chained across pieces, so a file read as several 1 MiB pieces
        // yields the same value as one read in a single piece.
        uint32_t nCrc = 0;
        if (!ReadWhole(*store, h, path, [&](const char* p, size_t n) {
                nCrc = QarCrc32(nCrc, p, n);
                return true;
            }))
        {
            ++nBad;
            continue;
        }
        if (nCrc != h.GetChecksum())
        {
            QarToolError("%s: checksum mismatch (stored %08x, content %08x)", path.c_str(), h.GetChecksum(),
                         nCrc);
            ++nBad;
        }
    }
    // Header problems add to the count, so the summary line and the exit status cover both file
    // and directory checks.
    nBad += CheckDirectoryFile(store->GetBasePath());
    // The summary uses the singular only for exactly one: "1 problem", but "0 problems" and "2
    // problems".
    printf("%zu files checked, %d problem%s\n", files.size(), nBad, nBad == 1 ? "" : "s");
    return nBad ? QAR_EXIT_FAILURE : QAR_EXIT_OK;
}
