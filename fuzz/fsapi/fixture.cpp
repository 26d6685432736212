/*
 * Builds, once per process, a private temporary folder with packed archives (whole, deliberately
 * damaged, and unmountable ones), loose disk files, and the path, mode, directory and pattern
 * tables that fuzz scripts draw from. The constructor runs the steps in a fixed order: it clears
 * folders left by ended runs, makes the folder, packs and describes the archives, then builds the
 * path tables from what the archives hold, then fills the work folder. Describe records each
 * archive file's expected bytes by reading data files directly, not through the store's read path.
 * ResetWorkFolder restores the loose files between scripts.
 */
#include "fuzz/fsapi/fixture.h"

#include "qarlib/packedstore.h"
#include "qarlib/qarformat.h"
#include "qarlib/qarpacker.h"
#include "tests/common/test_pattern.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fsfuzz
{
namespace
{
namespace stdfs = std::filesystem;

[[noreturn]] void SetupFailed(const std::string& what)
{
    // Setup errors abort instead of returning, so a fuzz run never starts from a half-built
    // fixture.
    fprintf(stderr, "fsapi fuzz setup: %s\n", what.c_str());
    abort();
}

using FileList = std::vector<std::pair<std::string, std::string>>; // archive path, content

// Every fixture archive is packed here: the one place that knows the
// packer's interface.
void PackArchive(const std::string& base, const FileList& files, const QarPackOptions& options)
{
    // One packer per archive; the first file it refuses, or a failed write, aborts setup.
    CQarPacker packer(options);
    std::string error;
    for (const auto& file : files)
        if (!packer.AddFile(file.first, file.second, &error))
            SetupFailed(error);
    if (!packer.Write(base, &error))
        SetupFailed(error);
}

// Text with CR LF pairs, lone CRs and LFs, and CRs that end a line piece.
std::string Text(size_t n, uint32_t nSeed)
{
    // The 13 characters before the terminator are indexed by each pattern byte modulo 13; for
    // example, byte 200 gives 200 % 13 = 5, which is 'x'.
    static const char kAlphabet[] = "ab\r\n\rxy\n z\r\r\n";
    std::string s = testcommon::Pattern(n, nSeed);
    for (char& c : s)
        c = kAlphabet[static_cast<unsigned char>(c) % (sizeof(kAlphabet) - 1)];
    return s;
}

std::string EveryByte()
{
    // Byte i holds the value i, so all 256 byte values appear exactly once, in order.
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<char>(i);
    return s;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    // Parent folders are made first, so a target such as "upper/case.txt" can be written into a
    // fresh work folder.
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        SetupFailed("cannot write " + path);
}

void CopyArchiveFiles(const std::string& fromBase, const std::string& toBase)
{
    const stdfs::path from(fromBase);
    // Chunk files are named base + "_" + suffix; for example, from "small" the file
    // "small_dir.qar" is copied to "byname" + "_dir.qar", because the substr keeps the underscore.
    const std::string prefix = from.filename().string() + "_";
    for (const auto& entry : stdfs::directory_iterator(from.parent_path()))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            stdfs::copy_file(entry.path(), toBase + name.substr(prefix.size() - 1),
                             stdfs::copy_options::overwrite_existing);
    }
}

// The tree of a version-2 directory file and where each file's first part
// lies in it.
struct EntryPatcher final : IQarTreeVisitor
{
    std::map<std::string, int32_t> partPositions; // archive path -> tree position of its first part
    const char* pTree = nullptr;

    void OnFile(const char* pszExtension, const char* pszDirectory, const char* pszName,
                const QarEntry& entry) override
    {
        // A directory or extension beginning with a space stands for none, so the path gets no
        // "dir/" prefix or ".ext" suffix.
        std::string path = pszDirectory[0] == ' ' ? "" : std::string(pszDirectory) + "/";
        path += pszName;
        if (pszExtension[0] != ' ')
            path += std::string(".") + pszExtension;
        // Stores the position relative to the tree start, just past the entry's fixed-size part,
        // where its first part's fields begin.
        partPositions[path] =
            static_cast<int32_t>(reinterpret_cast<const char*>(entry.pRecord) - pTree) + QAR_ENTRY_FIXED_SIZE;
    }
};

// Rewrites first parts of a version-2 directory file: for each path, a new
// archive index, offset or length (negative: left as it is).
struct PartLie
{
    const char* pszPath;
    int32_t nArchiveIndex;
    int64_t nOffset;
    int64_t nLengthAdded;
};
// In each first part, the archive index is the 2 bytes at +0, the offset the 4 bytes at +2, and
// the length the 4 bytes at +6.
void TellLies(const std::string& base, const std::vector<PartLie>& lies)
{
    const std::string dirFile = base + "_dir.qar";
    std::string bytes = ReadWholeFile(dirFile);
    // The tree size is read from byte 8 of the header; the walk below needs it to know where the
    // tree ends.
    const int32_t nTreeSize = static_cast<int32_t>(QarReadU32(reinterpret_cast<const unsigned char*>(&bytes[8])));
    EntryPatcher patcher;
    // OnFile subtracts pTree from each record's address, so pTree must be set before the walk.
    patcher.pTree = bytes.data() + QAR_HEADER_SIZE_V2;
    QarWalkTree(patcher.pTree, nTreeSize, patcher);
    for (const PartLie& lie : lies)
    {
        auto it = patcher.partPositions.find(lie.pszPath);
        if (it == patcher.partPositions.end())
            SetupFailed(std::string("no entry to patch for ") + lie.pszPath);
        // partPositions are relative to the tree, so the header size is added to reach the byte in
        // the whole file.
        auto* pPart = reinterpret_cast<unsigned char*>(&bytes[QAR_HEADER_SIZE_V2 + it->second]);
        if (lie.nArchiveIndex >= 0)
            QarWriteU16(pPart, static_cast<uint16_t>(lie.nArchiveIndex));
        if (lie.nOffset >= 0)
            QarWriteU32(pPart + 2, static_cast<uint32_t>(lie.nOffset));
        // The length is always rewritten, but adding 0 leaves it unchanged.
        QarWriteU32(pPart + 6, static_cast<uint32_t>(QarReadU32(pPart + 6) + lie.nLengthAdded));
    }
    WriteWhole(dirFile, bytes);
}

void Truncate(const std::string& path, double fraction, int64_t nKeepAtLeast = 0)
{
    std::string bytes = ReadWholeFile(path);
    // The cut point is size × fraction, raised to nKeepAtLeast and capped at the size; a 1000-byte
    // file at 0.5 keeps 500 bytes, and at fraction 0.0 the result is exactly min(nKeepAtLeast,
    // size).
    size_t n = static_cast<size_t>(static_cast<double>(bytes.size()) * fraction);
    if (static_cast<int64_t>(n) < nKeepAtLeast)
        n = static_cast<size_t>(nKeepAtLeast);
    bytes.resize(std::min(n, bytes.size()));
    WriteWhole(path, bytes);
}

// What a store over the archive delivers, read independently of the store's
// read path: the preload bytes, then whatever its data file holds at the
// entry's offset.
FixtureArchive Describe(const std::string& name, const std::string& absoluteBase, const std::string& workFolder)
{
    FixtureArchive archive;
    archive.name = name;
    archive.absoluteBase = absoluteBase;
    archive.relativeBase = stdfs::relative(absoluteBase, workFolder).string();
    char szDirFile[CPackedStore::PATH_SIZE];
    // Opening the store decides mountability; the missing and empty archives come back empty.
    CPackedStore store(absoluteBase.c_str(), szDirFile);
    archive.bMountable = !store.IsEmpty();
    store.GetFileList(archive.sortedPaths, true);
    for (const std::string& path : archive.sortedPaths)
    {
        const CPackedFileHandle h = store.OpenFile(path.c_str());
        if (!h.IsValid())
            SetupFailed(name + ": listed but not found: " + path);
        ArchivedFile file;
        file.nSize = h.nSize;
        // available starts with the preload bytes the entry carries, and the data-file bytes are
        // appended after them.
        if (h.nPreloadCount)
            file.available.assign(reinterpret_cast<const char*>(h.pPreload), h.nPreloadCount);
        // Only the part after the preload lies in a data file; when the preload covers the whole
        // size, nLength is at most 0 and no file is opened.
        const int64_t nLength = static_cast<int64_t>(h.nSize) - h.nPreloadCount;
        char szData[CPackedStore::PATH_SIZE];
        store.GetDataFileName(szData, sizeof(szData), h.nArchiveIndex);
        // Parts stored in the directory file itself have offsets counted from its data start, so
        // that start is added to get a file position.
        const int64_t nOffset =
            static_cast<int64_t>(h.nOffset) + (h.nArchiveIndex == QAR_DIRECTORY_ARCHIVE_INDEX ? store.GetDataStart() : 0);
        if (FILE* f = nLength > 0 ? fopen(szData, "rb") : nullptr)
        {
            // Reads are capped at 16 MiB, which keeps lying lengths (such as liar's added 3000000)
            // from forcing huge buffers.
            std::string data(static_cast<size_t>(std::min<int64_t>(nLength, 16 << 20)), '\0');
            size_t nGot = 0;
            // A failed seek leaves nGot at 0, and a data file cut short or a lying offset yields
            // fewer bytes; available then ends early, as ArchivedFile describes.
            if (fseeko(f, nOffset, SEEK_SET) == 0)
                nGot = fread(&data[0], 1, data.size(), f);
            file.available.append(data, 0, nGot);
            fclose(f);
        }
        archive.files.emplace(path, std::move(file));
    }
    return archive;
}

// Folders of fuzzer processes that have ended: a run that ends by a finding
// or by libFuzzer's own exit leaves its folder behind.
void RemoveFoldersOfEndedRuns(const std::string& parent)
{
    std::error_code ec;
    // The error_code overloads make an unreadable parent a silent no-op instead of an exception.
    for (const auto& entry : stdfs::directory_iterator(parent, ec))
    {
        const std::string name = entry.path().filename().string();
        int nPid = 0;
        // A folder is removed only when its name yields a pid and kill(pid, 0) reports no such
        // process (ESRCH); a live process, or one this user cannot signal, keeps its folder.
        if (sscanf(name.c_str(), "wexla_fsapi_fuzz_%d_", &nPid) == 1 && nPid > 0 && kill(nPid, 0) != 0 &&
            errno == ESRCH)
            stdfs::remove_all(entry.path(), ec);
    }
}
} // namespace

std::string ReadWholeFile(const std::string& path)
{
    // If the file cannot be opened, inserting its null buffer writes nothing, so the result is "".
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Fixture& Fixture::Get()
{
    // Built on first use and destroyed at process exit, which removes the private folder.
    static Fixture s_fixture;
    return s_fixture;
}

Fixture::Fixture()
{
    const char* pszTemp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp".
    const std::string parent = pszTemp && *pszTemp ? pszTemp : "/tmp";
    RemoveFoldersOfEndedRuns(parent);
    // The pid in the name is what RemoveFoldersOfEndedRuns of a later process parses to tell
    // whether this run has ended.
    std::string pattern = parent + "/wexla_fsapi_fuzz_" + std::to_string(getpid()) + "_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder actually made.
    if (!mkdtemp(&pattern[0]))
        SetupFailed("cannot make a private folder from " + pattern);
    // The canonical form resolves links, so the working-directory spellings built from m_work
    // match what the file system reports.
    m_root = stdfs::canonical(pattern).string();
    m_archiveFolder = m_root + "/archives";
    m_work = m_root + "/work";
    stdfs::create_directories(m_archiveFolder);
    stdfs::create_directories(m_work);
    // BuildPathTables decides each key from m_archives, so the archives must be described first.
    BuildArchives();
    BuildPathTables();
    ResetWorkFolder();
}

Fixture::~Fixture()
{
    std::error_code ec;
    // The non-throwing overload keeps the destructor from throwing at exit.
    stdfs::remove_all(m_root, ec);
}

void Fixture::BuildArchives()
{
    const std::string dir = m_archiveFolder + "/";
    // Whole archives in the three header forms; some paths are in several
    // with different bytes, so the mount order decides.
    const FileList kFull = {
        {"maps/a.bsp", testcommon::Pattern(3000, 1)},
        {"maps/b.bsp", testcommon::Pattern(10, 2)},
        {"maps/sub/c.txt", Text(500, 3)},
        {"maps/sub/deeper/d.txt", Text(40, 4)},
        {"materials/brick.vmt", Text(300, 5)},
        {"materials/wall.vmt", Text(64, 6)},
        {"readme", Text(20, 7)},
        {"top.txt", Text(100, 8)},
        {"empty.txt", ""},
        {"bytes/all.bin", EveryByte()},
        {"big/large.bin", testcommon::Pattern(1200 * 1024, 9)}, // crosses a 1 MiB cache block
        {"a/b.txt", Text(33, 10)},
        {"a/b/c.txt", Text(70, 11)},
        {"a/c.txt", Text(5, 12)},
    };
    QarPackOptions full;
    full.nPreloadBytes = 8;
    full.nChunkSize = 256 * 1024;
    full.nInDirectoryMaxSize = 64;
    // Packed with the format's default header form; "other" and "small" set the headerless and
    // version-1 forms.
    PackArchive(dir + "full", kFull, full);

    QarPackOptions headerless;
    headerless.eForm = EQarHeaderForm::Headerless;
    headerless.nChunkSize = 64 * 1024;
    PackArchive(dir + "other", {{"maps/a.bsp", testcommon::Pattern(5000, 21)},
                                {"maps/sub/c.txt", Text(70000, 22)},
                                {"top.txt", Text(7, 23)},
                                {"extra/b_only.txt", Text(90, 24)},
                                {"maps/extra/e.bsp", testcommon::Pattern(600, 25)}},
                headerless);

    QarPackOptions inDirectory;
    inDirectory.eForm = EQarHeaderForm::Version1;
    inDirectory.nPreloadBytes = 4;
    inDirectory.nInDirectoryMaxSize = 1 << 20;
    const FileList kSmall = {{"maps/b.bsp", testcommon::Pattern(30, 31)},
                             {"materials/brick.vmt", Text(250, 32)},
                             {"c_only/x.dat", testcommon::Pattern(2000, 33)},
                             {"readme", Text(3, 34)}};
    PackArchive(dir + "small", kSmall, inDirectory);

    // Damaged copies: chunk files cut short or missing, entries whose parts
    // lie, in-directory data cut short, a tree that ends early.
    PackArchive(dir + "cut", kFull, full);
    // Halves the first chunk file and deletes the third, so reads of files stored there come up
    // short or find nothing.
    Truncate(dir + "cut_000.qar", 0.5);
    stdfs::remove(dir + "cut_002.qar");

    PackArchive(dir + "liar", kFull, full);
    // Each lie is {path, archive index, offset, added length}, with -1 meaning unchanged; Describe
    // reads after patching, so expected bytes follow the lies.
    TellLies(dir + "liar", {{"maps/a.bsp", -1, -1, 100000},
                            {"maps/b.bsp", -1, 0x7FFFFF00, 0},
                            {"materials/brick.vmt", 300, -1, 0},
                            {"top.txt", -1, -1, 3000000},
                            {"maps/sub/c.txt", 3, -1, 0}});

    PackArchive(dir + "indir_cut", kSmall, inDirectory);
    {
        const std::string dirFile = dir + "indir_cut_dir.qar";
        // The tree size from byte 8; the cut keeps the header, the whole tree and 1000 bytes after
        // it, so only in-directory data is lost.
        const int64_t nTree = QarReadU32(reinterpret_cast<const unsigned char*>(ReadWholeFile(dirFile).data() + 8));
        Truncate(dirFile, 0.0, QAR_HEADER_SIZE_V1 + nTree + 1000);
    }

    PackArchive(dir + "tree_cut", kFull, full);
    {
        const std::string dirFile = dir + "tree_cut_dir.qar";
        const int64_t nTree = QarReadU32(reinterpret_cast<const unsigned char*>(ReadWholeFile(dirFile).data() + 8));
        // Keeps the header and three fifths of the tree; a 500-byte tree keeps 300 bytes of it.
        Truncate(dirFile, 0.0, QAR_HEADER_SIZE_V2 + nTree * 3 / 5);
    }

    // Mounted by its directory file's own name; its chunk files are then
    // looked for under that name, and only the directory file's data is found.
    CopyArchiveFiles(dir + "small", dir + "byname");
    // A zero-byte directory file; "missing" has no files at all. Both must be discarded by the
    // mount.
    WriteWhole(dir + "empty_dir.qar", "");

    const std::pair<const char*, std::string> kArchives[] = {
        {"full", dir + "full"},           {"other", dir + "other"},       {"small", dir + "small"},
        {"cut", dir + "cut"},             {"liar", dir + "liar"},         {"indir_cut", dir + "indir_cut"},
        {"tree_cut", dir + "tree_cut"},   {"byname", dir + "byname_dir.qar"}, {"missing", dir + "missing"},
        {"empty", dir + "empty"},
    };
    for (const auto& a : kArchives)
        m_archives.push_back(Describe(a.first, a.second, m_work));
    for (const FixtureArchive& archive : m_archives)
    {
        // Every other archive must mount, or setup aborts, so a packing or damage step that breaks
        // an archive completely is caught here.
        const bool bExpected = archive.name != "missing" && archive.name != "empty";
        if (archive.bMountable != bExpected)
            SetupFailed(archive.name + ": unexpectedly " + (archive.bMountable ? "mountable" : "empty"));
    }
}

void Fixture::BuildPathTables()
{
    // Keys: archive paths (some also on disk), disk-only paths, and paths
    // nothing holds.
    const std::vector<std::string> keys = {
        "maps/a.bsp",      "maps/b.bsp",     "maps/sub/c.txt",      "maps/sub/deeper/d.txt", "materials/brick.vmt",
        "materials/wall.vmt", "readme",       "top.txt",             "empty.txt",             "bytes/all.bin",
        "big/large.bin",   "a/b.txt",        "a/b/c.txt",           "a/c.txt",               "extra/b_only.txt",
        "maps/extra/e.bsp", "c_only/x.dat",  "loose/one.txt",       "loose/two.bin",         "maps/disk_only.txt",
        "maps/a.bspx",     "nothere.txt",    "maps/a",              "loose",                 "upper/case.txt",
    };
    std::string cwd = m_work;
    std::string cwdUpper = cwd;
    for (char& c : cwdUpper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto backslashed = [](std::string s) {
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    };
    auto upper = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return s;
    };
    auto withSlashInserted = [](const std::string& s, const char* pszInsert) {
        const size_t n = s.find('/');
        return n == std::string::npos ? s : s.substr(0, n) + pszInsert + s.substr(n + 1);
    };
    for (const std::string& key : keys)
    {
        // The key an archive lookup of it would use: only paths some archive holds.
        bool bArchived = false;
        for (const FixtureArchive& archive : m_archives)
            bArchived = bArchived || archive.files.count(key) != 0;
        // k stays "" for keys no archive holds, so lookups of disk-only or absent paths expect no
        // archive hit.
        const std::string k = bArchived ? key : "";
        struct Spelling
        {
            std::string text;
            bool bSameKey;         // normalises to the key; else to "\\" + key, which no lookup finds
            bool bLocalCopyTarget; // false: a copy would be made outside the private folder
            bool bAbsolute;
        };
        // Each of the 25 keys gets these 12 spellings; withSlashInserted replaces the first '/',
        // so "maps/a.bsp" becomes "maps/zz/../a.bsp", while keys without '/' such as "readme" are
        // left unchanged.
        const Spelling spellings[] = {
            {key, true, true, false},
            {upper(key), true, true, false},
            {backslashed(key), true, true, false},
            {"./" + key, true, true, false},
            {".\\" + backslashed(key), true, true, false},
            {withSlashInserted(key, "/zz/../"), true, true, false},
            {withSlashInserted(key, "//"), true, true, false},
            {withSlashInserted(key, "/./"), true, true, false},
            // ".." of a first segment leaves the separator before it.
            {"zz/../" + key, false, true, false},
            {cwd + "/" + key, true, true, true},
            {cwdUpper + "/" + key, true, false, true},
            {backslashed(cwd + "/" + key), true, true, true},
        };
        for (const Spelling& spelling : spellings)
            m_paths.push_back({spelling.text, spelling.bSameKey ? k : "", spelling.bSameKey ? key : "/" + key, false,
                               spelling.bLocalCopyTarget, spelling.bAbsolute});
    }
    // Write targets: loose files are never written, so that reads of them
    // can be compared.
    for (const char* pszOut : {"out/w1.txt", "out/w2.bin", "out/none/x.txt", "OUT/w1.txt", "out"})
        m_paths.push_back({pszOut, "", pszOut, true, false});
    // The empty path as one more input.
    m_paths.push_back({"", "", "", false, false});

    // Directory questions: the archive search's prefix test and its limits.
    for (const char* pszDirectory : {"maps", "maps/sub", "MAPS\\SUB", "ma", "materials/", "", "a/b", "big",
                                     "nothing", "maps/sub/deeper", "loose", "loose/", "c_only"})
    {
        // Only backslashes are turned into '/'; letter case and trailing separators stay as given.
        std::string canonical = pszDirectory;
        for (char& c : canonical)
            if (c == '\\')
                c = '/';
        m_directories.push_back({pszDirectory, "", canonical, false, false});
    }

    // Read, write and append modes with and without 'b', 't' and '+', in mixed case, plus "", "x"
    // and "rw".
    m_modes = {"rb", "r", "rt", "RT", "Rt", "r+", "rb+", "rtb", "", "x", "rw",
               "w", "wb", "a", "ab", "W", "A", "w+", "a+"};

    m_patterns = {
        {"*", "", "", "", false},
        {"maps/*", "maps/", "", "", false},
        {"maps\\*.bsp", "maps/", "", "bsp", false},
        {"MAPS/*.B*", "maps/", "", "b", true},
        {"maps/sub/*", "maps/sub/", "", "", false},
        {"maps/a*", "maps/", "a", "", false},
        {"materials/*.*", "materials/", "", "", true},
        {"loose/*", "loose/", "", "", false},
        {"./maps/*.t*", "maps/", "", "t", true},
        {"nothing/*", "nothing/", "", "", false},
        {"*.txt", "", "", "txt", false},
        {"a/*", "a/", "", "", false},
        {"a/zz/../b/*", "a/b/", "", "", false},
        {"zz/../a/b/*", "/a/b/", "", "", false}, // the ".." leaves a leading separator
        {"maps/sub/deeper/*.txt", "maps/sub/deeper/", "", "txt", false},
        {cwd + "/maps/*", "maps/", "", "", false, true},
    };
}

void Fixture::ResetWorkFolder()
{
    std::error_code ec;
    // Errors are ignored so that a missing work folder is not a failure; everything below is then
    // recreated from nothing.
    stdfs::remove_all(m_work, ec);
    // out/ starts empty for write targets, and loose/sub exists as an empty directory.
    stdfs::create_directories(m_work + "/out");
    stdfs::create_directories(m_work + "/loose/sub");
    WriteWhole(m_work + "/loose/one.txt", Text(120, 41));
    WriteWhole(m_work + "/loose/two.bin", testcommon::Pattern(5000, 42));
    // maps/a.bsp and top.txt also exist in archives but with different bytes here, so a read shows
    // whether the disk or an archive served it.
    WriteWhole(m_work + "/maps/a.bsp", "the disk's own copy of maps/a.bsp");
    WriteWhole(m_work + "/maps/disk_only.txt", Text(77, 43));
    WriteWhole(m_work + "/top.txt", "disk top");
    WriteWhole(m_work + "/upper/case.txt", "upper");
}
} // namespace fsfuzz
