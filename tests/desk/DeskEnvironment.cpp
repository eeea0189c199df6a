// The desktop suites run in one offscreen application with a temporary home.
#include "DeskTestKit.h"
#include "frontend/desk/startup/DeskApplication.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class DeskEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = DeskTestApplication::MakeTempFolder("zvdesk-home");
        // The workbench's own application, as zivodesk runs.
        app_ = std::make_unique<DeskTestApplication>(home_, [](int& argc, char** argv) -> std::unique_ptr<QApplication> {
            return std::make_unique<DeskApplication>(argc, argv);
        });
    }
    void TearDown() override {
        app_.reset();
        QDir(home_).removeRecursively();
    }

private:
    QString home_;
    std::unique_ptr<DeskTestApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DeskEnvironment);

}  // namespace
