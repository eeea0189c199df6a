#pragma once
// The registration and import tests' kit: a fresh workspace "Bank" per
// test whose message boxes are answered from a queue (an unexpected box
// fails). The suite's one offscreen application is the verifier tests'.
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "../support/FileKit.h"
#include "workspace/FrontEnd.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace javaintake_test {

namespace fs = std::filesystem;

using zv_test::WriteFile;
using zv_test::ReadFile;

class JavaWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ObjectModel& Repository() { return *frontEnd.Repository(); }
    std::string Attribute(const std::string& id, const std::string& name) {
        return Repository().Attribute(id, name).value_or("<unset>");
    }
    // A JAVAFILE registered as the registration service leaves it: the file
    // under Sources/JavaFile, the object named by the file name.
    std::string AddJavaSource(const std::string& fileName, const std::string& text);
    // The next message box is answered by pressing `button`.
    void Answer(const std::string& button) { answers.push_back(button); }

    FrontEnd frontEnd{ZIVO_DATA_DIR};
    RecordingLog log;
    fs::path root, workspace;
    std::deque<std::string> answers;
    std::vector<DialogRequest> boxes;  // every box shown, in order
};

}  // namespace javaintake_test
