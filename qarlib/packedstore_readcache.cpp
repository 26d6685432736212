#include "qarlib/packedstore_readcache.h"

#include "qarlib/chunkfileslot.h"

#include <cstring>
#include <mutex>
#include <new>

CPackedStoreReadCache::~CPackedStoreReadCache()
{
    for (Block& block : m_blocks)
        delete[] block.pBuffer;
}

void CPackedStoreReadCache::SetBlockLimit(int nBlocks)
{
    m_nBlockLimit = nBlocks < 1 ? 1 : (nBlocks > MAX_BLOCKS ? MAX_BLOCKS : nBlocks);
}

namespace
{
// The calling thread's recent reads of chunk files, one record per file:
// sequential runs are told per thread, so that telling them writes nothing
// another reader reads, and one thread's reads do not break another's run.
struct ThreadReadRun
{
    const ChunkFileSlot* pSlot = nullptr;
    int64_t nNextOffset = 0;       // where this thread's last read of the file ended
    int32_t nRun = 0;              // reads in a row that began where the one before ended
    int64_t nLastBlockStart = -1;  // the block this thread loaded last from the file
};
constexpr int kThreadRuns = 4;
struct ThreadReadRuns
{
    ThreadReadRun runs[kThreadRuns];
    int nNextVictim = 0;
};
thread_local ThreadReadRuns t_readRuns;

// The record of this file, or a fresh one in place of the oldest.
ThreadReadRun& RunOf(const ChunkFileSlot& slot)
{
    ThreadReadRuns& runs = t_readRuns;
    for (ThreadReadRun& run : runs.runs)
    {
        if (run.pSlot == &slot)
            return run;
    }
    ThreadReadRun& run = runs.runs[runs.nNextVictim];
    runs.nNextVictim = (runs.nNextVictim + 1) % kThreadRuns;
    run = ThreadReadRun();
    run.pSlot = &slot;
    return run;
}
} // namespace

int32_t CPackedStoreReadCache::Read(ChunkFileSlot& slot, int32_t nArchiveIndex, int64_t nFileOffset,
                                    void* pDest, int32_t nCount)
{
    // Offsets are 31-bit: bytes at 2 GiB and beyond cannot be addressed.
    if (nFileOffset < 0 || nFileOffset >= INT32_MAX || nCount <= 0)
        return 0;
    if (nCount > INT32_MAX - nFileOffset)
        nCount = static_cast<int32_t>(INT32_MAX - nFileOffset);
    auto* pOut = static_cast<unsigned char*>(pDest);
    if (m_bMappedReads && nCount < DIRECT_READ_SIZE && slot.views.Copy(nFileOffset, pOut, nCount))
        return nCount;
    return ReadThroughBlocks(slot, nArchiveIndex, nFileOffset, pOut, nCount);
}

int32_t CPackedStoreReadCache::ReadThroughBlocks(ChunkFileSlot& slot, int32_t nArchiveIndex, int64_t nFileOffset,
                                                 unsigned char* pOut, int32_t nCount)
{
    ThreadReadRun& run = RunOf(slot);
    const bool bContinues = nFileOffset >= run.nNextOffset && nFileOffset - run.nNextOffset <= SEQUENTIAL_GAP;
    run.nRun = bContinues ? run.nRun + 1 : 0;

    int32_t nGot = -1;
    if (nCount < DIRECT_READ_SIZE)
    {
        if (m_bAnyBlock.load(std::memory_order_acquire) && CopyFromBlock(nArchiveIndex, nFileOffset, pOut, nCount))
        {
            nGot = nCount;
        }
        else if (run.nRun >= 2)
        {
            // Inside the block loaded last: it was taken before the reads
            // passed it (or the read runs past its end), so read directly.
            if (run.nLastBlockStart < 0 || nFileOffset < run.nLastBlockStart ||
                nFileOffset >= run.nLastBlockStart + BLOCK_SIZE)
                nGot = LoadAndCopy(slot, nArchiveIndex, nFileOffset, pOut, nCount, &run.nLastBlockStart);
        }
    }
    if (nGot < 0)
    {
        nGot = static_cast<int32_t>(Plat_ReadFileAt(slot.hFile, nFileOffset, pOut, static_cast<size_t>(nCount)));
        slot.nBytesRead.fetch_add(nGot, std::memory_order_relaxed);
    }
    run.nNextOffset = nFileOffset + nGot;
    return nGot;
}

bool CPackedStoreReadCache::CopyFromBlock(int32_t nArchiveIndex, int64_t nFileOffset, unsigned char* pDest,
                                          int32_t nCount)
{
    std::shared_lock<std::shared_mutex> shared(m_lock);
    for (int i = 0; i < m_nBlockLimit; ++i)
    {
        Block& block = m_blocks[i];
        if (block.nArchiveIndex == nArchiveIndex && nFileOffset >= block.nStart &&
            nFileOffset + nCount <= block.nStart + block.nLength)
        {
            memcpy(pDest, block.pBuffer + (nFileOffset - block.nStart), static_cast<size_t>(nCount));
            Stamp(block);
            return true;
        }
    }
    return false;
}

int32_t CPackedStoreReadCache::LoadAndCopy(ChunkFileSlot& slot, int32_t nArchiveIndex, int64_t nFileOffset,
                                           unsigned char* pDest, int32_t nCount, int64_t* pnLoadedStart)
{
    Block* pBlock = nullptr;
    {
        // An empty record first, else the least recently used one; never
        // one that another reader is filling.
        std::unique_lock<std::shared_mutex> exclusive(m_lock);
        for (int i = 0; i < m_nBlockLimit; ++i)
        {
            Block& block = m_blocks[i];
            if (block.bLoading)
                continue;
            if (block.nArchiveIndex < 0)
            {
                pBlock = &block;
                break;
            }
            if (!pBlock || block.nLastUse.load(std::memory_order_relaxed) <
                               pBlock->nLastUse.load(std::memory_order_relaxed))
                pBlock = &block;
        }
        if (!pBlock)
            return -1;
        pBlock->bLoading = true;
        pBlock->nArchiveIndex = -1;
    }

    // The record is this reader's alone until it is published again.
    if (!pBlock->pBuffer)
        pBlock->pBuffer = new (std::nothrow) unsigned char[BLOCK_SIZE];
    unsigned char* pBuffer = pBlock->pBuffer;
    int64_t nWant = BLOCK_SIZE;
    if (nWant > INT32_MAX - nFileOffset)
        nWant = INT32_MAX - nFileOffset;
    int32_t nRead = 0;
    int32_t nGot = -1;
    if (pBuffer)
    {
        nRead = static_cast<int32_t>(Plat_ReadFileAt(slot.hFile, nFileOffset, pBuffer, static_cast<size_t>(nWant)));
        slot.nBytesRead.fetch_add(nRead, std::memory_order_relaxed);
        nGot = nRead < nCount ? nRead : nCount;
        memcpy(pDest, pBuffer, static_cast<size_t>(nGot));
        *pnLoadedStart = nFileOffset;
    }

    std::unique_lock<std::shared_mutex> exclusive(m_lock);
    pBlock->bLoading = false;
    if (nRead > 0)
    {
        pBlock->nArchiveIndex = nArchiveIndex;
        pBlock->nStart = nFileOffset;
        pBlock->nLength = nRead;
        Stamp(*pBlock);
        m_bAnyBlock.store(true, std::memory_order_release);
    }
    return nGot;
}
