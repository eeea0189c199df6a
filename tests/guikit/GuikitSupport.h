#pragma once
// The window tests' kit: widgets on the offscreen platform with a temporary
// home and configuration folder, and a workspace "Bank" holding the sample
// application, registered, included into its project and verified by the
// real analysis host (made once per suite: a verify takes a while).
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QString>

#include <ostream>

#include "../support/FileKit.h"
#include "../support/QtTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

// Readable QStrings in the test's messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace guikit_test {

namespace fs = std::filesystem;

inline constexpr char kSuiteName[] = "guikit_tests";
inline constexpr char kHomePrefix[] = "zvguihome";
using zv_test::MakeTempFolder;
using QtEnvironment = zv_test::QtEnvironment<QApplication, kSuiteName, kHomePrefix>;

using zv_test::WriteFile;

// The sample application in a workspace, verified; one program left out of
// the verify so the tree holds an unverified source too, and one that fails.
class VerifiedWorkspace {
public:
    VerifiedWorkspace() {
        root = MakeTempFolder("zvguiws");
        std::string error;
        if (!frontEnd.Start(error) || !methods.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error))
            throw std::runtime_error(error);
        frontEnd.SetMethods(&methods);
        if (!frontEnd.CreateWorkspace(root.string(), "Bank", error))
            throw std::runtime_error(error);
        const fs::path samples = ZIVO_SAMPLES_DIR;
        std::vector<std::string> programs, members;
        for (const char* name : {"BILLING.pli", "ORDERS.pli", "PAYROLL.pli"})
            programs.push_back((samples / name).string());
        WriteFile(root / "extra/BROKEN.pli", " BROKEN: PROC;\n   A = ;\n END BROKEN;\n");
        WriteFile(root / "extra/LATER.pli", " LATER: PROC;\n END LATER;\n");
        programs.push_back((root / "extra/BROKEN.pli").string());
        programs.push_back((root / "extra/LATER.pli").string());
        for (const char* folder : {"include", "VAZ"})
            for (const auto& entry : fs::directory_iterator(samples / folder))
                members.push_back(entry.path().string());
        Registrator registrator(frontEnd);
        auto programIds = registrator.RegisterFiles(programs, "", nullptr);
        auto memberIds = registrator.RegisterFiles(members, "PLIINCLUDE", nullptr);
        std::vector<std::string> all = programIds;
        all.insert(all.end(), memberIds.begin(), memberIds.end());
        registrator.IncludeIntoProject(frontEnd.CurrentProjectId(), all, false, "");
        std::vector<std::string> toVerify(programIds.begin(), programIds.end() - 1);  // not LATER
        toVerify.insert(toVerify.end(), memberIds.begin(), memberIds.end());
        MethodExecutor executor(ZVANALYZE_PATH);
        registrator.VerifyRegisteredObjects(executor, toVerify);
        executor.Wait();
        frontEnd.CloseWorkspace();
        zvp = (root / "Bank.zvp").string();
    }
    ~VerifiedWorkspace() {
        frontEnd.CloseWorkspace();
        if (!getenv("ZIVO_KEEP_WORKSPACE"))
            fs::remove_all(root);
    }
    bool Open() {
        std::string error;
        return frontEnd.OpenWorkspace(root.string(), "Bank", error);
    }
    std::string IdOf(const std::string& type, const std::string& name) {
        auto object = frontEnd.Repository()->FindObject(type, name);
        return object ? object->id : std::string();
    }

    FrontEnd frontEnd{ZIVO_DATA_DIR};
    MethodsRegistry methods;
    fs::path root;
    std::string zvp;
};

}  // namespace guikit_test
