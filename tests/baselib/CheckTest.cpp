/*
 * Installs a recording sink, fails one check and verifies that the sink got its path and line, the
 * count rose by one and control came back.
 */
#include "baselib/Check.h"

#include <gtest/gtest.h>

#include <string>

TEST(BaselibCheck, FailedCheckReachesTheInstalledSinkAndReturns) {
    std::string seen;
    int seenLine = 0;
    AssertSink previous = SetAssertSink([&](const char* path, int line) {
        seen = path;
        seenLine = line;
    });
    long before = AssertCount();
    _Zv_ASSERT("VAZ\\Nodes\\Io", 42);
    // Put back before the test ends, because the lambda refers to local variables.
    SetAssertSink(previous);

    EXPECT_EQ(seen, "VAZ\\Nodes\\Io");
    EXPECT_EQ(seenLine, 42);
    EXPECT_EQ(AssertCount(), before + 1);
    EXPECT_FALSE(DoDebug());
}
