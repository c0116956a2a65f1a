#include <gtest/gtest.h>

#include "platform/platform_sys.h"

// The sequence is the unseeded 15-bit one: known first values, every value
// inside 0..32767, and a reset starts it over.
TEST(GameRand, KnownSequenceRangeAndReset) {
    GameRand_Reset();
    const int first[5] = {41, 18467, 6334, 26500, 19169};
    for (int expected : first) EXPECT_EQ(GameRand(), expected);
    int lo = GAME_RAND_MAX, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        int v = GameRand();
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, GAME_RAND_MAX);
    GameRand_Reset();
    EXPECT_EQ(GameRand(), 41);
}

TEST(Ticks, MonotonicMilliseconds) {
    uint32_t a = GetTickCount();
    uint32_t b = GetTickCount();
    EXPECT_LT((uint32_t)(b - a), 1000u);
}
