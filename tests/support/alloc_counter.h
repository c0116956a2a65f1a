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

// The allocations so far; compare two readings around the path measured.
static inline long AllocationsSoFar(void) { return s_allocations.load(); }

#ifndef LATTICE_SANITIZE

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *ptr, size_t size);

extern "C" void *malloc(size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *ptr, size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(ptr, size);
}
#endif
