// Logging threshold and format, zeroed allocations, and GetRandomValue's
// range and its independence from the game's own random sequence.
#include "platform/platform.h"
#include "platform/platform_sys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Walks the threshold through four settings: at LOG_INFO, debug and trace lines are dropped; at
// LOG_WARNING, info is dropped too; at LOG_NONE, even a fatal line prints nothing; at LOG_ALL,
// debug and fatal both print.
TEST(TraceLog, PrefixesByLevelAndFiltersBelowThreshold) {
    SetTraceLogLevel(LOG_INFO);
    testing::internal::CaptureStderr();
    TraceLog(LOG_INFO, "hello %d %s", 42, "units");
    TraceLog(LOG_WARNING, "low power");
    TraceLog(LOG_ERROR, "bad %c", 'x');
    TraceLog(LOG_DEBUG, "hidden debug");
    TraceLog(LOG_TRACE, "hidden trace");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "INFO: hello 42 units\nWARNING: low power\nERROR: bad x\n");

    SetTraceLogLevel(LOG_WARNING);
    testing::internal::CaptureStderr();
    TraceLog(LOG_INFO, "now hidden");
    TraceLog(LOG_WARNING, "[AudioSystem] Audio device could not be initialized.");
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "WARNING: [AudioSystem] Audio device could not be initialized.\n");

    SetTraceLogLevel(LOG_NONE);
    testing::internal::CaptureStderr();
    TraceLog(LOG_FATAL, "silenced");
    TraceLog(LOG_NONE, "never a level of its own");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    SetTraceLogLevel(LOG_ALL);
    testing::internal::CaptureStderr();
    TraceLog(LOG_DEBUG, "d");
    TraceLog(LOG_FATAL, "f");
    // An unknown level (99) and a null format each print nothing at all, not even a prefix.
    TraceLog(99, "not a level");
    TraceLog(LOG_INFO, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG: d\nFATAL: f\n");
    // Put the threshold back to LOG_INFO so the tests after this one log as the first block
    // expects.
    SetTraceLogLevel(LOG_INFO);
}

// 5000 characters must come out longer than 100 and shorter than 1100 bytes, still starting with
// the prefix and ending in a newline, so an overlong message is cut rather than written past its
// buffer.
TEST(TraceLog, LongMessageIsCutNotOverrun) {
    std::string big(5000, 'z');
    testing::internal::CaptureStderr();
    TraceLog(LOG_WARNING, "%s", big.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    ASSERT_GT(out.size(), 100u);
    EXPECT_LT(out.size(), 1100u);
    EXPECT_EQ(out.rfind("WARNING: zzz", 0), 0u);
    EXPECT_EQ(out.back(), '\n');
}

TEST(Mem, AllocIsZeroedAndReallocKeepsContents) {
    unsigned char *p = (unsigned char *)MemAlloc(4096);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    memset(p, 0xAB, 4096);
    // Growing to 1 MiB must keep the first 4096 bytes that were set to 0xAB.
    p = (unsigned char *)MemRealloc(p, 1 << 20);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0xAB) << i;
    MemFree(p);
    MemFree(nullptr);  // harmless, like free
}

TEST(GetRandomValue, StaysInsideInclusiveRangeEitherOrder) {
    struct Case {
        int a, b;
    } cases[] = {{0, 9}, {9, 0}, {-5, 5}, {7, 7}, {100, -100}, {0, 1}};
    for (const Case &c : cases) {
        // The bounds may come in either order, e.g. {100, -100} gives lo -100 and hi 100; {7, 7}
        // makes both ends the single value 7.
        int lo = c.a < c.b ? c.a : c.b, hi = c.a < c.b ? c.b : c.a;
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 4000; ++i) {
            int v = GetRandomValue(c.a, c.b);
            ASSERT_GE(v, lo) << c.a << ".." << c.b;
            ASSERT_LE(v, hi) << c.a << ".." << c.b;
            sawLo |= v == lo;
            sawHi |= v == hi;
        }
        EXPECT_TRUE(sawLo && sawHi) << "both ends reachable for " << c.a << ".." << c.b;
    }
    // The full int range must not overflow the span computation.
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 200; ++i) {
        // Every int is a possible result here, more values than an int can count, yet 200 draws
        // must show both signs.
        int v = GetRandomValue(INT_MAX, INT_MIN);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

// Five GetRandomValue calls before each GameRand must leave the eight values after a reset
// unchanged, so the two draw from separate state.
TEST(GetRandomValue, DoesNotAdvanceTheGameSequence) {
    GameRand_Reset();
    int expected[8];
    for (int &e : expected) e = GameRand();

    GameRand_Reset();
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 5; ++k) GetRandomValue(0, 32767);
        EXPECT_EQ(GameRand(), expected[i]) << i;
    }
}

}  // namespace
