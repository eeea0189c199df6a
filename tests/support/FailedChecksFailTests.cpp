// A failed internal check during a test is a fault of the code under test
// unless the test installs a sink of its own to expect it.
#include "baselib/Check.h"

#include <gtest/gtest.h>

namespace {

class FailedChecksFailTests : public ::testing::Environment {
public:
    void SetUp() override {
        SetAssertSink([](const char* path, int line) {
            ADD_FAILURE() << "check failed: " << path << ", line " << line;
        });
    }
};

const auto* const kInstalled = ::testing::AddGlobalTestEnvironment(new FailedChecksFailTests);

}  // namespace
