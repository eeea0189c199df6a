#pragma once
// A check run in a forked child whose address space may grow by at most a
// budget beyond what it holds at the fork (RLIMIT_AS): a reader that would
// allocate past the budget fails in the child (std::bad_alloc or a crash),
// and so the check fails. AddressSanitizer reserves terabytes of address
// space up front, so under it the budget cannot be set and the check runs
// without one (its outcome is still checked).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace zv_test {

inline constexpr bool kAddressesSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// The process's address space now, in bytes.
inline std::size_t AddressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

// Whether `check` returns true in a child that may take `budget` bytes of
// address space more than it holds at its start.
template <class Check>
bool WithinMemoryBudget(std::size_t budget, Check check) {
    const pid_t child = fork();
    if (child == 0) {
        if (!kAddressesSanitized) {
            const rlim_t most = rlim_t(AddressSpaceBytes() + budget);
            const rlimit limit{most, most};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        }
        bool ok = false;
        try {
            ok = check();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zv_test
