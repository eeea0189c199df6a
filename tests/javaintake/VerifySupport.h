#pragma once
// The Java intake tests' kit: Qt on the offscreen platform with a temporary
// home, a workspace whose model knows Java sources, and a recording stand-in
// for the import side that the verifier hands its results to.
#include "services/javaintake/Verify.h"
#include "workspace/FrontEnd.h"

#include <QApplication>

#include "../support/FileKit.h"
#include "../support/QtTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace javaintake_test {

namespace fs = std::filesystem;

inline constexpr char kSuiteName[] = "javaintake_tests";
inline constexpr char kHomePrefix[] = "zvjavahome";
using zv_test::MakeTempFolder;
using QtEnvironment = zv_test::QtEnvironment<QApplication, kSuiteName, kHomePrefix>;

using zv_test::WriteFile;
using zv_test::ReadFile;

// The shipped data with a repository model that knows Java sources and
// packages (the shipped model's own types when it has them).
inline const std::string& DataFolder() {
    static const std::string folder = [] {
        const fs::path copy = MakeTempFolder("zvjavadata");
        fs::copy(ZIVO_DATA_DIR, copy, fs::copy_options::recursive);
        std::string model = ReadFile(copy / "repository.model");
        if (model.find("entity JAVAFILE") == std::string::npos)
            model += "\nentity JAVAFILE source verifiable SEED LEGACY PROGRAMCODE\n  caption Java Source\n  source Source\n"
                     "  storage file\n  display name\n  attr Source text\n  attr Name text\n  attr ParseStatus integer\n"
                     "\nentity JAVAPACKAGE\n  caption Java Package\n  display name\n  attr Source text\n  attr Sid text\n";
        WriteFile(copy / "repository.model", model);
        return copy.string();
    }();
    return folder;
}

// What the verifier handed over: per source the last status, the metric
// scope and the types of a clean unit.
struct RecordingImport : JavaResultImport {
    std::optional<std::string> PackageOfJavaFile(FrontEnd& frontEnd, const std::string&) override {
        if (!makePackage) return std::nullopt;
        auto found = frontEnd.Repository()->FindObject("JAVAPACKAGE", "com.acme");
        return found ? found->id : frontEnd.Repository()->NewObject("JAVAPACKAGE", "com.acme").id;
    }
    bool StoreVerifyResults(FrontEnd&, const std::string& id, const javaintake::SourceResults& results,
                            std::string&) override {
        status[id] = results.parseStatus;
        const std::string name = results.unit.attribute("name").value();
        if (results.metricsRoot)
            for (pugi::xml_node scope : results.metricsRoot.children("metric-result-scope"))
                if (name == scope.attribute("scope").value()) metricScopes.push_back(id + ":" + name);
        if (results.parseStatus == 1)
            for (pugi::xml_node type : results.unit.children())
                types.push_back(std::string(type.name()) + " " + type.attribute("name").value());
        return true;
    }
    bool makePackage = true;
    std::map<std::string, int> status;
    std::vector<std::string> metricScopes, types;
};

// A workspace "Shop" with Java sources, the stand-in import and a user
// options document naming the Java runtime.
class VerifyWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempFolder("zvjavaws");
        std::string error;
        ASSERT_TRUE(frontEnd.Start(error)) << error;
        frontEnd.SetLog(&log);
        ASSERT_TRUE(frontEnd.CreateWorkspace(root.string(), "Shop", error)) << error;
        workspace = root / "Shop";
        ASSERT_TRUE(userOptions.Load(DataFolder() + "/options/Options.User.xml", error)) << error;
        frontEnd.SetUserOptions(&userOptions);
        previousImport = CurrentJavaResultImport();
        SetJavaResultImport(&import);
    }
    void TearDown() override {
        SetJavaResultImport(previousImport);
        frontEnd.CloseWorkspace();
        if (!getenv("ZIVO_KEEP_WORKSPACE")) fs::remove_all(root);
    }

    // A registered Java source of a package (its folder below Sources/JavaFile) with its text.
    std::string AddSource(const std::string& fileName, const std::string& text, const std::string& package = "com.acme") {
        ObjectModel& repository = *frontEnd.Repository();
        const std::string name = package + "." + fileName;
        const std::string id = repository.NewObject("JAVAFILE", name).id;
        std::string folder = package;
        std::replace(folder.begin(), folder.end(), '.', '/');
        const std::string source = "Sources/JavaFile/" + folder + "/" + fileName;
        repository.Post(ObjectEdit(id).Set("Source", source).Set("Name", name));
        WriteFile(workspace / source, text);
        return id;
    }
    void SetRuntime(const std::string& folder) {
        userOptions.Select("//CASE[@NAME='Environment']/FILE").attribute("VALUE").set_value(folder.c_str());
    }
    int Status(const std::string& id) {
        auto found = import.status.find(id);
        return found == import.status.end() ? 0 : found->second;
    }
    fs::path ErrorsFile(const std::string& fileName, const std::string& folder = "com/acme") {
        return workspace / "Sources/JavaFile" / folder / (fileName + ".errors");
    }

    FrontEnd frontEnd{DataFolder()};
    OptionsDocument userOptions;
    RecordingLog log;
    RecordingImport import;
    JavaResultImport* previousImport = nullptr;
    fs::path root, workspace;
};

}  // namespace javaintake_test
