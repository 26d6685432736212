// The handle tables' slot table: slots handed out and reused as before, and
// lookups without a lock while another thread opens and closes.
#include "wrapper/slot_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
int g_values[4096];
int* V(int i)
{
    return &g_values[i];
}
} // namespace

TEST(SlotTable, SlotsAreHandedOutAndReusedInOrder)
{
    CSlotTable<int*> table(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.Add(V(i)), i);
    int* p = nullptr;
    EXPECT_TRUE(table.Remove(1, &p));
    EXPECT_EQ(p, V(1));
    EXPECT_FALSE(table.Remove(1, &p));
    EXPECT_FALSE(table.Get(1, &p));
    EXPECT_TRUE(table.Remove(0, &p));
    EXPECT_EQ(table.Add(V(10)), 0); // most recently freed first
    EXPECT_EQ(table.Add(V(11)), 1);
    EXPECT_EQ(table.Add(nullptr), 3); // a null value is a slot in use
    EXPECT_TRUE(table.Get(3, &p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(table.Add(V(4)), 4);
    EXPECT_EQ(table.Add(V(5)), -1); // the limit
    EXPECT_FALSE(table.Get(5, &p));
    EXPECT_FALSE(table.Get(UINT32_MAX, &p));
    table.FreeAll();
    EXPECT_EQ(table.SlotCount(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.Add(V(i)), i);
    table.Clear();
    EXPECT_EQ(table.SlotCount(), 0u);
    EXPECT_EQ(table.Add(V(0)), 0);
}

TEST(SlotTable, LookupsNeedNoLockWhileTheTableGrowsAndShrinks)
{
    // Readers resolve the slots they own while one thread (the owner of the
    // table's lock) adds and removes others, growing the table across
    // several segments. Run under ThreadSanitizer too.
    CSlotTable<int*> table(1u << 20);
    constexpr int kOwned = 64;
    for (int i = 0; i < kOwned; ++i)
        ASSERT_EQ(table.Add(V(i)), i);
    std::atomic<bool> bDone{false};
    std::atomic<int> nWrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
    {
        readers.emplace_back([&] {
            while (!bDone.load())
            {
                for (int i = 0; i < kOwned; ++i)
                {
                    int* p = nullptr;
                    if (!table.Get(static_cast<uint32_t>(i), &p) || p != V(i))
                        ++nWrong;
                }
            }
        });
    }
    std::vector<uint32_t> added;
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        for (int i = 0; i < 3000; ++i)
            added.push_back(static_cast<uint32_t>(table.Add(V(kOwned + i % 1000))));
        for (uint32_t nSlot : added)
        {
            int* p = nullptr;
            ASSERT_TRUE(table.Remove(nSlot, &p));
        }
        added.clear();
    }
    bDone = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_GE(table.SlotCount(), 3000u + kOwned);
}
