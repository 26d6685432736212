// A growable table of numbered slots for handle tables: a handle resolves to
// its value by direct indexing, freed slots are reused most-recently-freed
// first, and the table grows by one slot at its end when none is free.
// Add, Remove, FreeAll, Clear and ForEach are not locked: the owner guards
// them. Get needs no lock: slots live in segments that never move while the
// table lives, and each slot is one atomic word, so threads resolving their
// handles do not wait for each other nor for a thread that opens or closes
// another file. (A handle resolved while another thread closes that same
// handle is the callers' race, as it always was.)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class CSlotTable
{
    static_assert(std::is_pointer<T>::value, "slot values are pointers");

public:
    // nSlotLimit: every slot index stays below it (at most 2^31).
    explicit CSlotTable(uint32_t nSlotLimit) : m_nSlotLimit(nSlotLimit) {}
    ~CSlotTable() { Clear(); }
    CSlotTable(const CSlotTable&) = delete;
    CSlotTable& operator=(const CSlotTable&) = delete;

    // The slot that now holds the value, or -1 when the limit is reached.
    int64_t Add(T value)
    {
        uint32_t nSlot;
        if (!m_freeSlots.empty())
        {
            nSlot = m_freeSlots.back();
            m_freeSlots.pop_back();
        }
        else
        {
            nSlot = m_nSlots.load(std::memory_order_relaxed);
            if (nSlot >= m_nSlotLimit || !Reserve(nSlot))
                return -1;
        }
        Word(nSlot).store(Encode(value), std::memory_order_release);
        if (nSlot == m_nSlots.load(std::memory_order_relaxed))
            m_nSlots.store(nSlot + 1, std::memory_order_release);
        return nSlot;
    }

    // True when the slot is in use; its value is stored in *pValue.
    bool Get(uint32_t nSlot, T* pValue) const
    {
        if (nSlot >= m_nSlots.load(std::memory_order_acquire))
            return false;
        const uintptr_t nWord = const_cast<CSlotTable*>(this)->Word(nSlot).load(std::memory_order_acquire);
        if (!(nWord & IN_USE))
            return false;
        *pValue = reinterpret_cast<T>(nWord & ~IN_USE);
        return true;
    }

    // Frees a slot in use and hands back its value; false for any other slot.
    bool Remove(uint32_t nSlot, T* pValue)
    {
        if (!Get(nSlot, pValue))
            return false;
        Word(nSlot).store(0, std::memory_order_release);
        m_freeSlots.push_back(nSlot);
        return true;
    }

    // Calls fn(value) for every slot in use, in slot order.
    template <typename Fn>
    void ForEach(Fn fn) const
    {
        const uint32_t nSlots = m_nSlots.load(std::memory_order_relaxed);
        for (uint32_t nSlot = 0; nSlot < nSlots; ++nSlot)
        {
            T value;
            if (Get(nSlot, &value))
                fn(value);
        }
    }

    // Frees every slot, keeping the table's size, so that slots are handed
    // out again in ascending order from 0.
    void FreeAll()
    {
        m_freeSlots.clear();
        for (uint32_t nSlot = m_nSlots.load(std::memory_order_relaxed); nSlot-- > 0;)
        {
            Word(nSlot).store(0, std::memory_order_release);
            m_freeSlots.push_back(nSlot);
        }
    }

    // Back to no slots at all. No Get may run meanwhile.
    void Clear()
    {
        m_nSlots.store(0, std::memory_order_release);
        m_freeSlots.clear();
        for (auto& segment : m_segments)
            delete[] segment.exchange(nullptr, std::memory_order_relaxed);
    }

    uint32_t SlotCount() const { return m_nSlots.load(std::memory_order_relaxed); }

private:
    static constexpr uintptr_t IN_USE = 1; // values are pointers to aligned objects (or null)
    // Segment k holds 2^(k + FIRST_BITS) slots: slot s is at (s + 2^FIRST_BITS)
    // less the segment's first power of two.
    static constexpr int FIRST_BITS = 6;
    static constexpr int SEGMENTS = 32 - FIRST_BITS;

    static uintptr_t Encode(T value) { return reinterpret_cast<uintptr_t>(value) | IN_USE; }

    static int SegmentOf(uint32_t nSlot, uint32_t* pnIndex)
    {
        const uint64_t n = static_cast<uint64_t>(nSlot) + (uint64_t{1} << FIRST_BITS);
        int nBit = 63;
        while (!(n >> nBit))
            --nBit;
        *pnIndex = static_cast<uint32_t>(n - (uint64_t{1} << nBit));
        return nBit - FIRST_BITS;
    }

    std::atomic<uintptr_t>& Word(uint32_t nSlot)
    {
        uint32_t nIndex;
        const int nSegment = SegmentOf(nSlot, &nIndex);
        return m_segments[nSegment].load(std::memory_order_acquire)[nIndex];
    }

    // Makes sure the segment of nSlot exists; false when it cannot be had.
    bool Reserve(uint32_t nSlot)
    {
        uint32_t nIndex;
        const int nSegment = SegmentOf(nSlot, &nIndex);
        if (nSegment >= SEGMENTS)
            return false;
        if (m_segments[nSegment].load(std::memory_order_relaxed))
            return true;
        const size_t nSize = size_t{1} << (nSegment + FIRST_BITS);
        auto* pWords = new (std::nothrow) std::atomic<uintptr_t>[nSize];
        if (!pWords)
            return false;
        for (size_t i = 0; i < nSize; ++i)
            pWords[i].store(0, std::memory_order_relaxed);
        m_segments[nSegment].store(pWords, std::memory_order_release);
        return true;
    }

    uint32_t m_nSlotLimit;
    std::atomic<uint32_t> m_nSlots{0}; // slots handed out at the end so far
    std::atomic<std::atomic<uintptr_t>*> m_segments[SEGMENTS] = {};
    std::vector<uint32_t> m_freeSlots; // the back is handed out next
};
