/*
 * Registers the Qt environment that googletest sets up around the tests.
 */
#include "GuikitSupport.h"

namespace {
// Initialised before main's RUN_ALL_TESTS; googletest owns and deletes the object.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new guikit_test::QtEnvironment);
}
