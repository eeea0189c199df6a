// The BMS map view suites run in one offscreen application with a temporary home.
#include "support/QtTestHome.h"

#include <QApplication>

namespace {
constexpr char kName[] = "bmsview_tests";
constexpr char kHome[] = "zvbmsview-home";
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new zv_test::QtEnvironment<QApplication, kName, kHome>);
}  // namespace
