// Level loads as a game does them, through wexla.dll's exports: each file
// of a list opened, sized, read whole and closed. The same files loose on
// disk through the Windows C runtime, in the same process and order, are the
// baseline. Measures, each as the median of interleaved rounds:
//   - every file in archive order, right after mounting, and again;
//   - a scattered load: a fixed random 20% of the small files in random
//     order, right after mounting, and the same list again on that mount;
//   - the scattered list replayed from an archive packed in its order;
//   - the first read of the largest file right after mounting;
//   - one thread against two on the small files of one chunk file, and of
//     two chunk files (a warm mount; loose files alike for the ceiling).
//
//   level_load_bench.exe [work folder] [rounds] [wexla.dll to load]
#include "qarlib/packedstore.h"
#include "qarlib/qarpacker.h"
#include "tests/common/test_pattern.h"
#include "wrapper/wexla2wrapper_stdio.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace stdfs = std::filesystem;

struct ContentFile
{
    std::string path; // relative, '/' separated
    size_t nSize;
};
using FileList = std::vector<ContentFile>;

// Thousands of small files in a few dozen folders, and a few large ones.
FileList ContentTree()
{
    FileList files;
    uint32_t x = 12345;
    for (int nFolder = 0; nFolder < 40; ++nFolder)
    {
        const char* kinds[] = {"materials", "models", "sound", "scripts"};
        std::string folder = std::string(kinds[nFolder % 4]) + "/set" + std::to_string(nFolder);
        for (int i = 0; i < 100; ++i)
        {
            x = x * 1103515245u + 12345u;
            const char* exts[] = {".vmt", ".mdl", ".wav", ".txt"};
            files.push_back({folder + "/item" + std::to_string(i) + exts[nFolder % 4], 200 + (x >> 16) % 12000});
        }
    }
    for (int i = 0; i < 4; ++i)
        files.push_back({"maps/level" + std::to_string(i) + ".bsp", size_t(12 + 6 * i) << 20});
    std::sort(files.begin(), files.end(), [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    return files;
}

// A fixed random fifth of the small files, in random order.
FileList ScatteredSubset(const FileList& files)
{
    FileList subset;
    for (const ContentFile& file : files)
        if (file.nSize < (1 << 20))
            subset.push_back(file);
    uint32_t x = 4242;
    for (size_t i = subset.size(); i > 1; --i)
    {
        x = x * 1103515245u + 12345u;
        std::swap(subset[i - 1], subset[(x >> 8) % i]);
    }
    subset.resize(subset.size() / 5);
    return subset;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Exports
{
    decltype(&WexlaOpenFile) open;
    decltype(&WexlaReadFile) read;
    decltype(&WexlaSizeFile) size;
    decltype(&WexlaCloseFile) close;
    decltype(&WexlaMountAppFilesystem) mount;
    decltype(&WexlaUnmountAppFilesystem) unmount;
};
Exports g_wexla;

template <typename Fn>
Fn Export(HMODULE hModule, const char* pszName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

[[noreturn]] void Fail(const char* pszWhat, const std::string& detail)
{
    fprintf(stderr, "level_load_bench: %s %s\n", pszWhat, detail.c_str());
    exit(1);
}

// Every read of a large file lands in this buffer, allocated and touched
// once, on both sides.
std::vector<char> g_buffer;

// One pass through the exports; the bytes read.
size_t ArchivePass(const FileList& files)
{
    size_t nTotal = 0;
    for (const ContentFile& file : files)
    {
        TWexlaError error;
        WexlaFileHandle_t hFile = g_wexla.open(file.path.c_str(), "rb", &error);
        if (!(hFile & QAR_FILE_HANDLE_FLAG))
            Fail("not in the archive:", file.path);
        const int32_t nSize = g_wexla.size(hFile, &error);
        nTotal += g_wexla.read(g_buffer.data(), 1, uint32_t(nSize), hFile, &error);
        g_wexla.close(hFile, &error);
    }
    return nTotal;
}

size_t LoosePass(const std::string& root, const FileList& files)
{
    size_t nTotal = 0;
    for (const ContentFile& file : files)
    {
        FILE* pFile = fopen((root + "/" + file.path).c_str(), "rb");
        if (!pFile)
            Fail("missing loose file:", file.path);
        fseek(pFile, 0, SEEK_END);
        const long nSize = ftell(pFile);
        fseek(pFile, 0, SEEK_SET);
        nTotal += fread(g_buffer.data(), 1, size_t(nSize), pFile);
        fclose(pFile);
    }
    return nTotal;
}

// Each thread gets its own buffer; the time for all lists to be read, one
// thread per list.
double Threaded(const std::vector<FileList>& lists, const std::function<size_t(const FileList&, char*)>& pass)
{
    std::vector<std::vector<char>> buffers(lists.size(), std::vector<char>(1 << 16));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t i = 0; i < lists.size(); ++i)
        threads.emplace_back([&, i] { pass(lists[i], buffers[i].data()); });
    for (std::thread& t : threads)
        t.join();
    return Seconds(start);
}

size_t ArchivePassInto(const FileList& files, char* pBuffer)
{
    size_t nTotal = 0;
    for (const ContentFile& file : files)
    {
        TWexlaError error;
        WexlaFileHandle_t hFile = g_wexla.open(file.path.c_str(), "rb", &error);
        nTotal += g_wexla.read(pBuffer, 1, uint32_t(file.nSize), hFile, &error);
        g_wexla.close(hFile, &error);
    }
    return nTotal;
}

size_t LoosePassInto(const std::string& root, const FileList& files, char* pBuffer)
{
    size_t nTotal = 0;
    for (const ContentFile& file : files)
    {
        FILE* pFile = fopen((root + "/" + file.path).c_str(), "rb");
        nTotal += fread(pBuffer, 1, file.nSize, pFile);
        fclose(pFile);
    }
    return nTotal;
}

size_t Bytes(const FileList& files)
{
    size_t n = 0;
    for (const ContentFile& file : files)
        n += file.nSize;
    return n;
}

// Packs the content into base, its data in the given order first (none:
// tree order).
void PackContent(const FileList& files, const stdfs::path& loose, const std::string& base,
                 const std::vector<std::string>& order)
{
    QarPackOptions options;
    options.nChunkSize = 16 << 20; // the small files span two chunk files
    CQarPacker packer(options);
    std::string error;
    for (const ContentFile& file : files)
    {
        const stdfs::path diskPath = loose / stdfs::path(file.path).make_preferred();
        if (!packer.AddDiskFile(file.path, diskPath.string(), int64_t(file.nSize), &error))
            Fail("cannot pack:", error);
    }
    std::vector<std::string> problems;
    packer.SetDataOrder(order, &problems);
    if (!problems.empty())
        Fail("order list:", problems[0]);
    stdfs::create_directories(stdfs::path(base).parent_path());
    if (!packer.Write(base, &error))
        Fail("cannot pack:", error);
}

// The game's working directory holds the mount list; mounts that archive.
void MountOnly(const std::string& base)
{
    g_wexla.unmount(nullptr);
    FILE* pList = fopen("wexla_qars.rmk", "wb");
    fprintf(pList, "\"qars\" { \"mount\" { \"content\" \"%s\" } }\n", base.c_str());
    fclose(pList);
    if (g_wexla.mount(nullptr) != 1)
        Fail("mount failed:", base);
}

struct Row
{
    const char* pszName;
    std::vector<double> archive, loose; // seconds per round
    size_t nFiles;
};

void PrintRow(const Row& row)
{
    const double dArchive = Median(row.archive), dLoose = Median(row.loose);
    printf("| %s | %.1f us | %.1f us | %.1fx |\n", row.pszName, dArchive * 1e6 / row.nFiles,
           dLoose * 1e6 / row.nFiles, dLoose / dArchive);
}
} // namespace

int main(int argc, char** argv)
{
    const stdfs::path work = argc > 1 ? stdfs::path(argv[1]) : stdfs::temp_directory_path() / "wexla_level_load";
    const int nRounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    const char* pszDll = argc > 3 ? argv[3] : "wexla.dll";
    const FileList files = ContentTree();
    const FileList scattered = ScatteredSubset(files);
    std::vector<std::string> scatteredOrder;
    for (const ContentFile& file : scattered)
        scatteredOrder.push_back(file.path);

    // The content, loose and packed (in tree order, and in the scattered
    // list's order), made once per work folder.
    const stdfs::path loose = work / "loose";
    const std::string pack = (work / "pack" / "content").string();
    const std::string ordered = (work / "ordered" / "content").string();
    if (!stdfs::exists(ordered + "_dir.qar"))
    {
        stdfs::remove_all(work);
        uint32_t nSeed = 1;
        for (const ContentFile& file : files)
        {
            const std::string bytes = testcommon::Pattern(file.nSize, nSeed++);
            const stdfs::path diskPath = loose / stdfs::path(file.path).make_preferred();
            stdfs::create_directories(diskPath.parent_path());
            FILE* pOut = fopen(diskPath.string().c_str(), "wb");
            fwrite(bytes.data(), 1, bytes.size(), pOut);
            fclose(pOut);
        }
        PackContent(files, loose, pack, {});
        PackContent(files, loose, ordered, scatteredOrder);
    }

    // The small files of the two chunk files that hold most of them.
    FileList byChunk[2];
    {
        CPackedStore store(pack.c_str(), nullptr);
        std::vector<std::pair<int32_t, ContentFile>> small;
        for (const ContentFile& file : files)
            if (file.nSize < (1 << 20))
                small.emplace_back(store.OpenFile(file.path.c_str()).nArchiveIndex, file);
        int32_t nFirst = INT32_MAX;
        for (const auto& s : small)
            nFirst = std::min(nFirst, s.first);
        for (const auto& s : small)
            if (s.first - nFirst < 2)
                byChunk[s.first - nFirst].push_back(s.second);
        if (byChunk[1].size() < 100)
            Fail("the small files do not span two chunk files:", pack);
    }
    const size_t nHalf = std::min(byChunk[0].size(), byChunk[1].size());
    byChunk[0].resize(nHalf);
    byChunk[1].resize(nHalf);
    FileList oneChunkHalves[2];
    for (size_t i = 0; i < nHalf; ++i)
        oneChunkHalves[i % 2].push_back(byChunk[0][i]);
    const ContentFile largest = *std::max_element(
        files.begin(), files.end(), [](const ContentFile& a, const ContentFile& b) { return a.nSize < b.nSize; });
    g_buffer.assign(largest.nSize + 1, 1);

    stdfs::current_path(work);
    HMODULE hWexla = LoadLibraryA(pszDll);
    g_wexla = {Export<decltype(&WexlaOpenFile)>(hWexla, "WexlaOpenFile"),
               Export<decltype(&WexlaReadFile)>(hWexla, "WexlaReadFile"),
               Export<decltype(&WexlaSizeFile)>(hWexla, "WexlaSizeFile"),
               Export<decltype(&WexlaCloseFile)>(hWexla, "WexlaCloseFile"),
               Export<decltype(&WexlaMountAppFilesystem)>(hWexla, "WexlaMountAppFilesystem"),
               Export<decltype(&WexlaUnmountAppFilesystem)>(hWexla, "WexlaUnmountAppFilesystem")};
    if (!g_wexla.open || !g_wexla.read || !g_wexla.size || !g_wexla.close || !g_wexla.mount || !g_wexla.unmount)
        Fail("wexla.dll or its exports not found:", pszDll);

    const std::string looseRoot = loose.string();
    // For tracing the system calls of one kind of pass (strace -c -f):
    // LEVEL_LOAD_ONLY=scattered runs only fresh-mount scattered passes.
    if (const char* pszOnly = getenv("LEVEL_LOAD_ONLY"))
    {
        if (strcmp(pszOnly, "scattered") != 0)
            Fail("LEVEL_LOAD_ONLY knows only", "scattered");
        for (int nRound = 0; nRound < nRounds; ++nRound)
        {
            MountOnly(pack);
            ArchivePass(scattered);
        }
        g_wexla.unmount(nullptr);
        return 0;
    }
    const size_t nBytes = Bytes(files), nScatteredBytes = Bytes(scattered);
    FileList smallInOrder;
    for (const ContentFile& file : files)
        if (file.nSize < (1 << 20))
            smallInOrder.push_back(file);
    const size_t nSmallBytes = Bytes(smallInOrder);
    Row rows[] = {
        {"archive order, fresh mount", {}, {}, files.size()},
        {"archive order, second pass", {}, {}, files.size()},
        {"archive order, the small files only, fresh mount", {}, {}, smallInOrder.size()},
        {"scattered 20%, fresh mount", {}, {}, scattered.size()},
        {"scattered 20% again, same mount", {}, {}, scattered.size()},
        {"scattered 20%, archive packed in its order, fresh mount", {}, {}, scattered.size()},
        {"first read of the largest file, fresh mount", {}, {}, 1},
    };
    std::vector<double> threads[2][2][2]; // [archive, loose][one chunk, two chunks][1, 2 threads]
    // Rounds of single large reads are taken more often: they vary more.
    const int nLargeRounds = std::max(nRounds, 15);
    auto check = [](size_t nGot, size_t nWant, const char* pszWhat) {
        if (nGot != nWant)
            Fail("short read:", pszWhat);
    };
    for (int nRound = 0; nRound < nLargeRounds; ++nRound)
    {
        if (nRound < nRounds)
        {
            MountOnly(pack);
            Clock::time_point start = Clock::now();
            check(ArchivePass(files), nBytes, "archive order");
            rows[0].archive.push_back(Seconds(start));
            start = Clock::now();
            check(ArchivePass(files), nBytes, "second pass");
            rows[1].archive.push_back(Seconds(start));
            start = Clock::now();
            check(LoosePass(looseRoot, files), nBytes, "loose");
            rows[0].loose.push_back(Seconds(start));
            rows[1].loose.push_back(rows[0].loose.back());

            MountOnly(pack);
            start = Clock::now();
            check(ArchivePass(smallInOrder), nSmallBytes, "small files");
            rows[2].archive.push_back(Seconds(start));
            start = Clock::now();
            check(LoosePass(looseRoot, smallInOrder), nSmallBytes, "small files loose");
            rows[2].loose.push_back(Seconds(start));

            // The threads on a warm mount.
            for (int nLoose = 0; nLoose < 2; ++nLoose)
            {
                auto pass = [&](const FileList& list, char* pBuffer) {
                    return nLoose ? LoosePassInto(looseRoot, list, pBuffer) : ArchivePassInto(list, pBuffer);
                };
                for (int nSpread = 0; nSpread < 2; ++nSpread)
                {
                    const FileList& a = nSpread ? byChunk[0] : oneChunkHalves[0];
                    const FileList& b = nSpread ? byChunk[1] : oneChunkHalves[1];
                    FileList both = a;
                    both.insert(both.end(), b.begin(), b.end());
                    threads[nLoose][nSpread][0].push_back(Threaded({both}, pass));
                    threads[nLoose][nSpread][1].push_back(Threaded({a, b}, pass));
                }
            }

            MountOnly(pack);
            start = Clock::now();
            check(ArchivePass(scattered), nScatteredBytes, "scattered");
            rows[3].archive.push_back(Seconds(start));
            start = Clock::now();
            check(ArchivePass(scattered), nScatteredBytes, "scattered again");
            rows[4].archive.push_back(Seconds(start));
            start = Clock::now();
            check(LoosePass(looseRoot, scattered), nScatteredBytes, "scattered loose");
            rows[3].loose.push_back(Seconds(start));
            rows[4].loose.push_back(rows[3].loose.back());
            rows[5].loose.push_back(rows[3].loose.back());

            MountOnly(ordered);
            start = Clock::now();
            check(ArchivePass(scattered), nScatteredBytes, "ordered");
            rows[5].archive.push_back(Seconds(start));
        }
        MountOnly(pack);
        Clock::time_point start = Clock::now();
        check(ArchivePass({largest}), largest.nSize, "largest");
        rows[6].archive.push_back(Seconds(start));
        start = Clock::now();
        check(LoosePass(looseRoot, {largest}), largest.nSize, "largest loose");
        rows[6].loose.push_back(Seconds(start));
    }
    g_wexla.unmount(nullptr);

    printf("level load through %s: %zu files (%.1f MiB), scattered %zu (%.1f MiB); medians of %d rounds "
           "(%d for the large read)\n\n",
           pszDll, files.size(), nBytes / 1048576.0, scattered.size(), nScatteredBytes / 1048576.0, nRounds,
           nLargeRounds);
    printf("| measure | DLL per file | loose per file | loose / DLL |\n|---|---|---|---|\n");
    for (const Row& row : rows)
        PrintRow(row);
    printf("\n| two threads vs one (warm mount) | DLL | loose files (the ceiling) |\n|---|---|---|\n");
    const char* spreads[] = {"halves of the small files of one chunk file", "small files of two chunk files"};
    for (int nSpread = 0; nSpread < 2; ++nSpread)
        printf("| %s | %.2fx | %.2fx |\n", spreads[nSpread],
               Median(threads[0][nSpread][0]) / Median(threads[0][nSpread][1]),
               Median(threads[1][nSpread][0]) / Median(threads[1][nSpread][1]));
    return 0;
}
