/*
 * Serves reads of one chunk file from fixed-size windows that are mapped on first use, charging
 * each mapping to a single process-wide byte budget in g_chunkViewBudget. Init sizes the
 * per-window pointer array from the file size and the window size in force at that moment. Copy
 * turns an offset into a window index and an in-window offset with a shift and a mask, then maps
 * the window through MapWindow if needed, and copies. MapWindow charges the budget before mapping,
 * and refunds it when mapping fails or when another reader publishes first. Release unmaps every
 * window and refunds it; the limit comes from the environment on first use unless
 * ChunkViews_SetLimit stored one before.
 */
#include "qarlib/chunkfileviews.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Shared by every CChunkFileViews in the process; nLimit starts at -1 so that the first
// ChunkViews_GetLimit reads the environment.
ChunkViewBudget g_chunkViewBudget;

// Marks a window that cannot be mapped: it is not tried again.
const unsigned char* const NOT_MAPPABLE = reinterpret_cast<const unsigned char*>(1);

// Reads the value as whole MiB. It falls back to DEFAULT_LIMIT when the variable is unset, when
// its length does not fit the buffer, when it is not a non-negative decimal, or when characters
// trail it: "256" gives 256 MiB on 64-bit, while "12x" gives the default.
int64_t LimitFromEnvironment()
{
    char szValue[32];
    const uint32_t n = Plat_ReadEnvironmentVariable("WEXLA_QAR_MAP_MIB", szValue, sizeof(szValue));
    if (n == 0 || n >= sizeof(szValue))
        return ChunkViewBudget::DEFAULT_LIMIT;
    char* pEnd = nullptr;
    const long long nMiB = strtoll(szValue, &pEnd, 10);
    if (pEnd == szValue || *pEnd != '\0' || nMiB < 0)
        return ChunkViewBudget::DEFAULT_LIMIT;
    // Never more than the address space could hold.
    const long long nMaxMiB = ChunkViewBudget::DEFAULT_LIMIT >> 20;
    // Clamping to DEFAULT_LIMIT's MiB count before the shift caps "256" at 128 MiB in a 32-bit
    // process, and it keeps the shift from overflowing.
    return static_cast<int64_t>(nMiB > nMaxMiB ? nMaxMiB : nMiB) << 20;
}

// Charges nBytes to the budget; false (nothing charged) when they do not fit.
bool Charge(int64_t nBytes)
{
    const int64_t nLimit = ChunkViews_GetLimit();
    // Adds first and checks afterwards, so no lock is needed; a charge that pushes the total past
    // the limit is taken back at once and reported as refused.
    const int64_t nAfter = g_chunkViewBudget.nMapped.fetch_add(nBytes, std::memory_order_relaxed) + nBytes;
    if (nAfter <= nLimit)
        return true;
    g_chunkViewBudget.nMapped.fetch_sub(nBytes, std::memory_order_relaxed);
    return false;
}

void Refund(int64_t nBytes)
{
    g_chunkViewBudget.nMapped.fetch_sub(nBytes, std::memory_order_relaxed);
}
} // namespace

// When the limit is still -1, it reads the environment and tries to publish the result. If another
// thread or ChunkViews_SetLimit stored a value first, the compare-exchange fails and writes that
// value into nUnset, which is returned instead.
int64_t ChunkViews_GetLimit()
{
    int64_t nLimit = g_chunkViewBudget.nLimit.load(std::memory_order_relaxed);
    if (nLimit < 0)
    {
        int64_t nUnset = -1;
        nLimit = LimitFromEnvironment();
        if (!g_chunkViewBudget.nLimit.compare_exchange_strong(nUnset, nLimit, std::memory_order_relaxed))
            nLimit = nUnset;
    }
    return nLimit;
}

void ChunkViews_SetLimit(int64_t nBytes)
{
    // Negative values become 0. Windows already mapped stay mapped and charged; only later charges
    // see the new limit.
    g_chunkViewBudget.nLimit.store(nBytes < 0 ? 0 : nBytes, std::memory_order_relaxed);
}

int64_t ChunkViews_GetMappedBytes()
{
    return g_chunkViewBudget.nMapped.load(std::memory_order_relaxed);
}

void ChunkViews_SetWindowSize(int64_t nBytes)
{
    int64_t nSize = PLAT_VIEW_ALIGNMENT;
    // Doubles from the alignment while the next power of two still fits both nBytes and 1 GiB. A
    // request of three alignments gives two, and any request below the alignment gives the
    // alignment itself.
    while (nSize * 2 <= nBytes && nSize * 2 <= (int64_t{1} << 30))
        nSize *= 2;
    g_chunkViewBudget.nWindowSize.store(nSize, std::memory_order_relaxed);
}

int64_t ChunkViews_GetWindowSize()
{
    return g_chunkViewBudget.nWindowSize.load(std::memory_order_relaxed);
}

void CChunkFileViews::Init(PlatFile hFile, int64_t nFileSize)
{
    Release();
    m_hFile = hFile;
    m_nFileSize = nFileSize > 0 ? nFileSize : 0;
    // The window size is read once here, so a later ChunkViews_SetWindowSize leaves this file's
    // windows as they are; the shift below is exact because the size is a power of two.
    m_nWindowSize = ChunkViews_GetWindowSize();
    m_nWindowShift = 0;
    while ((int64_t{1} << m_nWindowShift) < m_nWindowSize)
        ++m_nWindowShift;
    // Ceiling division: a 40 MiB file with 16 MiB windows gets 3 windows, the last one 8 MiB long.
    // An empty file gets none, so every Copy then returns false.
    m_nWindows = static_cast<size_t>((m_nFileSize + m_nWindowSize - 1) / m_nWindowSize);
    m_windows.reset();
    if (m_nWindows == 0)
        return;
    // With nothrow, a failed allocation leaves the file with no windows, and its reads fall back
    // to the caller.
    m_windows.reset(new (std::nothrow) std::atomic<const unsigned char*>[m_nWindows]);
    if (!m_windows)
    {
        m_nWindows = 0;
        return;
    }
    for (size_t i = 0; i < m_nWindows; ++i)
        m_windows[i].store(nullptr, std::memory_order_relaxed);
}

size_t CChunkFileViews::WindowLength(size_t nWindow) const
{
    const int64_t nStart = static_cast<int64_t>(nWindow) * m_nWindowSize;
    const int64_t nLeft = m_nFileSize - nStart;
    return static_cast<size_t>(nLeft < m_nWindowSize ? nLeft : m_nWindowSize);
}

bool CChunkFileViews::Copy(int64_t nOffset, void* pDest, int32_t nCount)
{
    if (nOffset < 0 || nCount <= 0)
        return false;
    // Shift and mask stand in for division: with 16 MiB windows, offset 20 MiB is window 1, 4 MiB
    // in.
    const size_t nWindow = static_cast<size_t>(nOffset >> m_nWindowShift);
    if (nWindow >= m_nWindows)
        return false;
    const int64_t nInWindow = nOffset & (m_nWindowSize - 1);
    // Past the window's end: across two windows, or past the file's end.
    if (nInWindow + nCount > static_cast<int64_t>(WindowLength(nWindow)))
        return false;
    // The acquire load pairs with MapWindow's acq_rel publish, so a reader that sees the pointer
    // also sees a completed mapping.
    const unsigned char* pView = m_windows[nWindow].load(std::memory_order_acquire);
    if (!pView)
        pView = MapWindow(nWindow);
    if (pView == NOT_MAPPABLE)
        return false;
    memcpy(pDest, pView + nInWindow, static_cast<size_t>(nCount));
    return true;
}

const unsigned char* CChunkFileViews::MapWindow(size_t nWindow)
{
    const size_t nLength = WindowLength(nWindow);
    const unsigned char* pView = NOT_MAPPABLE;
    // If the budget refuses, NOT_MAPPABLE is still published, so later reads of this window go
    // straight to the fallback without charging again.
    if (Charge(static_cast<int64_t>(nLength)))
    {
        pView = static_cast<const unsigned char*>(
            Plat_MapFileView(m_hFile, static_cast<int64_t>(nWindow) * m_nWindowSize, nLength));
        if (!pView)
        {
            Refund(static_cast<int64_t>(nLength));
            pView = NOT_MAPPABLE;
        }
    }
    // Two readers may map the same window at once: the first to publish
    // wins, the other gives its view back.
    const unsigned char* pExpected = nullptr;
    // When the exchange fails it loads the winner's value into pExpected, and that value is
    // returned below; it may itself be NOT_MAPPABLE.
    if (m_windows[nWindow].compare_exchange_strong(pExpected, pView, std::memory_order_acq_rel))
        return pView;
    if (pView != NOT_MAPPABLE)
    {
        Plat_UnmapFileView(pView, nLength);
        Refund(static_cast<int64_t>(nLength));
    }
    return pExpected;
}

void CChunkFileViews::Release()
{
    for (size_t i = 0; i < m_nWindows; ++i)
    {
        // The exchange leaves null behind, so the second Release run by the destructor, after the
        // store's explicit call, unmaps and refunds nothing twice.
        const unsigned char* pView = m_windows[i].exchange(nullptr, std::memory_order_relaxed);
        if (pView && pView != NOT_MAPPABLE)
        {
            Plat_UnmapFileView(pView, WindowLength(i));
            Refund(static_cast<int64_t>(WindowLength(i)));
        }
    }
}

int64_t CChunkFileViews::MappedBytes() const
{
    int64_t nBytes = 0;
    for (size_t i = 0; i < m_nWindows; ++i)
    {
        const unsigned char* pView = m_windows[i].load(std::memory_order_relaxed);
        if (pView && pView != NOT_MAPPABLE)
            nBytes += static_cast<int64_t>(WindowLength(i));
    }
    return nBytes;
}
