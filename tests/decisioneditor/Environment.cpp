// The decision editor's window suites run in one offscreen application with a temporary home.
#include "support/QtTestHome.h"

#include <QApplication>

namespace {
constexpr char kName[] = "decisioneditor_tests";
constexpr char kHome[] = "zvdecisioneditor-home";
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zv_test::QtEnvironment<QApplication, kName, kHome>);
}  // namespace
