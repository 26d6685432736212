// qar pack: every regular file below a folder into one archive.
#include "qarlib/qarpacker.h"
#include "tools/qar/qar_tool.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Progress is shown for packs at least this big, when standard error is a terminal.
constexpr int64_t kProgressBytes = 64ll << 20;
// Either limit is enough to show progress: 10000 small files qualify even when they total less
// than 64 MiB.
constexpr size_t kProgressFiles = 10000;

// A byte count with an optional K, M or G suffix; -1 when malformed.
int64_t ParseSize(const std::string& text)
{
    // Empty text is malformed, never zero.
    if (text.empty())
        return -1;
    char* pEnd = nullptr;
    // strtoll reads a base-10 number and leaves pEnd at the first character it did not use. A sign
    // is accepted, but a negative count is rejected.
    const long long n = strtoll(text.c_str(), &pEnd, 10);
    if (pEnd == text.c_str() || n < 0)
        return -1;
    int nShift = 0;
    // At most one suffix letter is allowed. For example, "200M" gives n=200 and shift 20, so
    // 209715200 bytes. "1.5G" stops at '.', reaches the default case and gives -1.
    switch (*pEnd)
    {
    case '\0':
        break;
    case 'k': case 'K': nShift = 10; ++pEnd; break;
    case 'm': case 'M': nShift = 20; ++pEnd; break;
    case 'g': case 'G': nShift = 30; ++pEnd; break;
    default:
        return -1;
    }
    // Nothing may follow the suffix, so "10KB" fails. The cap n <= 2^32-1 keeps a shift of up to
    // 30 inside int64_t, but it applies to plain byte counts too: "4294967296" is rejected while
    // "4G" is accepted.
    if (*pEnd || n > (INT64_MAX >> 31))
        return -1;
    return static_cast<int64_t>(n) << nShift;
}

// Any argument that does not start with "--" is positional, kept in order. Every option takes the
// following argument as its value, even one that itself starts with "--". A repeated option
// overrides the earlier one.
bool ParseOptions(const std::vector<std::string>& args, QarPackOptions* pOptions, std::string* pOrderList,
                  std::vector<std::string>* pPositional)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
        {
            pPositional->push_back(arg);
            continue;
        }
        if (i + 1 >= args.size())
        {
            QarToolError("%s needs a value", arg.c_str());
            return false;
        }
        const std::string& value = args[++i];
        // The value is parsed as a size for every option, so "--preload 1K" means 1024. For
        // --order and --format the result is simply unused.
        const int64_t nValue = ParseSize(value);
        // The --order value is a file path and is taken as it stands.
        if (arg == "--order")
            *pOrderList = value;
        else if (arg == "--chunk-size" && nValue >= 1)
            pOptions->nChunkSize = nValue;
        else if (arg == "--preload" && nValue >= 0 && nValue <= 0xFFFF)
            pOptions->nPreloadBytes = static_cast<uint16_t>(nValue);
        else if (arg == "--in-dir" && nValue >= 0)
            pOptions->nInDirectoryMaxSize = nValue;
        else if (arg == "--format" && (value == "v2" || value == "v1" || value == "headerless"))
            pOptions->eForm = value == "v2" ? EQarHeaderForm::Version2
                              : value == "v1" ? EQarHeaderForm::Version1
                                              : EQarHeaderForm::Headerless;
        else
        {
            // This branch catches both unknown option names and known options whose value fails
            // its check, such as "--chunk-size 0", "--preload 70000" or "--format v3".
            QarToolError("bad option %s %s (try qar --help)", arg.c_str(), value.c_str());
            return false;
        }
    }
    return true;
}

// One line on standard error, rewritten in place, at most ten times a second.
class CProgressLine
{
public:
    // Calls arriving within 100 ms of the last printed one are skipped, except the final call (all
    // files done), which is always printed and ends the line.
    void Update(size_t nFilesDone, size_t nFiles, int64_t nBytesDone, int64_t nBytes)
    {
        const auto now = std::chrono::steady_clock::now();
        // m_last starts at the clock's epoch, so the very first call always prints.
        if (nFilesDone != nFiles && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        // The leading '\r' returns to the start of the line so that each update overwrites the
        // previous one. Bytes are shown in whole MiB, so 157286400 bytes shows as 150.
        fprintf(stderr, "\rqar: packed %zu/%zu files, %" PRId64 "/%" PRId64 " MiB", nFilesDone, nFiles,
                nBytesDone >> 20, nBytes >> 20);
        if (nFilesDone == nFiles)
            fputc('\n', stderr);
        fflush(stderr);
    }

private:
    std::chrono::steady_clock::time_point m_last;
};
// Reads the order list (one archive path per line) into the packer. Paths
// it cannot place are warnings: a list recorded from another build of the
// content still orders the files it shares with it.
bool ApplyOrderList(const std::string& name, CQarPacker& packer)
{
    // The list is opened in binary mode and CR is stripped by hand below, so lists with LF and
    // CRLF line ends read the same.
    std::ifstream list(std::filesystem::u8path(name), std::ios::binary);
    if (!list)
    {
        QarToolError("%s: cannot open the order list", name.c_str());
        return false;
    }
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(list, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Empty lines are kept and passed on, so they count in the "of N" total of the summary.
        paths.push_back(line);
    }
    std::vector<std::string> problems;
    // Paths the packer cannot place come back as problems. They are printed as warnings and never
    // fail the pack.
    const size_t nPlaced = packer.SetDataOrder(paths, &problems);
    for (const std::string& problem : problems)
        QarToolError("warning: %s: %s", name.c_str(), problem.c_str());
    QarPrint("order list %s: %zu of %zu files placed first\n", name.c_str(), nPlaced, paths.size());
    return true;
}
} // namespace

// The order of work is: parse options, collect every file below SRC_DIR into the packer, apply the
// order list, then write. Nothing reaches disk until Write, so each earlier failure leaves no
// output files.
int QarCommandPack(const std::vector<std::string>& args)
{
    QarPackOptions options;
    std::string orderList;
    std::vector<std::string> positional;
    if (!ParseOptions(args, &options, &orderList, &positional))
        return QAR_EXIT_USAGE;
    if (positional.size() != 2)
    {
        QarToolError("usage: qar pack [OPTIONS] SRC_DIR BASE_PATH");
        return QAR_EXIT_USAGE;
    }
    namespace fs = std::filesystem;
    const fs::path source = fs::u8path(positional[0]);
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as "not a folder" instead of
    // throwing.
    if (!fs::is_directory(source, ec))
    {
        QarToolError("%s: not a folder", positional[0].c_str());
        return QAR_EXIT_FAILURE;
    }

    CQarPacker packer(options);
    int64_t nBytes = 0;
    // Iteration uses the error_code forms throughout; the first error ends the loop and is
    // reported after it.
    fs::recursive_directory_iterator it(source, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        // Entries that are not regular files, such as folders, are skipped.
        if (!it->is_regular_file(ec))
            continue;
        const int64_t nSize = static_cast<int64_t>(it->file_size(ec));
        // The archive path is relative to SRC_DIR in generic form with '/' separators. For
        // example, content\maps\a.bsp below "content" becomes "maps/a.bsp".
        const std::string relative = fs::relative(it->path(), source, ec).generic_u8string();
        std::string error;
        // Either a filesystem error on this entry or the packer refusing the file ends the whole
        // pack with status 1. The error_code message takes precedence.
        if (ec || !packer.AddDiskFile(relative, it->path().u8string(), nSize, &error))
        {
            QarToolError("%s", ec ? (it->path().u8string() + ": " + ec.message()).c_str() : error.c_str());
            return QAR_EXIT_FAILURE;
        }
        // The running total decides whether progress is shown and is reported in the final
        // summary.
        nBytes += nSize;
    }
    // An error from increment, for example an unreadable subfolder, ends the loop silently, so it
    // is reported here.
    if (ec)
    {
        QarToolError("%s: %s", positional[0].c_str(), ec.message().c_str());
        return QAR_EXIT_FAILURE;
    }

    // The order list is applied only after every file has been added.
    if (!orderList.empty() && !ApplyOrderList(orderList, packer))
        return QAR_EXIT_FAILURE;

    // The folder for BASE_PATH's output files is created ahead of Write. A failure here is not
    // checked and would surface as Write's error.
    const fs::path parent = fs::u8path(positional[1]).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);

    CProgressLine line;
    QarPackProgress progress;
    // Progress appears only when standard error is a terminal and the pack is large. Otherwise
    // progress stays empty and Write gets no callback.
    if (isatty(STDERR_FILENO) && (nBytes >= kProgressBytes || packer.FileCount() >= kProgressFiles))
        progress = [&line](size_t nDone, size_t nFiles, int64_t nDoneBytes, int64_t nAllBytes) {
            line.Update(nDone, nFiles, nDoneBytes, nAllBytes);
        };
    std::string error;
    if (!packer.Write(positional[1], &error, progress))
    {
        QarToolError("%s", error.c_str());
        return QAR_EXIT_FAILURE;
    }
    // nBytes is the sum of the source file sizes, not the size of the archive that was written.
    QarPrint("packed %zu files (%" PRId64 " bytes) into %s_dir.qar\n", packer.FileCount(), nBytes,
           positional[1].c_str());
    return QAR_EXIT_OK;
}
