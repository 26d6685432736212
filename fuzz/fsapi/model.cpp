/*
 * Checks the Wexla file API against a model: each decoded Command is run both through the real
 * call and through a prediction built from the fixture's archives and from C library "mirror"
 * streams opened on the same disk files. Any disagreement prints the model's recent history and
 * aborts. World holds what all thread models share: the mount order, the slot orders used to
 * predict handle values in exact mode, and mutex-guarded registries of open file and search
 * handles. FsModel holds one thread's open archive handles, plain handles and searches. Run checks
 * every open handle's position after each command. RunMountCommand changes the mounts for every
 * model at once, and ScriptSession brackets a script with a fresh work folder and a reset file
 * system.
 */
#include "fuzz/fsapi/model.h"

#include "wrapper/wexla2wrapper_find.h"
#include "wrapper/wexla2wrapper_stdio.h"
#include "wrapper/wexla_frame.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fsfuzz
{
namespace
{
// Bit carried by every handle that names an archived file; Resolve strips it and kTextFlag to get
// the slot used as the key of m_archive.
constexpr uint32_t kArchiveFlag = 0x40000000u;
// Set on archive handles opened in text mode ("r" or "rt" in any case); Read then collapses CR LF
// pairs in what it expects.
constexpr uint32_t kTextFlag = 0x20000000u;
// Access, modify and create time that every archive entry must report, checked by
// CheckSearchResults and by Stat.
constexpr int32_t kArchiveEntryTime = 178243200;
constexpr size_t kMostOpenFiles = 40; // keeps the script's descriptors bounded
constexpr size_t kBufferSize = 4u << 20; // more than any fixture file delivers
constexpr size_t kGuard = 64;            // sentinel bytes checked after what a read wrote
// Filled into buffers and entry records before a call, so that any byte the call writes where it
// should not shows up as a changed value.
constexpr unsigned char kSentinel = 0xA5;

// Handle values that never name an open file in any script: slots far beyond
// what a script opens, bit 31 set, plain slot 0.
const uint32_t kNeverValid[] = {0u,          0x3FFFFFFFu, 0x5FFFFFFFu, 0x7FFFFFFFu, 0x80000001u,
                                0xC0000000u, 0xE0000005u, 0xFFFFFFFFu, 0x20000001u, 0x40010000u};
// Element sizes for Read, chosen through Pick; 65536 and 0x10000 are equal, so that size comes up
// twice as often, and size 0 asks for nothing.
const uint32_t kReadSizes[] = {0, 1, 2, 3, 4, 7, 16, 64, 1000, 4096, 65536, 70000, 0x10000};
// Element counts for Read; 0xFFFFFFFF with any size above 0 makes the byte product exceed 32 bits,
// which Read computes in 64 bits before capping it.
const uint32_t kReadCounts[] = {0, 1, 2, 3, 5, 17, 100, 4096, 65536, 0x10000, 0xFFFFFFFFu};
// Seek offsets near zero, near 1 MiB and at both int32 limits, so the model's Clamp sees targets
// below 0 and beyond the file size.
const int32_t kOffsets[] = {0,    1,     -1,      2,         -2,        5,          -5,       100,
                            -100, 3000,  4096,    1 << 20,   (1 << 20) + 5, INT32_MAX, INT32_MIN, -(1 << 20)};
// Seek origins: 0 and 1 map to start and current position, and the model treats 2, 7 and -3 alike
// as the end, both in the archive model and in the mirror's fseek.
const int kOrigins[] = {0, 1, 2, 7, -3};
// Search filters for WexlaFindFirst; with filter 0 FindFirst expects no archive entries at all.
const uint32_t kFilters[] = {0, 1, 2, 0xFFFFFFFFu};

// Counts assertion reports that name the archive-handle flag check; it is atomic because every
// thread's spew passes through CountingSpew.
std::atomic<int> g_nWriteSideAssertions{0};

// Returns the entry at nChoice modulo the table length, so any fuzz value selects a valid entry;
// e.g. nChoice 20 in kOrigins (5 entries) gives index 0.
template <typename T, size_t N>
const T& Pick(const T (&table)[N], uint32_t nChoice)
{
    return table[nChoice % N];
}

// Renders a string for failure messages: backslash and quote get a backslash, and bytes below 0x20
// or from 0x7F up become \xNN, so a newline prints as \x0a.
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char ch : s)
    {
        if (ch == '\\' || ch == '"')
            out += '\\';
        if (ch < 0x20 || ch >= 0x7F)
        {
            char sz[8];
            snprintf(sz, sizeof(sz), "\\x%02x", ch);
            out += sz;
        }
        else
        {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// printf-style formatting into a 1024-byte buffer; vsnprintf truncates longer results. The
// attribute lets the compiler check arguments against the format.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char sz[1024];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    return sz;
}

// Only the first character decides: "w", "a" and their upper-case forms write, so "r+" counts as
// reading here.
bool IsWriteMode(const std::string& mode)
{
    return !mode.empty() && strchr("wWaA", mode[0]) != nullptr;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only "r" and "rt" (any case) count as text; "rb", "r+" and every write mode give an archive
// handle without kTextFlag.
bool IsTextMode(const std::string& mode)
{
    const std::string lower = Lower(mode);
    return lower == "r" || lower == "rt";
}

// Case-insensitive prefix test; an empty prefix always matches.
bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// Text after the last '/' or '\\'; the whole path when neither appears, "" when the path ends in a
// separator.
std::string LastComponent(const std::string& path)
{
    const size_t n = path.find_last_of("/\\");
    return n == std::string::npos ? path : path.substr(n + 1);
}

// The directory of an archive path with its trailing '/', "" at the top.
std::string DirectoryOf(const std::string& path)
{
    // Only '/' counts here; e.g. "a/b/c.txt" gives "a/b/" and "c.txt" gives "".
    const size_t n = path.rfind('/');
    return n == std::string::npos ? "" : path.substr(0, n + 1);
}

// Turns every backslash into '/' so a path spelt for the wrapper can be handed to stat and joined
// with the work folder on this system.
std::string DiskPath(const std::string& text)
{
    std::string path = text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The length of a stream as the file system measures it, position kept.
int32_t StreamLength(FILE* pStream)
{
    // A stream whose position cannot be told reports -1 as its length.
    const long nPosition = ftell(pStream);
    if (nPosition < 0)
        return -1;
    // Seeking to the end and back to the saved position keeps the mirror where the real handle is,
    // so CheckPositions still agrees afterwards.
    fseek(pStream, 0, SEEK_END);
    const long nSize = ftell(pStream);
    fseek(pStream, nPosition, SEEK_SET);
    return static_cast<int32_t>(nSize);
}

// Drops each CR that is directly followed by LF and keeps lone ones: "a\r\nb\r" becomes "a\nb\r".
std::string CollapseCrLf(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            out += bytes[i];
    return out;
}

// What reading n bytes at position p of an archived file delivers.
std::string Deliver(const ArchivedFile& file, int32_t nPosition, int64_t nAsked)
{
    // A negative position delivers nothing.
    if (nPosition < 0)
        return "";
    // Delivery stops at the recorded size or at the end of the available bytes, whichever comes
    // first: nSize 10, 6 bytes available, position 4, 100 asked gives nLeft 6, end min(10, 6) = 6,
    // so 2 bytes.
    const int64_t nLeft = std::min<int64_t>(nAsked, static_cast<int64_t>(file.nSize) - nPosition);
    if (nLeft <= 0 || nPosition >= static_cast<int64_t>(file.available.size()))
        return "";
    const int64_t nEnd = std::min<int64_t>(nPosition + nLeft, static_cast<int64_t>(file.available.size()));
    return file.available.substr(static_cast<size_t>(nPosition), static_cast<size_t>(nEnd - nPosition));
}

// Keeps a target within 0..nSize: Clamp(-5, 10) is 0, Clamp(12, 10) is 10.
int32_t Clamp(int64_t nTarget, int32_t nSize)
{
    if (nTarget < 0)
        return 0;
    return nTarget > nSize ? nSize : static_cast<int32_t>(nTarget);
}

// One per thread: what a read wrote, and what its mirror stream read.
unsigned char* Buffer()
{
    // The kGuard bytes past kBufferSize let Read check sentinels after a full-size delivery
    // without leaving the vector.
    thread_local std::vector<unsigned char> s_buffer(kBufferSize + kGuard);
    return s_buffer.data();
}

// Where fread on a mirror stream writes; it needs no guard because only the real call's buffer is
// checked for overruns.
unsigned char* MirrorBuffer()
{
    thread_local std::vector<unsigned char> s_buffer(kBufferSize);
    return s_buffer.data();
}

// Counts only assertion texts containing the archive-flag check, and returns SPEW_CONTINUE for
// every report so none halts the run.
SpewRetval_t CountingSpew(SpewType_t eType, const char* pszText)
{
    if (eType == SPEW_ASSERT && strstr(pszText, "!(hFile & QAR_FILE_HANDLE_FLAG)"))
        ++g_nWriteSideAssertions;
    return SPEW_CONTINUE;
}

// True only for a path that stat finds and that is a regular file; directories and failed stat
// calls give false.
bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

// Consumes five values per command: one byte whose top bit gives nThread and whose low seven bits
// modulo OP_COUNT give the operation, then a 16-bit value and three bytes. FuzzedDataProvider
// yields 0 for each value once its input is exhausted.
Command Command::Decode(FuzzedDataProvider& input)
{
    Command c;
    const uint8_t nOp = input.ConsumeIntegral<uint8_t>();
    // E.g. byte 0x85 gives thread 1 and operation 5 modulo OP_COUNT.
    c.nThread = nOp >> 7;
    c.eOp = static_cast<EOp>((nOp & 0x7F) % OP_COUNT);
    c.a = input.ConsumeIntegral<uint16_t>();
    c.b = input.ConsumeIntegral<uint8_t>();
    c.c = input.ConsumeIntegral<uint8_t>();
    c.d = input.ConsumeIntegral<uint8_t>();
    return c;
}

// Reuses the most recently freed slot before any new one, so in exact mode the model predicts the
// handle the file system gives; with freed empty it counts up from nNext.
uint32_t SlotOrder::Take()
{
    if (freed.empty())
        return nNext++;
    const uint32_t nSlot = freed.back();
    freed.pop_back();
    return nSlot;
}

// Forgets every freed slot and restarts counting at nFirst.
void SlotOrder::Reset(uint32_t nFirst)
{
    freed.clear();
    nNext = nFirst;
}

// In exact mode handle values, search handles and slot reuse are predicted exactly, and PickHandle
// and PickSearch may also pick closed handles.
World::World(bool bExactMode) : bExact(bExactMode)
{
    // A fresh stream table reserves slot 0; a fresh archive table starts at 0.
    streamSlots.Reset(1);
    archiveSlots.Reset(0);
    // Routes spew through CountingSpew so write-side assertions on archive handles are counted and
    // let the run continue.
    SpewOutputFunc(CountingSpew);
}

// Returns the first archive in mounts whose file table holds key, or -1 for an empty key or no
// match; mounts keep the newest archive at the front, so a newer archive shadows older ones
// holding the same key.
int World::ArchiveFor(const std::string& key) const
{
    if (key.empty())
        return -1;
    for (int nArchive : mounts)
        if (Fixture::Get().Archives()[nArchive].files.count(key))
            return nArchive;
    return -1;
}

// An absolute path gives the empty key until the world is initialised, which ArchiveFor maps to no
// archive; the static empty string lets a reference be returned.
const std::string& World::KeyOf(const PathVariant& path) const
{
    static const std::string kNone;
    return path.bAbsolute && !bInitialised ? kNone : path.key;
}

// Records a handle as open under the world lock; a value handed out again while still open aborts
// the run.
void World::Issue(std::set<uint32_t>& registry, uint32_t nValue, const char* pszWhat)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!registry.insert(nValue).second)
    {
        fprintf(stderr, "fsapi fuzz: %s handle %08x given out twice while open\n", pszWhat, nValue);
        abort();
    }
}

// Erasing a value that is not registered does nothing.
void World::Withdraw(std::set<uint32_t>& registry, uint32_t nValue)
{
    std::lock_guard<std::mutex> hold(lock);
    registry.erase(nValue);
}

// Tracing is on when FSAPI_FUZZ_TRACE is set, non-empty and does not start with '0': "1" turns it
// on, "0" and "" keep it off.
FsModel::FsModel(World& world, int nThread) : m_world(world), m_nThread(nThread)
{
    const char* pszTrace = getenv("FSAPI_FUZZ_TRACE");
    m_bTrace = pszTrace && *pszTrace && *pszTrace != '0';
}

// Only mirror streams are closed here; the file system's own handles are closed by
// CloseEverything.
FsModel::~FsModel()
{
    for (auto& entry : m_plain)
        if (entry.second.pMirror)
            fclose(entry.second.pMirror);
}

// Keeps the last 48 lines for Fail's report; with tracing on each line is also printed at once.
void FsModel::Note(const std::string& text)
{
    const std::string line = Format("[thread %d] ", m_nThread) + text;
    if (m_bTrace)
        fprintf(stderr, "%s\n", line.c_str());
    m_history.push_back(line);
    if (m_history.size() > 48)
        m_history.erase(m_history.begin());
}

// Prints the history before the disagreement, so the steps leading up to it appear with the crash,
// then aborts.
void FsModel::Fail(const std::string& what) const
{
    fprintf(stderr, "\nfsapi fuzz: the file system and its model disagree\n");
    for (const std::string& line : m_history)
        fprintf(stderr, "  %s\n", line.c_str());
    fprintf(stderr, "  => %s\n\n", what.c_str());
    abort();
}

// Nothing is checked when the command passed no record. Otherwise the kind must equal eKind, both
// detail fields must be 0, and the text must be "WexlaFindFirst failed" for eWexlaErrorFailed and
// empty for every other kind. Run fills the record with 0xCD first, so a call that leaves it
// untouched fails here.
void FsModel::CheckRecord(const char* pszCall, int32_t eKind) const
{
    if (!m_pRecord)
        return;
    const char* pszText = eKind == eWexlaErrorFailed ? "WexlaFindFirst failed" : "";
    if (m_record.eKind != eKind || m_record.eDetailType != 0 || m_record.nDetailCode != 0 ||
        strcmp(m_record.szText, pszText) != 0)
        Fail(Format("%s: error record kind %d detail %d/%d text %s, expected kind %d", pszCall, m_record.eKind,
                    m_record.eDetailType, m_record.nDetailCode, Quoted(std::string(m_record.szText, strnlen(m_record.szText, sizeof(m_record.szText)))).c_str(), eKind));
}

// Uses at(), so a key that the archive does not hold throws instead of returning a default entry.
const ArchivedFile& FsModel::FileOf(const ArchiveHandle& handle) const
{
    return Fixture::Get().Archives()[handle.nArchive].files.at(handle.key);
}

// The low four bits of nChoice pick a kind and the rest an index: kinds 0 to 10 pick an open
// handle (archive ones listed first, then plain), 11 an open archive handle with kTextFlag
// flipped, 12 a handle this thread closed (exact mode only); any other kind, or an empty list,
// falls back to kNeverValid. E.g. nChoice 35 is kind 3 with index 2 modulo the open count.
uint32_t FsModel::PickHandle(uint32_t nChoice) const
{
    std::vector<uint32_t> open;
    for (const auto& entry : m_archive)
        open.push_back(entry.second.nIssued);
    for (const auto& entry : m_plain)
        open.push_back(entry.first);
    const uint32_t nKind = nChoice % 16;
    nChoice /= 16;
    if (nKind < 11 && !open.empty())
        return open[nChoice % open.size()];
    // Flipping kTextFlag keeps the slot, so Resolve still finds the handle, while Read takes the
    // text mode from the flipped value.
    if (nKind == 11 && !m_archive.empty())
        return std::next(m_archive.begin(), nChoice % m_archive.size())->second.nIssued ^ kTextFlag;
    // A closed handle may name another thread's file by now: one thread only.
    if (nKind == 12 && m_world.bExact && !m_closedFiles.empty())
        return m_closedFiles[nChoice % m_closedFiles.size()];
    return Pick(kNeverValid, nChoice);
}

// The low three bits pick a kind: 0 to 5 an open search, 6 a closed one in exact mode only,
// anything else or an empty list a value from kBogus.
uint32_t FsModel::PickSearch(uint32_t nChoice) const
{
    const uint32_t nKind = nChoice % 8;
    nChoice /= 8;
    if (nKind < 6 && !m_searches.empty())
        return std::next(m_searches.begin(), nChoice % m_searches.size())->first;
    if (nKind == 6 && m_world.bExact && !m_closedSearches.empty())
        return m_closedSearches[nChoice % m_closedSearches.size()];
    const uint32_t kBogus[] = {0, 0x7FFFFFFFu, 0xFFFFFFFFu, 100000};
    return Pick(kBogus, nChoice);
}

// With the archive flag set the handle without both flags is looked up in m_archive, otherwise the
// whole value in m_plain. Unknown handles keep the flag's split because the file system answers
// them differently, e.g. Close expects 0 for one and EOF for the other.
FsModel::ETarget FsModel::Resolve(uint32_t hFile, ArchiveHandle** ppArchive, PlainHandle** ppPlain)
{
    *ppArchive = nullptr;
    *ppPlain = nullptr;
    if (hFile & kArchiveFlag)
    {
        auto it = m_archive.find(hFile & ~(kArchiveFlag | kTextFlag));
        if (it == m_archive.end())
            return ETarget::UNKNOWN_ARCHIVE;
        *ppArchive = &it->second;
        return ETarget::ARCHIVE;
    }
    auto it = m_plain.find(hFile);
    if (it == m_plain.end())
        return ETarget::UNKNOWN_PLAIN;
    *ppPlain = &it->second;
    return ETarget::PLAIN;
}

// When the low three bits of d are all set the calls get no error record; otherwise the record is
// prefilled with 0xCD so any field a call leaves alone is noticed.
void FsModel::Run(const Command& c)
{
    m_pRecord = (c.d & 7) == 7 ? nullptr : &m_record;
    memset(&m_record, 0xCD, sizeof(m_record));
    switch (c.eOp)
    {
    case Command::OPEN: Open(c); break;
    case Command::READ: Read(c); break;
    case Command::GETC: Getc(c); break;
    case Command::SEEK: Seek(c); break;
    case Command::TELL: Tell(c); break;
    case Command::SIZE: Size(c); break;
    case Command::CLOSE: Close(c); break;
    case Command::WRITE_SIDE: WriteSide(c); break;
    case Command::FIND_FIRST: FindFirst(c); break;
    case Command::FIND_NEXT: FindNext(c); break;
    case Command::FIND_CLOSE: FindClose(c); break;
    case Command::STAT: Stat(c); break;
    case Command::LOCAL_COPY: LocalCopy(c); break;
    case Command::OPEN_TEMPORARY: OpenTemporary(c); break;
    case Command::ABSENT_ARGUMENTS: AbsentArguments(c); break;
    case Command::MOUNT:
    // MOUNT and OP_COUNT do nothing here; mounting changes every thread's model through
    // RunMountCommand.
    case Command::OP_COUNT: break;
    }
    CheckPositions();
}

// Every open handle is where the model has it: calls on other handles and
// on unknown ones touched none of them.
void FsModel::CheckPositions()
{
    for (const auto& entry : m_archive)
    {
        // Passing no record keeps this check from disturbing the command's own record.
        const int32_t nTell = WexlaTellFile(entry.second.nIssued, nullptr);
        if (nTell != entry.second.nPosition)
            Fail(Format("archive handle %08x is at %d, the model has it at %d", entry.second.nIssued, nTell,
                        entry.second.nPosition));
    }
    for (const auto& entry : m_plain)
    {
        // Plain handles without a mirror (written files, temporary files) have no position to
        // compare.
        if (!entry.second.pMirror)
            continue;
        const int32_t nTell = WexlaTellFile(entry.first, nullptr);
        const int32_t nMirror = static_cast<int32_t>(ftell(entry.second.pMirror));
        if (nTell != nMirror)
            Fail(Format("plain handle %08x is at %d, its mirror stream at %d", entry.first, nTell, nMirror));
    }
}

// Picks a path and a mode. For reading, an archived key under the current mounts wins; otherwise
// the C library opening the same path decides whether the open should succeed, and its stream
// becomes the mirror. Write opens never reach archives and accept either outcome.
void FsModel::Open(const Command& c)
{
    const Fixture& fixture = Fixture::Get();
    const auto& paths = fixture.Paths();
    PathVariant path = paths[c.a % paths.size()];
    const std::string mode = fixture.Modes()[c.b % fixture.Modes().size()];
    const bool bWrite = IsWriteMode(mode);
    if (bWrite && !path.bWriteTarget)
    {
        // Loose files stay as they are, so that reading them can be compared.
        std::vector<const PathVariant*> targets;
        for (const PathVariant& p : paths)
            if (p.bWriteTarget)
                targets.push_back(&p);
        // Indexing requires the fixture to hold at least one path marked as a write target.
        path = *targets[c.a % targets.size()];
    }
    // The cap is checked after the path choice, so a full table skips the command without any
    // call.
    if (m_archive.size() + m_plain.size() >= kMostOpenFiles)
        return;
    const int nCall = c.c % 3; // WexlaOpenFile, WexlaOpenFileEx with a size out, without one
    Note(Format("open %s mode %s%s", Quoted(path.text).c_str(), Quoted(mode).c_str(),
                nCall == 0 ? "" : nCall == 1 ? " (Ex, size out)" : " (Ex)"));

    const std::string& key = m_world.KeyOf(path);
    // Write modes never look at archives; reading looks the key up through the mounts in order.
    const int nArchive = bWrite ? -1 : m_world.ArchiveFor(key);
    FILE* pMirror = nullptr;
    // The mirror is opened with the same mode text, before the real call, and only for disk files
    // being read.
    if (nArchive < 0 && !bWrite)
        pMirror = fopen(path.text.c_str(), mode.c_str());

    // Prefilled so that the size-out variant shows whether the call wrote the size.
    uint32_t uSize = 0xDDDDDDDDu;
    uint32_t hFile;
    if (nCall == 0)
        hFile = WexlaOpenFile(path.text.c_str(), mode.c_str(), m_pRecord);
    else
        hFile = WexlaOpenFileEx(path.text.c_str(), mode.c_str(), nCall == 1 ? &uSize : nullptr, m_pRecord);
    Note(Format("  -> %08x", hFile));

    // Only the variant with a size out is checked.
    auto checkSize = [&](uint32_t uExpected) {
        if (nCall == 1 && uSize != uExpected)
            Fail(Format("size out %u, expected %u", uSize, uExpected));
    };
    if (nArchive >= 0)
    {
        const ArchivedFile& file = fixture.Archives()[nArchive].files.at(key);
        const uint32_t uFlags = kArchiveFlag | (IsTextMode(mode) ? kTextFlag : 0);
        // Exact mode predicts the handle as the flags OR the next archive slot; otherwise only the
        // top three bits must equal the expected flags.
        if (m_world.bExact)
        {
            const uint32_t nSlot = m_world.archiveSlots.Take();
            if (hFile != (uFlags | nSlot))
                Fail(Format("archive open gave %08x, expected %08x", hFile, uFlags | nSlot));
        }
        else if ((hFile & 0xE0000000u) != uFlags)
        {
            Fail(Format("archive open gave %08x, expected flags %08x", hFile, uFlags));
        }
        checkSize(static_cast<uint32_t>(file.nSize));
        CheckRecord("open", eWexlaErrorNone);
        m_world.Issue(m_world.openFiles, hFile, "file");
        // Keyed by slot, starting at position 0, with the value actually given kept in nIssued.
        m_archive[hFile & ~(kArchiveFlag | kTextFlag)] = {hFile, nArchive, key, 0};
        return;
    }
    // A read open is expected to succeed exactly when the mirror fopen did.
    const bool bExpectOpen = pMirror != nullptr;
    if (!bWrite && !bExpectOpen)
    {
        if (hFile != 0)
            Fail(Format("open gave %08x for a file the C library cannot open", hFile));
    }
    if (hFile == 0)
    {
        if (bExpectOpen)
            Fail("open failed for a file the C library opens");
        // A failed open must report size 0 through a size out and a not-found record.
        checkSize(0);
        CheckRecord("open", eWexlaErrorNotFound);
        return;
    }
    if (hFile & kArchiveFlag)
        Fail("a disk file got an archive handle");
    if (m_world.bExact)
    {
        const uint32_t nSlot = m_world.streamSlots.Take();
        if (hFile != nSlot)
            Fail(Format("plain open gave %08x, expected %08x", hFile, nSlot));
    }
    // The size out is compared with the mirror's length only when a mirror exists.
    if (pMirror)
        checkSize(static_cast<uint32_t>(StreamLength(pMirror)));
    CheckRecord("open", eWexlaErrorNone);
    m_world.Issue(m_world.openFiles, hFile, "file");
    PlainHandle plain;
    plain.path = path.text;
    // Files opened for writing and streams with no mirror are kept without one, and writes to them
    // are allowed.
    if (path.bWriteTarget || !pMirror)
    {
        // Written files are not compared: other handles may change them.
        if (pMirror)
            fclose(pMirror);
        plain.bWritesAllowed = true;
    }
    else
    {
        plain.pMirror = pMirror;
        // A read-only stream refuses writes (both alike); a loose file
        // opened for update is never written.
        plain.bWritesAllowed = mode.find('+') == std::string::npos;
    }
    m_plain[hFile] = plain;
}

// Picks a handle, an element size and a count; when bits 3 to 5 of d are all set the read goes
// into no buffer. The expected bytes come from the archive model or from fread on the mirror,
// before the real call is made.
void FsModel::Read(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    uint32_t uSize = Pick(kReadSizes, c.b);
    uint32_t uCount = Pick(kReadCounts, c.c);
    const bool bNoBuffer = (c.d & 0x38) == 0x38;
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    if (eTarget == ETarget::PLAIN && static_cast<uint64_t>(uSize) * uCount > kBufferSize)
        uCount = static_cast<uint32_t>(kBufferSize / uSize);
    Note(Format("read %08x size %u count %u%s", hFile, uSize, uCount, bNoBuffer ? " into no buffer" : ""));
    unsigned char* pBuffer = Buffer();

    // A read into no buffer, or on an unknown handle, must return 0, leave the guard bytes alone
    // and report not found.
    if (bNoBuffer || eTarget == ETarget::UNKNOWN_ARCHIVE || eTarget == ETarget::UNKNOWN_PLAIN)
    {
        memset(pBuffer, kSentinel, kGuard);
        const uint32_t n = WexlaReadFile(bNoBuffer ? nullptr : pBuffer, uSize, uCount, hFile, m_pRecord);
        if (n != 0)
            Fail(Format("read gave %u", n));
        for (size_t i = 0; i < kGuard; ++i)
            if (pBuffer[i] != kSentinel)
                Fail("a refused read wrote into the buffer");
        CheckRecord("read", eWexlaErrorNotFound);
        return;
    }

    std::string expected;
    size_t nWritten = 0; // bytes the call may write into the buffer
    uint32_t uExpected = 0;
    int32_t eKind = eWexlaErrorNone;
    // The archive model delivers raw bytes from the tracked position, then adjusts for text mode.
    if (eTarget == ETarget::ARCHIVE)
    {
        const ArchivedFile& file = FileOf(*pArchive);
        const bool bText = (hFile & kTextFlag) != 0;
        int64_t nAsked = static_cast<int64_t>(uSize) * uCount;
        // Capping at INT32_MAX keeps the position arithmetic within int32.
        if (nAsked > INT32_MAX)
            nAsked = INT32_MAX;
        int32_t nPosition = pArchive->nPosition;
        const std::string raw = Deliver(file, nPosition, nAsked);
        nPosition += static_cast<int32_t>(raw.size());
        nWritten = raw.size();
        expected = raw;
        // In text mode a multi-byte delivery drops each CR before an LF: the element count uses
        // the collapsed length while the position still advances by the raw length.
        if (bText && raw.size() > 1)
        {
            expected = CollapseCrLf(raw);
        }
        else if (bText && raw == "\r")
        {
            // A single CR read in text mode looks one byte further: CR LF delivers "\n" and
            // consumes both; CR followed by another byte delivers the CR with the position just
            // after it; with nothing following the position stays after the CR.
            const std::string next = Deliver(file, nPosition, 1);
            if (next.size() == 1)
            {
                ++nPosition;
                if (next == "\n")
                    expected = "\n";
                else
                    nPosition = Clamp(static_cast<int64_t>(nPosition) - 1, file.nSize);
            }
        }
        uExpected = static_cast<uint32_t>(expected.size());
        // E.g. 10 collapsed bytes with element size 4 give 2 elements; sizes 0 and 1 leave the
        // byte count as the element count.
        if (uSize > 1)
            uExpected /= uSize;
        // End of file is expected only when fewer elements than asked arrived and the position
        // reached the recorded size.
        if (uExpected != uCount && nPosition >= file.nSize)
            eKind = eWexlaErrorEndOfFile;
        pArchive->nPosition = nPosition;
    }
    else if (pPlain->pMirror)
    {
        unsigned char* pMirrorBuffer = MirrorBuffer();
        const long nBefore = ftell(pPlain->pMirror);
        uExpected = static_cast<uint32_t>(fread(pMirrorBuffer, uSize, uCount, pPlain->pMirror));
        const long nAfter = ftell(pPlain->pMirror);
        // The bytes the real call may write are measured by how far the mirror's position moved.
        nWritten = nAfter > nBefore ? static_cast<size_t>(nAfter - nBefore) : 0;
        expected.assign(reinterpret_cast<const char*>(pMirrorBuffer), nWritten);
        // The mirror's end-of-file flag decides whether end of file is the expected record kind.
        if (uExpected != uCount && feof(pPlain->pMirror))
            eKind = eWexlaErrorEndOfFile;
    }
    else
    {
        // Not compared: only that the count stays within what was asked.
        const uint32_t n = WexlaReadFile(pBuffer, uSize, uCount, hFile, m_pRecord);
        if (n > uCount)
            Fail(Format("read gave %u of %u", n, uCount));
        return;
    }

    // Sentinels cover everything the call may write plus the guard, capped to the buffer's length.
    memset(pBuffer, kSentinel, std::min(nWritten + kGuard, kBufferSize + kGuard));
    const uint32_t n = WexlaReadFile(pBuffer, uSize, uCount, hFile, m_pRecord);
    Note(Format("  -> %u", n));
    if (n != uExpected)
        Fail(Format("read gave %u elements, expected %u", n, uExpected));
    // Only the expected bytes are compared; in text mode nWritten is the raw length, so bytes
    // between the collapsed and raw lengths are not checked.
    if (memcmp(pBuffer, expected.data(), expected.size()) != 0)
        Fail(Format("read delivered other bytes than the file holds (%zu bytes compared)", expected.size()));
    // Every guard byte after nWritten must still hold the sentinel.
    for (size_t i = nWritten; i < nWritten + kGuard; ++i)
        if (pBuffer[i] != kSentinel)
            Fail(Format("read wrote past the %zu bytes it delivered", nWritten));
    CheckRecord("read", eKind);
}

// For archives the next byte is expected as a signed char and advances the model's position; at
// the end 0 is expected with no position change, as for an unknown archive handle, while an
// unknown plain handle expects EOF. Plain handles without a mirror are called but not compared.
void FsModel::Getc(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    Note(Format("getc %08x", hFile));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    int nExpected = 0;
    int32_t eKind = eWexlaErrorNone;
    bool bCompare = true;
    switch (eTarget)
    {
    case ETarget::ARCHIVE:
    {
        const std::string next = Deliver(FileOf(*pArchive), pArchive->nPosition, 1);
        if (next.size() == 1)
        {
            // The signed char conversion makes byte 0x80 expected as -128 and byte 0xFF as -1.
            nExpected = static_cast<signed char>(next[0]);
            ++pArchive->nPosition;
        }
        break;
    }
    case ETarget::PLAIN:
        if (pPlain->pMirror)
            nExpected = fgetc(pPlain->pMirror);
        else
            bCompare = false;
        break;
    case ETarget::UNKNOWN_ARCHIVE:
        eKind = eWexlaErrorNotFound;
        break;
    case ETarget::UNKNOWN_PLAIN:
        nExpected = EOF;
        eKind = eWexlaErrorNotFound;
        break;
    }
    const int n = WexlaGetc(hFile, m_pRecord);
    if (!bCompare)
        return;
    if (n != nExpected)
        Fail(Format("getc gave %d, expected %d", n, nExpected));
    CheckRecord("getc", eKind);
}

// Archive seeks are modelled: the base follows the origin, the target is clamped to 0..size, and 0
// with no error is always expected. Plain seeks are compared with fseek on the mirror, and unknown
// handles expect -1 and not found.
void FsModel::Seek(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    const int32_t nOffset = Pick(kOffsets, c.b);
    const int nOrigin = Pick(kOrigins, c.c);
    Note(Format("seek %08x offset %d origin %d", hFile, nOffset, nOrigin));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    int nExpected = -1;
    int32_t eKind = eWexlaErrorNotFound;
    if (eTarget == ETarget::ARCHIVE)
    {
        const int32_t nSize = FileOf(*pArchive).nSize;
        const int64_t nBase = nOrigin == 0 ? 0 : nOrigin == 1 ? pArchive->nPosition : nSize;
        // E.g. size 100, position 40, offset -100 from the current position: target -60 clamps to
        // 0; INT32_MAX from the end becomes 100.
        pArchive->nPosition = Clamp(nBase + nOffset, nSize);
        nExpected = 0;
        eKind = eWexlaErrorNone;
    }
    else if (eTarget == ETarget::PLAIN)
    {
        const int nResult = WexlaSeekFile(hFile, nOffset, nOrigin, m_pRecord);
        // Without a mirror the position is not tracked, so nothing is compared.
        if (!pPlain->pMirror)
            return;
        const int nWhence = nOrigin == 0 ? SEEK_SET : nOrigin == 1 ? SEEK_CUR : SEEK_END;
        const int nMirror = fseek(pPlain->pMirror, nOffset, nWhence);
        if (nResult != nMirror)
            Fail(Format("seek gave %d, its mirror %d", nResult, nMirror));
        CheckRecord("seek", eWexlaErrorNone);
        return;
    }
    const int nResult = WexlaSeekFile(hFile, nOffset, nOrigin, m_pRecord);
    if (nResult != nExpected)
        Fail(Format("seek gave %d, expected %d", nResult, nExpected));
    CheckRecord("seek", eKind);
}

// The real call is made for every target; archive positions come from the model, plain ones from
// the mirror, and an unknown handle must give -1 with not found.
void FsModel::Tell(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    Note(Format("tell %08x", hFile));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    const int32_t n = WexlaTellFile(hFile, m_pRecord);
    if (eTarget == ETarget::ARCHIVE)
    {
        if (n != pArchive->nPosition)
            Fail(Format("tell gave %d, expected %d", n, pArchive->nPosition));
        CheckRecord("tell", eWexlaErrorNone);
    }
    else if (eTarget == ETarget::PLAIN)
    {
        if (pPlain->pMirror && n != static_cast<int32_t>(ftell(pPlain->pMirror)))
            Fail(Format("tell gave %d, its mirror %ld", n, ftell(pPlain->pMirror)));
        CheckRecord("tell", eWexlaErrorNone);
    }
    else
    {
        if (n != -1)
            Fail(Format("tell of an unknown handle gave %d", n));
        CheckRecord("tell", eWexlaErrorNotFound);
    }
}

// The archive size is the recorded one; a plain handle with a mirror uses the mirror's length as
// Open did, one without is not compared, and an unknown handle expects -1 with not found.
void FsModel::Size(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    Note(Format("size %08x", hFile));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    const int32_t n = WexlaSizeFile(hFile, m_pRecord);
    int32_t nExpected = -1;
    int32_t eKind = eWexlaErrorNone;
    if (eTarget == ETarget::ARCHIVE)
        nExpected = FileOf(*pArchive).nSize;
    else if (eTarget == ETarget::PLAIN && pPlain->pMirror)
        nExpected = StreamLength(pPlain->pMirror);
    else if (eTarget == ETarget::PLAIN)
        return;
    else
        eKind = eWexlaErrorNotFound;
    if (n != nExpected)
        Fail(Format("size gave %d, expected %d", n, nExpected));
    CheckRecord("size", eKind);
}

// The real call comes first; a known handle then leaves the model and the registry and joins
// m_closedFiles for later picks.
void FsModel::Close(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    Note(Format("close %08x", hFile));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    const int n = WexlaCloseFile(hFile, m_pRecord);
    int nExpected = 0;
    int32_t eKind = eWexlaErrorNone;
    switch (eTarget)
    {
    case ETarget::ARCHIVE:
    {
        const uint32_t nSlot = hFile & ~(kArchiveFlag | kTextFlag);
        m_world.Withdraw(m_world.openFiles, pArchive->nIssued);
        m_closedFiles.push_back(pArchive->nIssued);
        m_archive.erase(nSlot);
        // Freeing the slot lets the next Take reuse it, as the file system is expected to.
        if (m_world.bExact)
            m_world.archiveSlots.Free(nSlot);
        break;
    }
    case ETarget::PLAIN:
        if (pPlain->pMirror)
            fclose(pPlain->pMirror);
        m_world.Withdraw(m_world.openFiles, hFile);
        m_closedFiles.push_back(hFile);
        m_plain.erase(hFile);
        if (m_world.bExact)
            m_world.streamSlots.Free(hFile);
        break;
    case ETarget::UNKNOWN_ARCHIVE:
        break; // closing an archive handle that is not open answers 0
    case ETarget::UNKNOWN_PLAIN:
        nExpected = EOF;
        eKind = eWexlaErrorNotFound;
        break;
    }
    if (n != nExpected)
        Fail(Format("close gave %d, expected %d", n, nExpected));
    CheckRecord("close", eKind);
}

// The call is chosen by b modulo 5. Update opens of loose files skip the three calls that write,
// so those files never change; the remaining targets are compared with the same call on the mirror
// or with fixed refusal values.
void FsModel::WriteSide(const Command& c)
{
    const uint32_t hFile = PickHandle(c.a);
    const int nCall = c.b % 5;
    const int nBufferMode = c.c % 3;
    static const char* const kNames[] = {"write", "putc", "print", "setvbuf", "flush"};
    Note(Format("%s %08x%s", kNames[nCall], hFile, nCall == 3 ? Format(" mode %d", nBufferMode).c_str() : ""));
    ArchiveHandle* pArchive;
    PlainHandle* pPlain;
    const ETarget eTarget = Resolve(hFile, &pArchive, &pPlain);
    if (eTarget == ETarget::PLAIN && !pPlain->bWritesAllowed && nCall <= 2)
        return;
    // Sampled before the call, so exact mode can demand exactly one new assertion for an archive
    // handle.
    const int nAssertionsBefore = g_nWriteSideAssertions.load();
    int nResult = 0;
    switch (nCall)
    {
    case 0: nResult = static_cast<int>(WexlaWriteFile("xyz", 1, 3, hFile, m_pRecord)); break;
    case 1: nResult = WexlaPutc('q', hFile, m_pRecord); break;
    case 2: nResult = WexlaPrintFile(hFile, m_pRecord, "%d-%s", 42, "ab"); break;
    case 3: nResult = WexlaSetvBuf(hFile, nullptr, nBufferMode, 4096, m_pRecord); break;
    case 4: nResult = WexlaFlushFile(hFile, m_pRecord); break;
    }

    int nExpected = 0;
    int32_t eKind = eWexlaErrorNone;
    // Decided by the flag alone, so unknown archive handles are refused the same way as open ones.
    const bool bArchive = (hFile & kArchiveFlag) != 0;
    if (bArchive)
    {
        // Refused with an assertion report, whether or not the handle is open.
        static const int kRefused[] = {0, EOF, 0, -1, 0};
        nExpected = kRefused[nCall];
        // The counter is shared by every thread, so only exact mode checks it.
        if (m_world.bExact && g_nWriteSideAssertions.load() != nAssertionsBefore + 1)
            Fail("a write-side call on an archive handle was not reported once");
    }
    else if (eTarget == ETarget::UNKNOWN_PLAIN)
    {
        // Flushing no stream flushes them all; an unknown buffering mode is
        // refused before the handle is looked at.
        static const int kUnknown[] = {0, EOF, 0, -1, 0};
        nExpected = kUnknown[nCall];
        // E.g. flush of an unknown handle expects 0 with no error, setvbuf with mode 2 expects -1
        // with no error, and the other calls expect not found.
        eKind = nCall == 4 || (nCall == 3 && nBufferMode == 2) ? eWexlaErrorNone : eWexlaErrorNotFound;
    }
    else if (pPlain->pMirror)
    {
        FILE* pMirror = pPlain->pMirror;
        switch (nCall)
        {
        case 0: nExpected = static_cast<int>(fwrite("xyz", 1, 3, pMirror)); break;
        case 1: nExpected = fputc('q', pMirror); break;
        case 2: nExpected = static_cast<int>(fwrite("42-ab", 1, 5, pMirror)); break;
        // Mode 0 maps to full buffering and 1 to none; mode 2 is expected to give -1 without
        // touching the mirror.
        case 3: nExpected = nBufferMode == 2 ? -1 : setvbuf(pMirror, nullptr, nBufferMode == 0 ? _IOFBF : _IONBF, 4096); break;
        case 4: nExpected = fflush(pMirror); break;
        }
    }
    else
    {
        return; // a written file: not compared
    }
    if (nResult != nExpected)
        Fail(Format("%s gave %d, expected %d", kNames[nCall], nResult, nExpected));
    CheckRecord(kNames[nCall], eKind);
}

// Predicts which archive directories and files the search must list, unless the filter is 0 or an
// absolute pattern comes before initialisation. The real search's entries are kept as raw records
// and checked against this prediction once the search ends in FindNext.
void FsModel::FindFirst(const Command& c)
{
    const auto& patterns = Fixture::Get().Patterns();
    const SearchPattern& pattern = patterns[c.a % patterns.size()];
    const uint32_t eFilter = Pick(kFilters, c.b);
    const bool bNoInfo = (c.c & 15) == 15;
    Note(Format("find first %s filter %u%s", Quoted(pattern.text).c_str(), eFilter, bNoInfo ? " without an entry record" : ""));

    Search search;
    // Spelt from a working directory the file system does not know yet, the
    // pattern's directory part is the whole path, which no archive holds.
    if (eFilter != 0 && !(pattern.bAbsolute && !m_world.bInitialised))
    {
        // Each archive's subdirectories once, newest archive first; then the
        // matching files of the directory itself, each name once in all.
        for (int nArchive : m_world.mounts)
        {
            // Archives are walked in mount order, newest first, so their subdirectories appear in
            // that order.
            const FixtureArchive& archive = Fixture::Get().Archives()[nArchive];
            std::vector<std::string> seen;
            for (const std::string& path : archive.sortedPaths)
            {
                const std::string directory = DirectoryOf(path);
                // A file whose directory starts with the pattern's directory names a subdirectory:
                // with pattern directory "maps/" a file "maps/a/b/x.txt" gives "a"; an empty
                // pattern directory gives no directories.
                if (pattern.directory.empty() || !StartsWithNoCase(directory, pattern.directory))
                    continue;
                std::string rest = directory.substr(pattern.directory.size());
                rest = rest.substr(0, rest.find('/'));
                // Names are deduplicated without case, and only within one archive, so a directory
                // present in two archives is expected twice.
                if (rest.empty() || std::find(seen.begin(), seen.end(), Lower(rest)) != seen.end())
                    continue;
                seen.push_back(Lower(rest));
                search.expectedDirectories.push_back(rest);
            }
            for (const std::string& path : archive.sortedPaths)
            {
                // Files must lie directly in the pattern's directory; the name splits at its last
                // dot into base and extension.
                if (Lower(DirectoryOf(path)) != Lower(pattern.directory))
                    continue;
                const std::string name = LastComponent(path);
                const size_t nDot = name.rfind('.');
                const std::string base = nDot == std::string::npos ? name : name.substr(0, nDot);
                const std::string extension = nDot == std::string::npos ? "" : name.substr(nDot + 1);
                if (!StartsWithNoCase(base, pattern.namePrefix))
                    continue;
                // E.g. pattern extension "x" used as a substring matches "txt"; used as a prefix
                // it matches only extensions starting with "x".
                const bool bExtension = pattern.bExtensionSubstring && !pattern.extension.empty()
                                            ? Lower(extension).find(Lower(pattern.extension)) != std::string::npos
                                            : StartsWithNoCase(extension, pattern.extension);
                if (!bExtension)
                    continue;
                // File names are deduplicated by exact name across all archives.
                if (std::find(search.expectedFiles.begin(), search.expectedFiles.end(), name) ==
                    search.expectedFiles.end())
                    search.expectedFiles.push_back(name);
            }
        }
    }

    TWexlaEntryInfo info;
    memset(&info, kSentinel, sizeof(info));
    const uint32_t hFind = WexlaFindFirst(pattern.text.c_str(), eFilter, bNoInfo ? nullptr : &info, m_pRecord);
    Note(Format("  -> %u", hFind));
    if (hFind == 0)
    {
        // A failed search must not be one the model expects entries from, and must leave every
        // sentinel byte of the entry record in place.
        if (!search.expectedDirectories.empty() || !search.expectedFiles.empty())
            Fail("the search failed though the archives hold matching entries");
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&info);
        for (size_t i = 0; i < sizeof(info); ++i)
            if (p[i] != kSentinel)
                Fail("a failed search wrote into the entry record");
        CheckRecord("find first", eWexlaErrorFailed);
        return;
    }
    if (m_world.bExact)
    {
        // Exact mode expects search handles to count up from the world's nNextSearch; closed ones
        // are never reused here.
        if (hFind != m_world.nNextSearch)
            Fail(Format("find first gave handle %u, expected %u", hFind, m_world.nNextSearch));
        ++m_world.nNextSearch;
    }
    CheckRecord("find first", eWexlaErrorNone);
    m_world.Issue(m_world.openSearches, hFind, "search");
    // A search whose first entry was not recorded cannot be checked as a whole.
    search.bChecked = !bNoInfo;
    if (!bNoInfo)
        search.entries.emplace_back(reinterpret_cast<const char*>(&info), reinterpret_cast<const char*>(&info + 1));
    m_searches[hFind] = std::move(search);
}

void FsModel::FindNext(const Command& c)
{
    const uint32_t hFind = PickSearch(c.a);
    const bool bNoInfo = (c.b & 15) == 15;
    Note(Format("find next %u%s", hFind, bNoInfo ? " without an entry record" : ""));
    TWexlaEntryInfo info;
    memset(&info, kSentinel, sizeof(info));
    const int n = WexlaFindNext(hFind, bNoInfo ? nullptr : &info, m_pRecord);
    // Find next reports no error even for an unknown handle or at the end.
    CheckRecord("find next", eWexlaErrorNone);
    auto it = m_searches.find(hFind);
    if (n != 0 && n != -1)
        Fail(Format("find next gave %d", n));
    // A search that finds nothing must clear the name in a record it was given.
    if (n == -1 && !bNoInfo && info.name[0] != '\0')
        Fail("find next found nothing but left a name");
    if (it == m_searches.end())
    {
        if (n != -1)
            Fail("find next of an unknown handle delivered an entry");
        return;
    }
    Search& search = it->second;
    // An entry after the end fails; an entry taken without a record turns checking off for the
    // search.
    if (n == 0)
    {
        Note(Format("  -> %s", Quoted(std::string(info.name, strnlen(info.name, sizeof(info.name)))).c_str()));
        if (search.bDone)
            Fail("a search delivered an entry after its end");
        if (bNoInfo)
            search.bChecked = false;
        else
            search.entries.emplace_back(reinterpret_cast<const char*>(&info),
                                        reinterpret_cast<const char*>(&info + 1));
        return;
    }
    Note("  -> end");
    // The results are checked once, at the first end, and only when every entry was recorded.
    if (!search.bDone && search.bChecked)
        CheckSearchResults(search);
    search.bDone = true;
}

// Disk entries first, each name once; then the archive directories, then the
// archive files, exactly as the model collected them.
void FsModel::CheckSearchResults(const Search& search) const
{
    // Disk entries are only counted and checked for order and duplicates; archive entries are
    // sorted into directories and files for comparison with the prediction.
    std::vector<std::string> disk, directories, files;
    for (const std::vector<char>& raw : search.entries)
    {
        TWexlaEntryInfo info;
        memcpy(&info, raw.data(), sizeof(info));
        const std::string name(info.name, strnlen(info.name, sizeof(info.name)));
        // The padding byte must be 0 in every entry.
        if (info.padding != 0)
            Fail("an entry's padding byte is not 0");
        if (info.onDisk == 1)
        {
            if (!directories.empty() || !files.empty())
                Fail("a disk entry came after archive entries");
            if (std::find(disk.begin(), disk.end(), name) != disk.end())
                Fail("the disk entry " + Quoted(name) + " came twice");
            disk.push_back(name);
            continue;
        }
        if (info.onDisk != 0 || info.accessTime != kArchiveEntryTime || info.modifyTime != kArchiveEntryTime ||
            info.createTime != kArchiveEntryTime)
            Fail("an archive entry " + Quoted(name) + " has other flags or times");
        // Archive directories must report size 0 and come before every file; archive files must
        // report size 1 whatever their real size.
        if (info.isDirectory == 1 && info.size == 0 && files.empty())
            directories.push_back(name);
        else if (info.isDirectory == 0 && info.size == 1)
            files.push_back(name);
        else
            Fail("the archive entry " + Quoted(name) + " is out of order or has a wrong size");
    }
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& e : v)
            s += " " + Quoted(e);
        return s;
    };
    // Both lists must match the prediction exactly, order included.
    if (directories != search.expectedDirectories)
        Fail("archive directories" + join(directories) + ", expected" + join(search.expectedDirectories));
    if (files != search.expectedFiles)
        Fail("archive files" + join(files) + ", expected" + join(search.expectedFiles));
}

// No error is expected even for an unknown handle, which answers -1; a closed search joins
// m_closedSearches for exact-mode picks.
void FsModel::FindClose(const Command& c)
{
    const uint32_t hFind = PickSearch(c.a);
    Note(Format("find close %u", hFind));
    const int n = WexlaFindClose(hFind, m_pRecord);
    CheckRecord("find close", eWexlaErrorNone);
    auto it = m_searches.find(hFind);
    const int nExpected = it == m_searches.end() ? -1 : 0;
    if (n != nExpected)
        Fail(Format("find close gave %d, expected %d", n, nExpected));
    if (it != m_searches.end())
    {
        m_searches.erase(it);
        m_world.Withdraw(m_world.openSearches, hFind);
        m_closedSearches.push_back(hFind);
    }
}

// Predicts the entry for a path: an archived file, then an archive directory, then whatever stat
// finds on disk. It then calls either WexlaStat or WexlaIsFileImmediatelyAvailable and compares
// the result and the entry.
void FsModel::Stat(const Command& c)
{
    const Fixture& fixture = Fixture::Get();
    // When the low two bits of b are both set, the path comes from the directory table.
    const bool bDirectory = (c.b & 3) == 3;
    const auto& table = bDirectory ? fixture.Directories() : fixture.Paths();
    const PathVariant& path = table[c.a % table.size()];
    const bool bAvailable = (c.c & 3) == 3; // WexlaIsFileImmediatelyAvailable
    // When bits 2 and 3 of c are both set, WexlaStat gets no entry record.
    const bool bNoInfo = (c.c & 12) == 12;
    Note(Format("%s %s", bAvailable ? "immediately available" : "stat", Quoted(path.text).c_str()));

    // The model's answer: an archived file, an archive directory (paths
    // without an extension: a prefix of some archive's directory), the disk.
    TWexlaEntryInfo expected;
    memset(&expected, 0, sizeof(expected));
    int nExpected = 0;
    int32_t eKind = eWexlaErrorNone;
    bool bCompareEntry = true;
    const std::string name = LastComponent(path.text);
    // A negative size is reported as 0; the rest of the record stays zeroed, as the memset left
    // it.
    auto archiveEntry = [&](bool bIsDirectory, int32_t nSize) {
        expected.isDirectory = bIsDirectory ? 1 : 0;
        expected.size = static_cast<uint32_t>(nSize < 0 ? 0 : nSize);
        strncpy(expected.name, name.c_str(), sizeof(expected.name));
        expected.accessTime = expected.modifyTime = expected.createTime = kArchiveEntryTime;
    };
    const std::string& key = m_world.KeyOf(path);
    const int nArchive = m_world.ArchiveFor(key);
    bool bArchiveDirectory = false;
    // Counted as an archive directory when no archived file matches, the last component has no
    // dot, and the path is not absolute before initialisation. The test is a plain text prefix of
    // some file's directory: "maps" matches a file whose directory is "maps/a/".
    if (nArchive < 0 && LastComponent(path.canonical).find('.') == std::string::npos &&
        !(path.bAbsolute && !m_world.bInitialised))
    {
        for (int nMounted : m_world.mounts)
            for (const std::string& file : fixture.Archives()[nMounted].sortedPaths)
                bArchiveDirectory = bArchiveDirectory || StartsWithNoCase(DirectoryOf(file), path.canonical);
    }
    if (nArchive >= 0)
    {
        archiveEntry(false, fixture.Archives()[nArchive].files.at(key).nSize);
    }
    else if (bArchiveDirectory)
    {
        archiveEntry(true, 0);
    }
    else
    {
        // A failed stat expects -1 with not found; something neither a regular file nor a
        // directory expects 0 with not found and an all-zero entry.
        struct stat st;
        if (stat(DiskPath(path.text).c_str(), &st) != 0)
        {
            nExpected = -1;
            eKind = eWexlaErrorNotFound;
        }
        else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        {
            eKind = eWexlaErrorNotFound;
        }
        else
        {
            expected.isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
            // A directory has no size, as on Windows.
            expected.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
            expected.onDisk = 1;
            strncpy(expected.name, name.c_str(), sizeof(expected.name));
            bCompareEntry = false; // times from the disk: the fields up to the name are compared
        }
    }

    TWexlaEntryInfo info;
    memset(&info, kSentinel, sizeof(info));
    int n;
    if (bAvailable)
    {
        n = WexlaIsFileImmediatelyAvailable(path.text.c_str(), m_pRecord);
        // Immediately available is expected to be 1 whenever stat would not give -1, and 0
        // otherwise.
        nExpected = nExpected == -1 ? 0 : 1;
    }
    else
    {
        n = WexlaStat(path.text.c_str(), bNoInfo ? nullptr : &info, m_pRecord);
    }
    if (n != nExpected)
        Fail(Format("gave %d, expected %d", n, nExpected));
    CheckRecord("stat", eKind);
    if (bAvailable || bNoInfo)
        return;
    // Archive entries are compared whole; disk entries only up to accessTime, whose times come
    // from the disk.
    const size_t nCompared = bCompareEntry ? sizeof(info) : offsetof(TWexlaEntryInfo, accessTime);
    if (memcmp(&info, &expected, nCompared) != 0)
        Fail(Format("entry directory %d size %u disk %d name %s, expected directory %d size %u disk %d name %s",
                    info.isDirectory, info.size, info.onDisk,
                    Quoted(std::string(info.name, strnlen(info.name, sizeof(info.name)))).c_str(),
                    expected.isDirectory, expected.size, expected.onDisk, Quoted(expected.name).c_str()));
}

// Only paths marked as local copy targets are tried. A regular file on disk must give 1, and a
// path that is neither on disk nor archived must give 0. For an archived file, exact mode takes
// and frees an archive slot to match the copy's own open and close. The copy must fail when the
// archive cannot deliver the recorded size.
void FsModel::LocalCopy(const Command& c)
{
    const auto& paths = Fixture::Get().Paths();
    const PathVariant& path = paths[c.a % paths.size()];
    if (!path.bLocalCopyTarget)
        return;
    Note(Format("local copy %s", Quoted(path.text).c_str()));
    const std::string diskPath = DiskPath(path.text);
    // A regular file on disk is preferred, so the archives are not consulted for it.
    const bool bOnDisk = IsRegularFile(diskPath);
    const std::string& key = m_world.KeyOf(path);
    const int nArchive = bOnDisk ? -1 : m_world.ArchiveFor(key);
    const int n = WexlaGetLocalFileCopy(path.text.c_str(), m_pRecord);
    CheckRecord("local copy", eWexlaErrorNone);
    if (bOnDisk || nArchive < 0)
    {
        if (n != (bOnDisk ? 1 : 0))
            Fail(Format("local copy gave %d, expected %d", n, bOnDisk ? 1 : 0));
        return;
    }
    // The copy opened and closed an archive handle of its own.
    if (m_world.bExact)
        m_world.archiveSlots.Free(m_world.archiveSlots.Take());
    const ArchivedFile& file = Fixture::Get().Archives()[nArchive].files.at(key);
    // Fewer available bytes than the recorded size means the file cannot be read whole.
    if (static_cast<int64_t>(file.available.size()) < file.nSize)
    {
        if (n != 0)
            Fail("a local copy of a file that cannot be read whole succeeded");
        return;
    }
    // The copy's path is made absolute with its dot segments resolved as
    // text (the disk would need the folder before a "..").
    const std::string written =
        (std::filesystem::path(Fixture::Get().WorkFolder()) / diskPath).lexically_normal().string();
    // On success the written file must hold exactly the available bytes; on failure no regular
    // file may remain at that path.
    if (n == 1)
    {
        if (ReadWholeFile(written) != file.available)
            Fail("the local copy's bytes differ from the archived file");
    }
    else if (IsRegularFile(written))
    {
        Fail("a local copy failed but left a file");
    }
}

// Temporary files get no mirror and allow writes, so only the handle's kind and its slot in exact
// mode are checked.
void FsModel::OpenTemporary(const Command& c)
{
    if (m_archive.size() + m_plain.size() >= kMostOpenFiles)
        return;
    Note("open temporary file");
    const uint32_t hFile = WexlaOpenTmpFile(m_pRecord);
    Note(Format("  -> %08x", hFile));
    CheckRecord("open temporary file", eWexlaErrorNone);
    if (hFile == 0)
        return; // the C library may have no place for it
    if (hFile & kArchiveFlag)
        Fail("a temporary file got an archive handle");
    if (m_world.bExact)
    {
        const uint32_t nSlot = m_world.streamSlots.Take();
        if (hFile != nSlot)
            Fail(Format("temporary file got %08x, expected %08x", hFile, nSlot));
    }
    m_world.Issue(m_world.openFiles, hFile, "file");
    PlainHandle plain;
    plain.bWritesAllowed = true;
    plain.path = "(temporary)";
    m_plain[hFile] = plain;
}

// c.a modulo 6 selects one of six calls made with a null path, mode or pattern; each must refuse
// and report its fixed record kind.
void FsModel::AbsentArguments(const Command& c)
{
    const auto& paths = Fixture::Get().Paths();
    const std::string path = paths[c.b % paths.size()].text;
    TWexlaEntryInfo info;
    memset(&info, kSentinel, sizeof(info));
    // Prefilled so the call without a mode shows that it clears the size out to 0.
    uint32_t uSize = 77;
    switch (c.a % 6)
    {
    case 0:
        Note("open of no path");
        if (WexlaOpenFile(nullptr, "rb", m_pRecord) != 0)
            Fail("an open without a path gave a handle");
        CheckRecord("open", eWexlaErrorNotFound);
        break;
    case 1:
        Note("open without a mode");
        if (WexlaOpenFileEx(path.c_str(), nullptr, &uSize, m_pRecord) != 0 || uSize != 0)
            Fail("an open without a mode gave a handle or a size");
        CheckRecord("open", eWexlaErrorNotFound);
        break;
    case 2:
        Note("find first of no pattern");
        if (WexlaFindFirst(nullptr, 1, &info, m_pRecord) != 0)
            Fail("a search without a pattern gave a handle");
        CheckRecord("find first", eWexlaErrorFailed);
        break;
    case 3:
        Note("stat of no path");
        if (WexlaStat(nullptr, &info, m_pRecord) != -1)
            Fail("stat without a path found something");
        // Stat without a path must zero the whole record, overwriting every sentinel byte.
        for (size_t i = 0; i < sizeof(info); ++i)
            if (reinterpret_cast<const unsigned char*>(&info)[i] != 0)
                Fail("stat without a path left the entry record uncleared");
        CheckRecord("stat", eWexlaErrorNotFound);
        break;
    case 4:
        Note("local copy of no path");
        if (WexlaGetLocalFileCopy(nullptr, m_pRecord) != 0)
            Fail("a local copy without a path succeeded");
        CheckRecord("local copy", eWexlaErrorNone);
        break;
    case 5:
        Note("immediately available of no path");
        if (WexlaIsFileImmediatelyAvailable(nullptr, m_pRecord) != 0)
            Fail("no path is immediately available");
        CheckRecord("immediately available", eWexlaErrorNotFound);
        break;
    }
}

// Archive handles are dropped from the model and the registry without closing them, and recorded
// as closed; plain handles and searches stay.
void FsModel::OnUnmount()
{
    for (const auto& entry : m_archive)
    {
        m_world.Withdraw(m_world.openFiles, entry.second.nIssued);
        m_closedFiles.push_back(entry.second.nIssued);
    }
    m_archive.clear();
}

// Every archive, plain and search handle is closed through the file system, which must answer 0
// each time; mirrors are closed and every registry entry is withdrawn.
void FsModel::CloseEverything()
{
    for (const auto& entry : m_archive)
    {
        if (WexlaCloseFile(entry.second.nIssued, nullptr) != 0)
            Fail(Format("closing archive handle %08x failed", entry.second.nIssued));
        m_world.Withdraw(m_world.openFiles, entry.second.nIssued);
    }
    m_archive.clear();
    for (auto& entry : m_plain)
    {
        if (WexlaCloseFile(entry.first, nullptr) != 0)
            Fail(Format("closing plain handle %08x failed", entry.first));
        if (entry.second.pMirror)
            fclose(entry.second.pMirror);
        m_world.Withdraw(m_world.openFiles, entry.first);
    }
    m_plain.clear();
    for (const auto& entry : m_searches)
    {
        if (WexlaFindClose(entry.first, nullptr) != 0)
            Fail(Format("closing search %u failed", entry.first));
        m_world.Withdraw(m_world.openSearches, entry.first);
    }
    m_searches.clear();
}

// Derives from the command which archives to name and how to mount them, writes a mount list when
// needed, calls the file system, and updates the shared mounts and every model to match.
void RunMountCommand(World& world, const std::vector<FsModel*>& models, const Command& c)
{
    const Fixture& fixture = Fixture::Get();
    const auto& archives = fixture.Archives();
    // The archives named and how: a small generator over the command's bytes.
    uint32_t nSeed = c.a * 65537u + c.b * 257u + c.c * 17u + c.d;
    // A linear congruential step returning the upper 16 bits; the seed mixes all four command
    // values, e.g. 1, 2, 3, 4 give 65537 + 514 + 51 + 4 = 66106.
    auto next = [&nSeed]() {
        nSeed = nSeed * 1103515245u + 12345u;
        return nSeed >> 16;
    };
    // 0, 1 and 7 unmount and mount a list (7 with spewfileio "1"), 2 mounts a list while mounted,
    // 3 a list that does not parse, 4 and 5 one archive in front, 6 only unmounts.
    const int nWhat = c.b % 8;
    std::vector<std::pair<int, std::string>> named;
    // Zero to four archives are named, exactly one for kinds 4 and 5.
    const int nCount = nWhat == 4 || nWhat == 5 ? 1 : static_cast<int>(c.c % 5);
    for (int i = 0; i < nCount; ++i)
    {
        const int nArchive = static_cast<int>(next() % archives.size());
        // About one choice in three uses the relative base instead of the absolute one.
        named.emplace_back(nArchive, next() % 3 == 0 ? archives[nArchive].relativeBase : archives[nArchive].absoluteBase);
    }
    auto note = [&](const std::string& text) {
        for (FsModel* pModel : models)
            pModel->Note(text);
    };
    // Failures are reported through the first model, which requires at least one model.
    auto fail = [&](const std::string& text) { models.front()->Fail(text); };
    auto unmount = [&]() {
        world.mounts.clear();
        world.archiveSlots.Reset(0);
        for (FsModel* pModel : models)
            pModel->OnUnmount();
    };
    // The mount rule: an archive that holds nothing is skipped, and one whose
    // recorded full path equals the path given is already mounted (the full
    // path has backslashes, so with '/' paths that never happens here).
    auto mountOne = [&](const std::pair<int, std::string>& archive) {
        // Each mountable archive goes to the front, so the last one named is searched first.
        if (archives[archive.first].bMountable)
            world.mounts.insert(world.mounts.begin(), archive.first);
    };
    // The list is a "qars" block with a spewfileio value and a "mount" block naming the archives
    // as a0, a1 and so on.
    std::string text = "\"qars\"\n{\n\t\"spewfileio\"\t\"" + std::string(nWhat == 7 ? "1" : "0") + "\"\n\t\"mount\"\n\t{\n";
    for (size_t i = 0; i < named.size(); ++i)
        text += "\t\t\"a" + std::to_string(i) + "\"\t\"" + named[i].second + "\"\n";
    text += "\t}\n}\n";
    std::string description;
    for (const auto& archive : named)
        description += " " + archives[archive.first].name;

    // Every kind except 4, 5 and 6 initialises the file system, and bInitialised stays set once
    // any of them has run.
    TWexlaError record;
    // Mounting through the entry point initialises the file system first.
    world.bInitialised = world.bInitialised || (nWhat != 4 && nWhat != 5 && nWhat != 6);
    switch (nWhat)
    {
    case 0:
    case 1:
    case 7:
    {
        note("unmount, then mount through a mount list:" + description + (nWhat == 7 ? " (traced)" : ""));
        if (WexlaUnmountAppFilesystem(&record) != 1 || record.eKind != 0)
            fail("unmount failed");
        unmount();
        // The list is written into the current folder, which ScriptSession made the work folder.
        std::ofstream("wexla_qars.rmk", std::ios::binary) << text;
        if (WexlaMountAppFilesystem(&record) != 1 || record.eKind != 0)
            fail("mounting through a mount list failed");
        for (const auto& archive : named)
            mountOne(archive);
        break;
    }
    case 2:
    {
        note("mount through a mount list while mounted:" + description);
        std::ofstream("wexla_qars.rmk", std::ios::binary) << text;
        // A mount list given while archives are mounted leaves the model's mounts unchanged; with
        // none mounted the named archives are added.
        const bool bMounted = !world.mounts.empty();
        if (WexlaMountAppFilesystem(&record) != 1 || record.eKind != 0)
            fail("mounting through a mount list failed");
        if (!bMounted)
            for (const auto& archive : named)
                mountOne(archive);
        break;
    }
    case 3:
    {
        note("mount through a mount list that does not parse");
        // An unclosed block followed by at most 39 characters of the list; the call must answer 1
        // when archives stay mounted and 0 otherwise.
        std::ofstream("wexla_qars.rmk", std::ios::binary) << "\"qars\" { \"mount\" { \"x\" \"" + text.substr(0, c.c % 40);
        const int nExpected = world.mounts.empty() ? 0 : 1;
        const int n = WexlaMountAppFilesystem(&record);
        if (n != nExpected || record.eKind != 0)
            fail(Format("mounting a bad list gave %d, expected %d", n, nExpected));
        break;
    }
    case 4:
    case 5:
        note("mount one more archive in front:" + description);
        // The model adds the archive only when it is mountable, whatever MountArchive does.
        MountArchive(named[0].second.c_str());
        mountOne(named[0]);
        break;
    case 6:
        note("unmount");
        if (WexlaUnmountAppFilesystem(&record) != 1 || record.eKind != 0)
            fail("unmount failed");
        unmount();
        break;
    }
}

// Resets the work folder, remembers the caller's folder, enters the work folder and resets the
// file system and the find table; failing to enter the folder aborts.
ScriptSession::ScriptSession()
{
    Fixture& fixture = Fixture::Get();
    fixture.ResetWorkFolder();
    char szFolder[4096];
    if (!getcwd(szFolder, sizeof(szFolder)) || chdir(fixture.WorkFolder().c_str()) != 0)
    {
        fprintf(stderr, "fsapi fuzz: cannot enter the work folder %s\n", fixture.WorkFolder().c_str());
        abort();
    }
    m_callerFolder = szFolder;
    ResetFileSystemForTesting();
    ResetFindTableForTesting();
    bVerboseTrace = false;
}

// Resets the file system and the find table again before returning to the caller's folder.
ScriptSession::~ScriptSession()
{
    ResetFileSystemForTesting();
    ResetFindTableForTesting();
    bVerboseTrace = false;
    // Failing to return to the caller's folder aborts.
    if (chdir(m_callerFolder.c_str()) != 0)
        abort();
}
} // namespace fsfuzz
