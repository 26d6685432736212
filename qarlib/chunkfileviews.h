// Mapped views of one chunk file. The file is cut into windows of 16 MiB
// (a power of two, at least 64 KiB; tests choose smaller ones) at multiples
// of it; a window is mapped read-only the
// first time a read falls inside it and stays mapped until the store is
// destroyed, so a read inside a mapped window is one copy, with no system
// call, no lock and nothing written that another reader reads. Windows only
// ever go from unmapped to mapped (or to "cannot be mapped"), which is what
// lets readers use them without a lock or a reference count.
//
// All stores of the process share one budget of address space for their
// windows (ChunkViewBudget): a 32-bit game keeps its address space for
// itself: at most 128 MiB in a 32-bit process. A read that no window can serve (budget spent, mapping refused,
// past the end the file had when opened, across two windows) is left to the
// caller's positional read, which delivers the same bytes.
#pragma once

#include "core/platform.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The process-wide address-space budget of mapped chunk-file windows and
// their size. All fields are atomics: windows are charged and released
// without a lock.
struct ChunkViewBudget
{
    static constexpr int64_t DEFAULT_WINDOW_SIZE = 16 << 20;
    // Size of the windows of chunk files opened from now on.
    std::atomic<int64_t> nWindowSize{DEFAULT_WINDOW_SIZE};

    // Bytes of windows the process may have mapped at once. From the
    // environment variable WEXLA_QAR_MAP_MIB (MiB; 0 turns mapping off) when
    // set, else DEFAULT_LIMIT.
    std::atomic<int64_t> nLimit{-1}; // -1: not yet read from the environment
    std::atomic<int64_t> nMapped{0};

    // 128 MiB in a 32-bit process, 4 GiB in a 64-bit one.
    static constexpr int64_t DEFAULT_LIMIT = sizeof(void*) == 4 ? (int64_t{128} << 20) : (int64_t{4} << 30);
};

// The budget's limit in bytes, read from the environment on first use.
int64_t ChunkViews_GetLimit();
// Replaces the limit (bytes; 0 maps nothing) for windows mapped from now on.
void ChunkViews_SetLimit(int64_t nBytes);
// Bytes of windows mapped in the process right now.
int64_t ChunkViews_GetMappedBytes();
// Window size for chunk files opened from now on: rounded down to a power
// of two, at least PLAT_VIEW_ALIGNMENT.
void ChunkViews_SetWindowSize(int64_t nBytes);
int64_t ChunkViews_GetWindowSize();

class CChunkFileViews
{
public:
    CChunkFileViews() = default;
    ~CChunkFileViews() { Release(); }
    CChunkFileViews(const CChunkFileViews&) = delete;
    CChunkFileViews& operator=(const CChunkFileViews&) = delete;

    // Sets up the windows of an open file of nFileSize bytes. Called once,
    // before any reader can reach this object; the file stays open while
    // windows may still be mapped.
    void Init(PlatFile hFile, int64_t nFileSize);

    // Copies nCount bytes at nOffset when they lie inside one window that is
    // mapped or can be mapped now; false (nothing copied) otherwise.
    bool Copy(int64_t nOffset, void* pDest, int32_t nCount);

    // Unmaps every window and gives its bytes back to the budget.
    void Release();

    // Bytes of this file's windows that are mapped.
    int64_t MappedBytes() const;

private:
    const unsigned char* MapWindow(size_t nWindow);
    size_t WindowLength(size_t nWindow) const;

    PlatFile m_hFile = PLAT_INVALID_FILE;
    int64_t m_nFileSize = 0;
    int64_t m_nWindowSize = ChunkViewBudget::DEFAULT_WINDOW_SIZE;
    int m_nWindowShift = 24; // log2 of the window size: no 64-bit division per read
    size_t m_nWindows = 0;
    // Per window: null until tried, then its view or NOT_MAPPABLE.
    std::unique_ptr<std::atomic<const unsigned char*>[]> m_windows;
};
