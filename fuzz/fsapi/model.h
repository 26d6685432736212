// A simple model of the content file system, run beside the real one: each
// command is made through the entry points and its results (handle values,
// bytes, positions, sizes, error records, search results) are compared with
// what the model expects. A difference ends the run with a description of
// the command and the ones before it.
#pragma once

#include "fuzz/fsapi/fixture.h"
#include "public/wexla_records.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FuzzedDataProvider;

namespace fsfuzz
{
// One call of a script, decoded before it runs (so that two threads can be
// handed their commands up front). The arguments are indices into the
// fixture's tables and the model's handles, taken modulo their sizes.
struct Command
{
    enum EOp
    {
        OPEN,
        READ,
        GETC,
        SEEK,
        TELL,
        SIZE,
        CLOSE,
        WRITE_SIDE,
        FIND_FIRST,
        FIND_NEXT,
        FIND_CLOSE,
        STAT,
        LOCAL_COPY,
        OPEN_TEMPORARY,
        ABSENT_ARGUMENTS,
        MOUNT, // changes the mount list: never while other calls run
        OP_COUNT
    };
    EOp eOp = OPEN;
    int nThread = 0;
    uint16_t a = 0;
    uint8_t b = 0, c = 0, d = 0;

    static Command Decode(FuzzedDataProvider& input);
};

// The allocation order of a handle table: the most recently freed slot
// first, else a new slot at the end.
struct SlotOrder
{
    std::vector<uint32_t> freed;
    uint32_t nNext = 0;
    uint32_t Take();
    void Free(uint32_t nSlot) { freed.push_back(nSlot); }
    void Reset(uint32_t nFirst);
};

// What the models of one script share. The mount list changes only between
// the phases in which threads run; the handle registries are locked.
struct World
{
    explicit World(bool bExact);

    const bool bExact; // one thread: handle values, counters and assertions are predicted exactly
    std::vector<int> mounts; // fixture archive numbers, newest first
    bool bInitialised = false; // the working directory is known: spellings from it are stripped

    // No handle value is given out twice while open.
    std::mutex lock;
    std::set<uint32_t> openFiles;
    std::set<uint32_t> openSearches;

    // Exact mode only.
    SlotOrder archiveSlots;
    SlotOrder streamSlots;
    uint32_t nNextSearch = 1;
    std::atomic<int> nWriteSideAssertions{0}; // counted by the diagnostics hook

    // The first mounted archive that holds the key, or -1.
    int ArchiveFor(const std::string& key) const;
    // The key an archive lookup of the path uses ("" when none holds it).
    const std::string& KeyOf(const PathVariant& path) const;

    void Issue(std::set<uint32_t>& registry, uint32_t nValue, const char* pszWhat);
    void Withdraw(std::set<uint32_t>& registry, uint32_t nValue);
};

class FsModel
{
public:
    FsModel(World& world, int nThread);
    ~FsModel();
    FsModel(const FsModel&) = delete;
    FsModel& operator=(const FsModel&) = delete;

    void Run(const Command& command);
    // Archive handles die with the mount list.
    void OnUnmount();
    // Closes what the script left open, checking each close.
    void CloseEverything();

    // The recent commands, for a failure report.
    void Note(const std::string& text);
    [[noreturn]] void Fail(const std::string& what) const;

private:
    struct ArchiveHandle
    {
        uint32_t nIssued; // the value as the open gave it
        int nArchive;
        std::string key;
        int32_t nPosition = 0;
    };
    struct PlainHandle
    {
        FILE* pMirror = nullptr; // the same file opened alike, or null when not compared
        bool bWritesAllowed = false;
        std::string path;
    };
    struct Search
    {
        std::vector<std::string> expectedDirectories;
        std::vector<std::string> expectedFiles;
        std::vector<std::vector<char>> entries; // what was delivered, as raw records
        bool bChecked = true;                   // the first entry was seen
        bool bDone = false;
    };
    enum class ETarget
    {
        ARCHIVE,
        PLAIN,
        UNKNOWN_ARCHIVE,
        UNKNOWN_PLAIN,
    };

    uint32_t PickHandle(uint32_t nChoice) const;
    uint32_t PickSearch(uint32_t nChoice) const;
    ETarget Resolve(uint32_t hFile, ArchiveHandle** ppArchive, PlainHandle** ppPlain);
    const ArchivedFile& FileOf(const ArchiveHandle& handle) const;

    void Open(const Command& c);
    void Read(const Command& c);
    void Getc(const Command& c);
    void Seek(const Command& c);
    void Tell(const Command& c);
    void Size(const Command& c);
    void Close(const Command& c);
    void WriteSide(const Command& c);
    void FindFirst(const Command& c);
    void FindNext(const Command& c);
    void FindClose(const Command& c);
    void Stat(const Command& c);
    void LocalCopy(const Command& c);
    void OpenTemporary(const Command& c);
    void AbsentArguments(const Command& c);

    void CheckPositions();
    void CheckRecord(const char* pszCall, int32_t eKind) const;
    void CheckSearchResults(const Search& search) const;

    World& m_world;
    int m_nThread;
    std::map<uint32_t, ArchiveHandle> m_archive; // by slot
    std::map<uint32_t, PlainHandle> m_plain;     // by slot
    std::map<uint32_t, Search> m_searches;
    std::vector<uint32_t> m_closedFiles;    // values given out before, now closed
    std::vector<uint32_t> m_closedSearches;
    TWexlaError m_record;
    TWexlaError* m_pRecord = nullptr; // &m_record, or null: the current call gets no record
    std::vector<std::string> m_history;
    bool m_bTrace;
};

// Mount-list changes: one command, run while no other call runs; every
// model hears of an unmount.
void RunMountCommand(World& world, const std::vector<FsModel*>& models, const Command& command);

// One script's stay in the work folder: the loose files put back, the file
// system and its searches as in a fresh process, the working directory the
// work folder (where the mount list is read); the caller's working directory
// back at the end, so that the fuzzer's own relative paths still hold.
class ScriptSession
{
public:
    ScriptSession();
    ~ScriptSession();
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

private:
    std::string m_callerFolder;
};
} // namespace fsfuzz
