// The packer: what it refuses, how it lays data out, and the CRC it records.
#include "qarlib/crc32.h"
#include "qarlib/packedstore.h"
#include "qarlib/qarformat.h"
#include "qarlib/qarpacker.h"
#include "tests/host/qar_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace qartest;

// The first argument is the running CRC: 0 starts a new one, an earlier result continues it over
// the next piece, and empty input leaves it at 0.
TEST(QarPacker, Crc32MatchesPublishedCheckValues)
{
    EXPECT_EQ(QarCrc32(0, "", 0), 0u);
    EXPECT_EQ(QarCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(QarCrc32(0, "The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    // Continuing over pieces gives the same value as one pass.
    EXPECT_EQ(QarCrc32(QarCrc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
}

TEST(QarPacker, RefusesPathsTheFormatCannotHold)
{
    const char* bad[] = {
        "",           "/abs.txt",     "dir/",        "a//b.txt", "./a.txt",  "a/../b.txt", "c:/x.txt",
        ".hidden",    "name.",        "dir/.txt",    " dir/a.txt", "a. b",
    };
    // Each path is refused, and the error has to quote the path so that a user can find the bad
    // entry.
    for (const char* psz : bad)
    {
        CQarPacker packer;
        std::string error;
        EXPECT_FALSE(packer.AddFile(psz, "x", &error)) << psz;
        EXPECT_NE(error.find(psz), std::string::npos) << error;
    }
    CQarPacker packer;
    std::string error;
    // Backslashes count as separators and case is folded, so dir/name.txt is the same file and is
    // refused as a duplicate.
    EXPECT_TRUE(packer.AddFile("Dir\\Name.TXT", "x", &error)) << error;
    EXPECT_FALSE(packer.AddFile("dir/name.txt", "y", &error)); // same file in another case
    // A 258-character folder name with a 255-character base name plus .txt is still accepted; a
    // 259-character folder name is not.
    EXPECT_TRUE(packer.AddFile(std::string(258, 'd') + "/" + std::string(255, 'f') + ".txt", "x", &error)) << error;
    EXPECT_FALSE(packer.AddFile(std::string(259, 'd') + "/f.txt", "x", &error));
    EXPECT_FALSE(packer.AddDiskFile("big.bin", "/nonexistent", 0x7FFFFFFF, &error));
}

TEST(QarPacker, ChunksAreFilledInOrderAndBigFilesGetTheirOwn)
{
    TempDir dir;
    QarPackOptions options;
    options.nChunkSize = 1000;
    // With chunks of 1000: a (600) at 0 and b (300) at 600 fill chunk 0 to 900. c (200) would
    // reach 1100, so it opens chunk 1. d (5000) exceeds any chunk and gets chunk 2 alone. e goes
    // on to chunk 3, not back into chunk 1's space.
    const std::string base = Pack(dir, "pak",
                                  {{"a.bin", Pattern(600, 1)},
                                   {"b.bin", Pattern(300, 2)},
                                   {"c.bin", Pattern(200, 3)},
                                   {"d.bin", Pattern(5000, 4)},
                                   {"e.bin", Pattern(10, 5)}},
                                  options);
    CPackedStore store(base.c_str(), nullptr);
    struct Expect
    {
        const char* pszPath;
        int32_t nArchiveIndex;
        uint32_t nOffset;
    } expects[] = {{"a.bin", 0, 0}, {"b.bin", 0, 600}, {"c.bin", 1, 0}, {"d.bin", 2, 0}, {"e.bin", 3, 0}};
    for (const Expect& e : expects)
    {
        const CPackedFileHandle h = store.OpenFile(e.pszPath);
        EXPECT_EQ(h.nArchiveIndex, e.nArchiveIndex) << e.pszPath;
        EXPECT_EQ(h.nOffset, e.nOffset) << e.pszPath;
    }
    // A file bigger than the chunk size makes a chunk file of exactly its size.
    EXPECT_EQ(std::filesystem::file_size(base + "_002.qar"), 5000u);
    // Four data chunks, 000 to 003, and no fifth.
    EXPECT_FALSE(std::filesystem::exists(base + "_004.qar"));
}

TEST(QarPacker, TinyVersionOneFileIsPaddedSoItIsNotReadAsHeaderless)
{
    TempDir dir;
    QarPackOptions options;
    options.eForm = EQarHeaderForm::Version1;
    options.nPreloadBytes = 1;
    const std::string base = Pack(dir, "p", {{"a", "z"}}, options);
    // A directory file holding a single one-byte file must still be at least 28 bytes, and it must
    // still read back.
    EXPECT_GE(std::filesystem::file_size(base + "_dir.qar"), 28u);
    CPackedStore store(base.c_str(), nullptr);
    EXPECT_EQ(ReadAll(store, "a"), "z");
}

TEST(QarPacker, RefusesLayoutsTheReaderCannotServe)
{
    struct Case
    {
        const char* pszName;
        QarPackOptions options;
        int nFiles;
    } cases[] = {
        {"in-directory data without a header", {200 << 20, 0, 10, EQarHeaderForm::Headerless}, 1},
        {"more than 512 chunk files", {1, 0, -1, EQarHeaderForm::Version2}, 513},
        {"chunk 511 beside in-directory data", {1, 0, 0, EQarHeaderForm::Version2}, 512},
        {"chunk size 0", {0, 0, -1, EQarHeaderForm::Version2}, 1},
    };
    // Each file has 2 bytes against a chunk size of 1, so each needs its own chunk: 513 files
    // would need 513 chunk files. AddFile accepts them all, and only Write refuses, with a
    // message.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TempDir dir;
        CQarPacker packer(c.options);
        std::string error;
        for (int i = 0; i < c.nFiles; ++i)
            ASSERT_TRUE(packer.AddFile("f" + std::to_string(i) + ".bin", "xy", &error));
        EXPECT_FALSE(packer.Write(dir.Path("p"), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(QarPacker, LargeFilesStartOnA4096ByteBoundary)
{
    TempDir dir;
    const std::string big = Pattern(70000, 2);
    // All three files land in chunk 0. a takes 0..100, b is large and skips to the next 4096
    // boundary, and c follows b directly at 74096.
    const std::string base = Pack(dir, "pak", {{"a.bin", Pattern(100, 1)}, {"b.bin", big}, {"c.bin", "tail"}});
    CPackedStore store(base.c_str(), nullptr);
    EXPECT_EQ(store.OpenFile("b.bin").nOffset, 4096u);
    EXPECT_EQ(store.OpenFile("c.bin").nOffset, 4096u + 70000u); // small files are not aligned
    EXPECT_TRUE(ReadAll(store, "b.bin") == big);
    EXPECT_EQ(ReadAll(store, "c.bin"), "tail");
    // 4096 + 70000 + 4 = 74100 bytes: the gap before b is padding, and nothing follows c.
    EXPECT_EQ(std::filesystem::file_size(base + "_000.qar"), 4096u + 70000u + 4u);
}

namespace
{
// Packs the files with the data order given (none: tree order); the problems
// the order list raised go to *pProblems.
std::string PackInOrder(const TempDir& dir, const std::string& name, const FileList& files,
                        const std::vector<std::string>& order, const QarPackOptions& options,
                        std::vector<std::string>* pProblems = nullptr)
{
    CQarPacker packer(options);
    std::string error;
    // EXPECT, not ASSERT, since gtest's ASSERT needs a void function; a failure is recorded and
    // the base path is still returned.
    for (const auto& f : files)
        EXPECT_TRUE(packer.AddFile(f.first, f.second, &error)) << error;
    // An empty order skips SetDataOrder, which gives the tree-order layout to compare against.
    if (!order.empty())
        packer.SetDataOrder(order, pProblems);
    const std::string base = dir.Path(name);
    EXPECT_TRUE(packer.Write(base, &error)) << error;
    return base;
}

// (archive index, offset) of each path's first part.
std::vector<std::pair<int32_t, uint32_t>> Placement(CPackedStore& store, const std::vector<std::string>& paths)
{
    std::vector<std::pair<int32_t, uint32_t>> placement;
    for (const std::string& path : paths)
    {
        const CPackedFileHandle h = store.OpenFile(path.c_str());
        placement.emplace_back(h.nArchiveIndex, h.nOffset);
    }
    return placement;
}
} // namespace

TEST(QarPacker, DataOrderPlacesTheListedFilesFirstAndReadsBackIdentical)
{
    FileList files;
    // Sizes are 50 + 37i bytes, except f7 at 70000, which outgrows the 4000-byte chunks. Odd i
    // gets .a, and i % 3 picks dir0 to dir2.
    for (int i = 0; i < 40; ++i)
        files.push_back({"dir" + std::to_string(i % 3) + "/f" + std::to_string(i) + (i % 2 ? ".a" : ".b"),
                         Pattern(static_cast<size_t>(i == 7 ? 70000 : 50 + i * 37), static_cast<uint32_t>(i))});
    QarPackOptions options;
    options.nChunkSize = 4000; // the order runs across chunk files
    options.nPreloadBytes = 5;
    // Only f0, at 50 bytes, is under 60.
    options.nInDirectoryMaxSize = 60; // the smallest files stay in the directory file
    // A level's files in the order it opens them, named as a game names them.
    const std::vector<std::string> order = {"DIR1/F31.a", "dir0\\f30.b", "dir2/f2.b", "dir1/f7.a", "dir0/f9.a"};
    TempDir dir;
    const std::string plain = PackInOrder(dir, "plain", files, {}, options);
    std::vector<std::string> problems;
    const std::string ordered = PackInOrder(dir, "ordered", files, order, options, &problems);
    // Every listed name resolves despite case and backslashes, so no problem is reported.
    EXPECT_TRUE(problems.empty());

    CPackedStore a(plain.c_str(), nullptr), b(ordered.c_str(), nullptr);
    std::vector<std::string> pathsA, pathsB;
    a.GetFileList(pathsA, false);
    b.GetFileList(pathsB, false);
    EXPECT_EQ(pathsB, pathsA); // the tree keeps tree order
    for (const auto& f : files)
    {
        EXPECT_EQ(ReadAll(b, f.first.c_str()), f.second) << f.first;
        // Both packs record the same checksum for each file.
        EXPECT_EQ(b.OpenFile(f.first.c_str()).GetChecksum(), a.OpenFile(f.first.c_str()).GetChecksum());
    }
    // The listed files' data comes first, in the list's order, and the rest
    // keeps the order of the tree.
    const auto listed = Placement(b, order);
    // The first listed file starts chunk 0, and the listed placements rise in list order across
    // chunk files.
    EXPECT_EQ(listed.front(), std::make_pair(0, 0u));
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    std::vector<std::string> rest;
    for (const std::string& path : pathsA)
    {
        const CPackedFileHandle h = b.OpenFile(path.c_str());
        // Listed names differ in case and separators from the tree's paths, so a file counts as
        // listed when a listed name opens to the same entry.
        const bool bListed = std::find_if(order.begin(), order.end(), [&](const std::string& o) {
                                 return b.OpenFile(o.c_str()).pEntry == h.pEntry;
                             }) != order.end();
        // Files kept in the directory file have no place in the chunk order.
        if (!bListed && h.nArchiveIndex != QAR_DIRECTORY_ARCHIVE_INDEX)
            rest.push_back(path);
    }
    const auto others = Placement(b, rest);
    EXPECT_TRUE(std::is_sorted(others.begin(), others.end()));
    // Every listed file lies before every unlisted one.
    EXPECT_LT(listed.back(), others.front());
}

TEST(QarPacker, DataOrderSkipsAndReportsMissingAndRepeatedPaths)
{
    const FileList files = {{"a/x.txt", "xx"}, {"a/y.txt", "yyy"}, {"b.bin", "bbbb"}};
    // The list holds a good name, a missing one, a repeat in other case, an empty line and a
    // dot-dot path.
    const std::vector<std::string> order = {"a/y.txt", "missing.txt", "A/Y.TXT", "", "b.bin", "a/../b.bin"};
    TempDir dir;
    std::vector<std::string> problems;
    const std::string base = PackInOrder(dir, "pak", files, order, QarPackOptions(), &problems);
    const std::vector<std::string> expected = {
        "order list line 2: \"missing.txt\" is not among the files packed; skipped",
        "order list line 3: \"A/Y.TXT\" was named before; skipped",
        "order list line 4: \"\" is not among the files packed; skipped",
        "order list line 6: \"a/../b.bin\" is not among the files packed; skipped",
    };
    EXPECT_EQ(problems, expected);
    CPackedStore store(base.c_str(), nullptr);
    for (const auto& f : files)
        EXPECT_EQ(ReadAll(store, f.first.c_str()), f.second);
    // All data sits in chunk 0, each offset advancing by a file's full size: y (3 bytes) at 0,
    // b.bin (4) at 3, and the unlisted x.txt last at 7.
    EXPECT_EQ(Placement(store, {"a/y.txt", "b.bin", "a/x.txt"}),
              (std::vector<std::pair<int32_t, uint32_t>>{{0, 0}, {0, 3}, {0, 7}}));
}
