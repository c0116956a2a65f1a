// Counts every malloc, calloc and realloc of the process, for tests that
// show a path allocates nothing once warm. It replaces those functions, so
// include it in exactly one file of a test executable. AddressSanitizer
// owns malloc itself and a second replacement breaks its start-up: in the
// sanitizer build (LATTICE_SANITIZE) nothing is replaced and the tests
// that count skip themselves.
#pragma once

#include <atomic>
#include <cstdlib>

static std::atomic<long> s_allocations{0};

// Allocations made on this thread while counting is paused, not in the
// count above.
static thread_local int s_allocationsPaused = 0;
static thread_local long s_allocationsSetAside = 0;

// The allocations so far; compare two readings around the path measured.
static inline long AllocationsSoFar(void) { return s_allocations.load(); }

// Pauses and resumes counting on the calling thread only (pairs may nest),
// to leave out a library call whose own allocations a test does not judge;
// other threads still count. What a pause leaves out is tallied apart.
static inline void AllocationCounting_Pause(void) { ++s_allocationsPaused; }
static inline void AllocationCounting_Resume(void) { --s_allocationsPaused; }
static inline long AllocationsSetAsideOnThisThread(void) { return s_allocationsSetAside; }

static inline void CountAllocation(void) {
    if (s_allocationsPaused > 0)
        ++s_allocationsSetAside;
    else
        s_allocations.fetch_add(1, std::memory_order_relaxed);
}

#ifndef LATTICE_SANITIZE

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *ptr, size_t size);

extern "C" void *malloc(size_t size) {
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *ptr, size_t size) {
    CountAllocation();
    return __libc_realloc(ptr, size);
}
#endif
