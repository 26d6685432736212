// One entry of a store's table of open chunk files.
#pragma once

#include "core/platform.h"
#include "qarlib/chunkfileviews.h"

#include <atomic>
#include <cstdint>

struct ChunkFileSlot
{
    // The chunk held here; -1 while free. Written once, under the store lock,
    // after hFile and views, so a reader that sees its archive index may use
    // both without the lock.
    std::atomic<int32_t> nArchiveIndex{-1};
    PlatFile hFile = PLAT_INVALID_FILE; // kept open until the store is destroyed
    bool bOpenFailureReported = false;  // under the store lock
    CChunkFileViews views;              // mapped windows of the file, when the store maps

    // Bytes read from the file with positional reads (into blocks or
    // directly), for measuring; one relaxed add beside each system call.
    std::atomic<int64_t> nBytesRead{0};
};
