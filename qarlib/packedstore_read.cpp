// CPackedStore: reading file data from the preload bytes, the chunk files and
// the in-directory data, and the table of open chunk files.
#include "qarlib/packedstore.h"

#include "core/dbg.h"
#include "qarlib/qarformat.h"
#include "util/strtools.h"

#include <cstring>

// Builds the path of an archive index's data file from the base path. The directory index names
// the directory file itself, and a base path that already contains ".qar" (any letter case) is
// used as it is. Any other index gets a three-digit suffix, so base "pak" with index 7 gives
// "pak_007.qar".
void CPackedStore::GetDataFileName(char* pszOut, int nOutSize, int32_t nArchiveIndex) const
{
    if (nArchiveIndex == QAR_DIRECTORY_ARCHIVE_INDEX)
    {
        if (V_FindNoCase(m_szBasePath, ".qar"))
            V_CopyBounded(pszOut, m_szBasePath, nOutSize);
        else
            V_FormatBounded(pszOut, nOutSize, "%s_dir.qar", m_szBasePath);
    }
    else
    {
        V_FormatBounded(pszOut, nOutSize, "%s_%03d.qar", m_szBasePath, nArchiveIndex);
    }
}

ChunkFileSlot* CPackedStore::GetChunkFile(int32_t nArchiveIndex)
{
    // CHUNK_SLOTS is a power of two, so the mask picks the slot as index mod 512. Indices 1 and
    // 513 share slot 1: once one of them is open, the other fails below.
    ChunkFileSlot& slot = m_chunkSlots[nArchiveIndex & (CHUNK_SLOTS - 1)];
    // An open slot never changes again: no lock is needed to find it.
    if (slot.nArchiveIndex.load(std::memory_order_acquire) == nArchiveIndex)
        return &slot;
    std::lock_guard<std::mutex> guard(m_storeLock);
    // Under the lock a relaxed load is enough. The release store at the end hands the opened file
    // and views to lock-free readers only after both are set.
    const int32_t nHeld = slot.nArchiveIndex.load(std::memory_order_relaxed);
    if (nHeld == nArchiveIndex)
        return &slot;
    if (nHeld != -1)
    {
        SpewError("Exceeded limit of number of qar files supported (%d)!\n", CHUNK_SLOTS);
        return nullptr; // only reached when the error was not fatal
    }
    char szName[PATH_SIZE];
    GetDataFileName(szName, sizeof(szName), nArchiveIndex);
    slot.hFile = Plat_OpenFileForReading(szName);
    if (slot.hFile == PLAT_INVALID_FILE)
    {
        // The slot stays free, so the next read tries again.
        if (!slot.bOpenFailureReported)
        {
            slot.bOpenFailureReported = true;
            SpewWarning("qar %s: cannot open data file %s\n", m_szBasePath, szName);
        }
        return nullptr;
    }
    slot.views.Init(slot.hFile, Plat_GetFileSize(slot.hFile));
    slot.nArchiveIndex.store(nArchiveIndex, std::memory_order_release);
    return &slot;
}

int64_t CPackedStore::GetChunkBytesRead() const
{
    int64_t nBytes = 0;
    for (const ChunkFileSlot& slot : m_chunkSlots)
        nBytes += slot.nBytesRead.load(std::memory_order_relaxed);
    return nBytes;
}

// Adds up the mapped window sizes of the open slots only.
int64_t CPackedStore::GetMappedBytes() const
{
    int64_t nBytes = 0;
    for (const ChunkFileSlot& slot : m_chunkSlots)
    {
        if (slot.nArchiveIndex.load(std::memory_order_acquire) >= 0)
            nBytes += slot.views.MappedBytes();
    }
    return nBytes;
}

// Copies from the preload bytes first, then from the data part, and advances nPosition by what it
// delivers. For example, with preload 100, position 40, size 300 and 200 bytes asked, it copies 60
// preload bytes and then 140 bytes from nOffset onward.
int32_t CPackedStore::ReadData(CPackedFileHandle& handle, void* pDest, int32_t nNumBytesAsked)
{
    if (handle.nPosition < 0 || !pDest)
        return 0;
    int64_t nLeft = static_cast<int64_t>(handle.nSize) - handle.nPosition;
    if (nNumBytesAsked < nLeft)
        nLeft = nNumBytesAsked;
    if (nLeft <= 0)
        return 0;
    int32_t n = static_cast<int32_t>(nLeft);
    auto* pOut = static_cast<unsigned char*>(pDest);

    int32_t nFromPreload = handle.nPreloadCount - handle.nPosition;
    if (nFromPreload > n)
        nFromPreload = n;
    if (nFromPreload > 0)
    {
        memcpy(pOut, handle.pPreload + handle.nPosition, static_cast<size_t>(nFromPreload));
        pOut += nFromPreload;
        handle.nPosition += nFromPreload;
        n -= nFromPreload;
    }
    else
    {
        // A position already past the preload leaves a negative count here; setting it to zero
        // keeps the returned sum right.
        nFromPreload = 0;
    }
    if (n <= 0)
        return nFromPreload;

    // An unopenable data file delivers the preload bytes only; its file is
    // never touched.
    ChunkFileSlot* pSlot = GetChunkFile(handle.nArchiveIndex);
    if (!pSlot)
        return nFromPreload;

    // Positions past the preload map into the data part, so position 100 with preload 100 reads at
    // nOffset. Data held in the directory file lies after m_nDataStart.
    int64_t nFileOffset = static_cast<int64_t>(handle.nOffset) + handle.nPosition - handle.nPreloadCount;
    if (handle.nArchiveIndex == QAR_DIRECTORY_ARCHIVE_INDEX)
        nFileOffset += m_nDataStart;

    const int32_t nNumBytes = n;
    const int32_t nRead = m_readCache.Read(*pSlot, handle.nArchiveIndex, nFileOffset, pOut, nNumBytes);
    handle.nPosition += nRead;
    Assert(nRead == nNumBytes);
    return nFromPreload + nRead;
}
