// The calling thread's own CPU time in seconds. Frame benchmarks time with
// it: the machine is shared, and the GL driver's worker threads finishing
// earlier work are not the cost being measured.
#pragma once

#include <ctime>

inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}
