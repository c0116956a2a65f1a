// Logging, heap helpers and the throw-away random numbers of the platform
// layer. The game's own reproducible sequence is GameRand (platform_sys);
// GetRandomValue keeps a separate generator so that calling it never shifts
// the sequence the simulation depends on.
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static int s_traceLogLevel = LOG_INFO;
static uint64_t s_randomState = 0;

void SetTraceLogLevel(int logLevel) {
    s_traceLogLevel = logLevel;
}

// One line to stderr, prefixed by the level name. Levels below the current
// threshold, LOG_NONE itself and out-of-range levels print nothing; a null
// format prints nothing.
void TraceLog(int logLevel, const char *text, ...) {
    if (text == nullptr || logLevel < s_traceLogLevel) return;
    const char *prefix = nullptr;
    switch (logLevel) {
        case LOG_TRACE: prefix = "TRACE: "; break;
        case LOG_DEBUG: prefix = "DEBUG: "; break;
        case LOG_INFO: prefix = "INFO: "; break;
        case LOG_WARNING: prefix = "WARNING: "; break;
        case LOG_ERROR: prefix = "ERROR: "; break;
        case LOG_FATAL: prefix = "FATAL: "; break;
        default: return;
    }
    // Formatted into one buffer so concurrent writers (the audio thread may
    // log) do not interleave halves of lines.
    char line[1024];
    int used = snprintf(line, sizeof line, "%s", prefix);
    va_list args;
    va_start(args, text);
    vsnprintf(line + used, sizeof line - (size_t)used - 1, text, args);
    va_end(args);
    fprintf(stderr, "%s\n", line);
}

void *MemAlloc(unsigned int size) {
    return calloc(size, 1);
}

// Like realloc: the grown tail is not cleared.
void *MemRealloc(void *ptr, unsigned int size) {
    return realloc(ptr, size);
}

void MemFree(void *ptr) {
    free(ptr);
}

// xorshift64*, seeded from the clock on first use.
static uint64_t NextRandom64(void) {
    if (s_randomState == 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        s_randomState = ((uint64_t)ts.tv_sec * 1000000007ull) ^ (uint64_t)ts.tv_nsec ^ 0x9E3779B97F4A7C15ull;
        if (s_randomState == 0) s_randomState = 1;
    }
    s_randomState ^= s_randomState >> 12;
    s_randomState ^= s_randomState << 25;
    s_randomState ^= s_randomState >> 27;
    return s_randomState * 2685821657736338717ull;
}

// A value in [min, max] (either order), both ends included. The span is
// computed in 64 bits so INT_MIN..INT_MAX does not overflow.
int GetRandomValue(int min, int max) {
    if (min > max) {
        int t = min;
        min = max;
        max = t;
    }
    uint64_t span = (uint64_t)((int64_t)max - (int64_t)min) + 1u;
    return (int)((int64_t)min + (int64_t)(NextRandom64() % span));
}
