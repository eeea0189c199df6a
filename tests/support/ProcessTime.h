#pragma once
// The CPU time this process has used, for tests that compare what two shapes
// of work cost (a ratio of CPU times, never a wall-clock bound).
#include <ctime>

namespace zv_test {

inline double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace zv_test
