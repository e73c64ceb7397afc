/*
 * Checks an array that keeps its values in blocks of 256 slots, reached through pIndexData, up to
 * 49 blocks. The tests mostly fill it with 0, 1, 2 and so on, so a value tells which position it
 * started from, then compare values by index as well as the block count and the end pointer. A
 * scoped holder runs InitArray before the first use and Reset at the end of each test.
 */
#include "guides/search/Array.h"

#include <gtest/gtest.h>

using namespace orv::guides;

namespace {

struct ScopedArray {
    Array a;
    ScopedArray() { InitArray(&a); }
    ~ScopedArray() { a.Reset(&a); }
    void fill(int32_t count) {
        for (int32_t i = 0; i < count; ++i) ASSERT_NE(a.Append(&a, i), 0);
    }
    intptr_t slot(int32_t block, int32_t index) const { return a.pIndexData[block][index]; }
};

TEST(Array, OutOfRangeIndexesAnswerMinusOneAndChangeNothing) {
    ScopedArray s;
    EXPECT_EQ(s.a.GetValue(&s.a, 0), -1);
    EXPECT_EQ(s.a.pIndexData, nullptr);  // nothing allocated before the first value
    s.fill(3);
    EXPECT_EQ(s.a.GetValue(&s.a, 3), -1);
    EXPECT_EQ(s.a.GetValue(&s.a, -1), -1);
    s.a.Insert(&s.a, 99, 4);
    s.a.Insert(&s.a, 99, -1);
    s.a.Remove(&s.a, 3);
    s.a.Remove(&s.a, -1);
    ASSERT_EQ(s.a.size, 3);
    s.a.Insert(&s.a, 7, 3);  // at size: appends
    EXPECT_EQ(s.a.size, 4);
    EXPECT_EQ(s.a.GetValue(&s.a, 3), 7);
}

TEST(Array, InsertAtFrontOfAFullBlockMovesTheLastValueIntoANewBlock) {
    ScopedArray s;
    s.fill(256);
    EXPECT_EQ(s.a.pIndexNum, 1);
    EXPECT_EQ(s.a.pDataEnd, &s.a.pIndexData[0][255]);  // exactly full: stays on the last slot
    s.a.Insert(&s.a, -5, 0);
    ASSERT_EQ(s.a.pIndexNum, 2);
    EXPECT_EQ(s.a.size, 257);
    EXPECT_EQ(s.slot(0, 0), -5);
    EXPECT_EQ(s.slot(1, 0), 255);
    // Old value i - 1 now sits at i; the one from slot 255 has crossed the block border.
    for (int32_t i = 1; i < 257; ++i) ASSERT_EQ(s.a.GetValue(&s.a, i), i - 1);
    EXPECT_EQ(s.a.pDataEnd, &s.a.pIndexData[1][1]);
}

TEST(Array, RemoveAcrossABlockKeepsOrderAndTheBlock) {
    ScopedArray s;
    s.fill(257);
    s.a.Remove(&s.a, 0);
    EXPECT_EQ(s.a.size, 256);
    EXPECT_EQ(s.a.pIndexNum, 2);
    // Value 256 was alone in the second block and comes down into the slot freed at the end of the
    // first.
    EXPECT_EQ(s.slot(0, 255), 256);
    // 256 values reached by appending leave the end pointer on slot 255; reached by a removal, it
    // points to the start of the second block, which is kept.
    EXPECT_EQ(s.a.pDataEnd, &s.a.pIndexData[1][0]);
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(s.a.GetValue(&s.a, i), i + 1);
    s.a.Remove(&s.a, 255);  // the last value: nothing moves
    EXPECT_EQ(s.a.size, 255);
    EXPECT_EQ(s.a.GetValue(&s.a, 254), 255);
    ASSERT_NE(s.a.Append(&s.a, 1000), 0);
    EXPECT_EQ(s.a.GetValue(&s.a, 255), 1000);
}

TEST(Array, StopsAt12544ValuesAndEmptyOrResetMakeItUsableAgain) {
    ScopedArray s;
    // 49 blocks of 256 slots make 12544; from there Append answers 0 and Insert changes nothing.
    s.fill(kArrayMaxSize);
    EXPECT_EQ(s.a.size, 12544);
    EXPECT_EQ(s.a.pIndexNum, 49);
    EXPECT_EQ(s.a.Append(&s.a, 1), 0);
    s.a.Insert(&s.a, 1, 0);
    EXPECT_EQ(s.a.size, 12544);
    EXPECT_EQ(s.a.GetValue(&s.a, 0), 0);
    EXPECT_EQ(s.a.GetValue(&s.a, 12543), 12543);

    // Emptied, it fills its blocks again from the first.
    ArrayEmpty(&s.a);
    EXPECT_EQ(s.a.size, 0);
    EXPECT_EQ(s.a.pIndexNum, 49);
    EXPECT_EQ(s.a.GetValue(&s.a, 0), -1);
    s.fill(kArrayMaxSize);
    EXPECT_EQ(s.a.pIndexNum, 49);
    EXPECT_EQ(s.a.GetValue(&s.a, 12543), 12543);

    // ArrayEmpty kept the 49 blocks; Reset drops the block list too, and Append then works without
    // another InitArray.
    s.a.Reset(&s.a);
    EXPECT_EQ(s.a.size, 0);
    EXPECT_EQ(s.a.mallocsize, 0);
    EXPECT_EQ(s.a.pIndexData, nullptr);
    ASSERT_NE(s.a.Append(&s.a, 42), 0);
    EXPECT_EQ(s.a.GetValue(&s.a, 0), 42);
}

}  // namespace
