/*
 * Counts failed debug checks and passes each to one replaceable sink, or to stderr while that sink
 * is empty. The skip flag is only stored here: a report made while it is set still counts.
 */
#include "baselib/Check.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

bool g_skipChecks = false;
std::atomic<long> g_failures{0};

// Built on first use, so a check failing during static initialization finds a constructed sink.
AssertSink& CurrentSink() {
    static AssertSink sink;
    return sink;
}

}  // namespace

bool DoDebug() { return g_skipChecks; }
void SetDoDebug(bool skipChecks) { g_skipChecks = skipChecks; }

void _Zv_ASSERT(const char* path, int line) {
    ++g_failures;
    if (const AssertSink& sink = CurrentSink()) {
        sink(path, line);
        return;
    }
    std::fprintf(stderr, "check failed: %s, line %d\n", path ? path : "?", line);
}

AssertSink SetAssertSink(AssertSink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

long AssertCount() { return g_failures.load(); }
