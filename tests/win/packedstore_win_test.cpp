// The packed store over the Windows platform layer: an archive packed and
// read back in this build (binary mode, 32-bit file offsets), chunk files
// read by several threads at once through overlapped positional reads, and
// chunk files shorter than the tree says.
#include "qarlib/packedstore.h"
#include "qarlib/qarpacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Builds deterministic pseudo-random content: the seed is mixed once, then each byte is the top 8
// bits of the next step of a linear congruential sequence, so equal arguments always give equal
// strings.
std::string Bytes(size_t n, unsigned nSeed)
{
    std::string s(n, '\0');
    unsigned x = nSeed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24); // includes CR, LF and 0x1A bytes
    }
    return s;
}

// Opens the name, then asks for the whole recorded size in one ReadData call and trims the string
// to the count returned; a short read yields fewer bytes, a negative count yields an empty string,
// and an unknown name yields the marker text.
std::string ReadAll(CPackedStore& store, const char* pszPath)
{
    CPackedFileHandle h = store.OpenFile(pszPath);
    if (!h.IsValid())
        return "(not found)";
    std::string s(static_cast<size_t>(h.nSize), '\0');
    // A zero-size file passes no buffer rather than the address inside an empty string.
    const int32_t n = store.ReadData(h, s.empty() ? nullptr : &s[0], h.nSize);
    // A negative count is clamped to zero before the resize, which takes an unsigned size.
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}
} // namespace

TEST(PackedStoreWin, PacksAndReadsBackThroughTheWindowsRuntime)
{
    namespace fs = std::filesystem;
    // The folder name is fixed, so any leftovers from an earlier run are removed before packing.
    const fs::path dir = fs::temp_directory_path() / "wexla_qar_win_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The backslash name exercises separator handling, the 2500000-byte file is larger than the
    // 1048576-byte chunk size set below, and the readme carries CR, LF and 0x1A, which a text-mode
    // read would alter.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Materials\\Brick.txt", Bytes(1000, 1)},
        {"sound/big.wav", Bytes(2500000, 2)},
        {"readme", "\r\n\x1a text-mode bytes \r\n"},
    };
    QarPackOptions options;
    // The 22-byte readme is below the 64-byte in-directory limit, while the other two files are
    // far above it.
    options.nPreloadBytes = 8;
    options.nInDirectoryMaxSize = 64;
    options.nChunkSize = 1 << 20;
    CQarPacker packer(options);
    std::string error;
    for (const auto& f : files)
        ASSERT_TRUE(packer.AddFile(f.first, f.second, &error)) << error;
    const std::string base = (dir / "pak01").string();
    ASSERT_TRUE(packer.Write(base, &error)) << error;

    // Each block limit gets a fresh store over the same archive, so the contents must not depend
    // on the read cache's size.
    for (int nLimit : {1, 64})
    {
        CPackedStore store(base.c_str(), nullptr);
        store.GetReadCache().SetBlockLimit(nLimit);
        ASSERT_EQ(store.GetLoadStatus(), QAR_LOAD_OK);
        for (const auto& f : files)
            EXPECT_TRUE(ReadAll(store, f.first.c_str()) == f.second) << f.first;
        // The file was added as "Materials\\Brick.txt", so this expects directory lookups to
        // ignore case.
        EXPECT_TRUE(store.DirectoryExists("MATERIALS"));
        std::vector<std::string> directories, names;
        store.FindEntries("sound/*.wav", directories, names);
        EXPECT_EQ(names, std::vector<std::string>{"big.wav"});
    }
    // A failed ASSERT returns before this line; the folder is then left behind until the next
    // run's remove_all.
    fs::remove_all(dir);
}

namespace
{
// A folder of its own under the temporary folder, removed at the end.
struct ScratchDir
{
    std::filesystem::path path;
    explicit ScratchDir(const char* pszName) : path(std::filesystem::temp_directory_path() / pszName)
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

// Uses the default packer options and records failures as non-fatal expectations; the chunk files
// are named after the returned base, as in base + "_000.qar".
std::string PackFiles(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    CQarPacker packer;
    std::string error;
    for (const auto& f : files)
        EXPECT_TRUE(packer.AddFile(f.first, f.second, &error)) << error;
    const std::string base = (dir.path / "pak").string();
    EXPECT_TRUE(packer.Write(base, &error)) << error;
    return base;
}
} // namespace

TEST(PackedStoreWin, ThreadsShareOneChunkFileAndReadEveryByte)
{
    ScratchDir dir("wexla_qar_win_threads");
    std::vector<std::pair<std::string, std::string>> files;
    // Each 30th file (i = 0, 30, 60, 90) is 1300000 bytes; the others are i*397 % 20000 bytes, for
    // example 397 for i = 1 and 247 for i = 51, and none is empty.
    for (int i = 0; i < 120; ++i)
        files.push_back({"d/f" + std::to_string(i) + ".bin",
                         Bytes(i % 30 == 0 ? 1300000 : static_cast<size_t>(i * 397 % 20000), static_cast<unsigned>(i))});
    const std::string base = PackFiles(dir, files);
    for (unsigned nThreads : {2u, 4u})
    {
        CPackedStore store(base.c_str(), nullptr);
        // Every thread shares this one store and its one-block limit.
        store.GetReadCache().SetBlockLimit(1);
        std::atomic<int> nBad{0};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < nThreads; ++t)
        {
            threads.emplace_back([&, t] {
                // Odd threads read in archive (name) order, even ones from the back.
                for (size_t n = 0; n < files.size(); ++n)
                {
                    // Thread 0 is even, so with 2 threads one reads in each direction, and with 4
                    // threads two read in each direction.
                    const auto& f = files[t % 2 ? n : files.size() - 1 - n];
                    // The += on the atomic counter is an atomic add, so concurrent mismatches are
                    // all counted.
                    nBad += ReadAll(store, f.first.c_str()) == f.second ? 0 : 1;
                }
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(nBad.load(), 0) << nThreads << " threads";
    }
}

TEST(PackedStoreWin, ShortChunkFileDeliversWhatItHolds)
{
    ScratchDir dir("wexla_qar_win_short");
    const std::string content = Bytes(5000, 4);
    const std::string base = PackFiles(dir, {{"f.bin", content}});
    // The single file is cut from 5000 to 3000 bytes on disk, while the tree still records 5000.
    std::filesystem::resize_file(base + "_000.qar", 3000);
    CPackedStore store(base.c_str(), nullptr);
    CPackedFileHandle h = store.OpenFile("f.bin");
    std::string buffer(5000, '\0');
    EXPECT_EQ(store.ReadData(h, &buffer[0], 5000), 3000);
    EXPECT_TRUE(buffer.compare(0, 3000, content, 0, 3000) == 0);
    EXPECT_EQ(h.nPosition, 3000);
    // From position 3000 nothing is left to read, so the second read returns 0.
    EXPECT_EQ(store.ReadData(h, &buffer[0], 5000), 0);
}

TEST(PackedStoreWin, MappedWindowsGiveTheBytesOfPositionalReadsToSeveralThreads)
{
    // Windows of 64 KiB (the system's allocation granularity): files cross
    // window ends, some windows are past the budget, and a chunk file cut
    // short stops inside its last window.
    ScratchDir dir("wexla_qar_win_views");
    std::vector<std::pair<std::string, std::string>> files;
    // Sizes are i*1777 % 30000 bytes: file 0 is empty, and file 17 is 30209 % 30000 = 209 bytes.
    for (int i = 0; i < 60; ++i)
        files.push_back({"d/f" + std::to_string(i) + ".bin", Bytes(static_cast<size_t>(i * 1777 % 30000), 50u + i)});
    const std::string base = PackFiles(dir, files);
    // The view settings are set through free functions rather than on a store, so the previous
    // values are saved here and restored at the end; only EXPECTs follow, so the restore always
    // runs.
    const int64_t nLimit = ChunkViews_GetLimit(), nWindowSize = ChunkViews_GetWindowSize();
    ChunkViews_SetWindowSize(64 * 1024);
    // The first budget is 1 GiB; the second is 3 windows, that is 196608 bytes.
    for (int64_t nBudget : {int64_t{1} << 30, int64_t{3} * 64 * 1024})
    {
        ChunkViews_SetLimit(nBudget);
        CPackedStore store(base.c_str(), nullptr);
        store.GetReadCache().SetMappedReads(true);
        std::atomic<int> nBad{0};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (size_t n = 0; n < files.size(); ++n)
                {
                    // Thread 0 steps by 7 and visits all 60 files, since 7 and 60 share no factor;
                    // thread 1 steps by 14 (30 files, each twice), thread 2 by 21 (20 files) and
                    // thread 3 by 28 (15 files).
                    const auto& f = files[(n * (t + 1) * 7) % files.size()];
                    nBad += ReadAll(store, f.first.c_str()) == f.second ? 0 : 1;
                }
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(nBad.load(), 0) << nBudget;
        EXPECT_GT(store.GetMappedBytes(), 0);
        // The bytes mapped after all reads must not exceed the budget set for this store.
        EXPECT_LE(store.GetMappedBytes(), nBudget);
    }
    std::filesystem::resize_file(base + "_000.qar", 100000);
    for (bool bMapped : {false, true})
    {
        CPackedStore store(base.c_str(), nullptr);
        store.GetReadCache().SetMappedReads(bMapped);
        int64_t nDelivered = 0;
        for (const auto& f : files)
            nDelivered += static_cast<int64_t>(ReadAll(store, f.first.c_str()).size());
        // Summed over all files, the bytes delivered must equal the 100000 bytes the chunk file
        // still holds, with either read path.
        EXPECT_EQ(nDelivered, 100000) << bMapped;
    }
    // An empty chunk file cannot be mapped: the read goes on as a positional
    // read of nothing.
    std::filesystem::resize_file(base + "_000.qar", 0);
    CPackedStore empty(base.c_str(), nullptr);
    empty.GetReadCache().SetMappedReads(true);
    CPackedFileHandle h = empty.OpenFile(files[1].first.c_str());
    std::string buffer(files[1].second.size(), '\0');
    EXPECT_EQ(empty.ReadData(h, &buffer[0], h.nSize), 0);
    EXPECT_EQ(empty.GetMappedBytes(), 0);
    // Restores the values saved before the loop.
    ChunkViews_SetLimit(nLimit);
    ChunkViews_SetWindowSize(nWindowSize);
}
