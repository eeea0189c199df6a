#pragma once
// The workbench tests' kit: Qt on the offscreen platform with a temporary
// home and configuration folder, and a fresh workspace per test.
#include "methods/Methods.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <QCoreApplication>

#include "../support/FileKit.h"
#include "../support/QtTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace workbench_test {

namespace fs = std::filesystem;

inline constexpr char kSuiteName[] = "workbench_tests";
inline constexpr char kHomePrefix[] = "zvhome";
using zv_test::MakeTempFolder;
using QtEnvironment = zv_test::QtEnvironment<QCoreApplication, kSuiteName, kHomePrefix>;

using zv_test::WriteFile;
using zv_test::ReadFile;

// A workspace "Bank" created in a temporary folder, with the shipped methods.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempFolder("zvws");
        std::string error;
        ASSERT_TRUE(frontEnd.Start(error)) << error;
        ASSERT_TRUE(methods.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error)) << error;
        frontEnd.SetMethods(&methods);
        frontEnd.SetLog(&log);
        frontEnd.SetProgress(&progress);
        ASSERT_TRUE(frontEnd.CreateWorkspace(root.string(), "Bank", error)) << error;
        workspace = root / "Bank";
    }
    void TearDown() override {
        frontEnd.CloseWorkspace();
        if (!getenv("ZIVO_KEEP_WORKSPACE")) fs::remove_all(root);
    }
    ObjectModel& Repository() { return *frontEnd.Repository(); }
    std::string Attribute(const std::string& id, const std::string& name) {
        return Repository().Attribute(id, name).value_or("<unset>");
    }

    FrontEnd frontEnd{ZIVO_DATA_DIR};
    MethodsRegistry methods;
    RecordingLog log;
    RecordingProgress progress;
    fs::path root, workspace;
};

}  // namespace workbench_test
