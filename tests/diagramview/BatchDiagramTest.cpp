// The batch entry over a real workspace: its result code and text for each
// way it can end, and the files it writes.
#include "controls/diagramview/DVEngine.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

using diagramview::DVEngine;

namespace {

// Gives each test its own workspace in a new temporary folder, holding two programs where one
// calls the other. GoogleTest builds a new fixture for every test, so what one test closes or
// writes does not reach the next.
class BatchDiagramTest : public ::testing::Test {
protected:
    BatchDiagramTest() : folder_(zv_test::MakeTempFolder("zvdiagram-batch")), frontEnd_(ZIVO_DATA_DIR) {}
    void SetUp() override {
        std::string error;
        // The && stops at the first failing step, so the error printed belongs to that step. A
        // failed ASSERT here also keeps the test body from running.
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
        // PAYROLL calls TAXES, which calls nothing.
        ObjectModel& repository = *frontEnd_.Repository();
        const ObjectRef payroll = repository.NewObject("PROGRAM", "PAYROLL");
        const ObjectRef taxes = repository.NewObject("PROGRAM", "TAXES");
        // The call is modelled through an entry point: PAYROLL calls the entry TAXES, and the
        // program TAXES has that entry. The two objects share a name and differ in type.
        const ObjectRef entry = repository.NewObject("PROGRAMENTRY", "TAXES");
        repository.Link(taxes.id, "Has", entry.id);
        repository.Link(payroll.id, "Calls", entry.id);
        // A batch draws the objects of the current project.
        repository.IncludeInFolder(frontEnd_.CurrentProjectId(), {payroll.id, taxes.id, entry.id});
    }
    // The workspace is closed before its folder is deleted. After the test that closes the
    // workspace itself, this is a second close.
    void TearDown() override {
        frontEnd_.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
    QString Out(const QString& name) const { return QDir(QString::fromStdString(folder_.string())).filePath(name); }

    std::filesystem::path folder_;
    FrontEnd frontEnd_;
};

}  // namespace

TEST_F(BatchDiagramTest, EachOutcomeHasItsCodeAndText) {
    // A plain file stands where a folder would be needed, so creating "afile/sub" below it has to
    // fail.
    QFile blocker(Out("afile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The last row is the request that succeeds; the others each change a part of it. "d/x." has a
    // dot but nothing after it and gets the same text as "d/plain", which has no dot. SLICE is a
    // different case from NOSUCH: it passes as an entity, but the fixture holds no such object, so
    // nothing is generated.
    const struct {
        const char* entity;
        const char* scope;
        QString destination;
        int code;
        QString message;
    } cases[] = {
        {"PROGRAM", "NoSuchScope", Out("d/*.svg"), 1, "Failure [incorrect scope name NoSuchScope]"},
        {"PROGRAM", "Calls", Out("afile/sub/*.svg"), 1, "Failure [unable to create directory " + Out("afile/sub") + "]"},
        {"PROGRAM", "Calls", Out("d/plain"), 1, "Failure [no destination file extension found]"},
        {"PROGRAM", "Calls", Out("d/x."), 1, "Failure [no destination file extension found]"},
        {"PROGRAM", "Calls", Out("d/x.emf"), 1, "Failure [unknown file extension emf]"},
        {"NOSUCH", "Calls", Out("d/*.svg"), -1, "Failure [unknown entity NOSUCH]"},
        {"SLICE", "Calls", Out("d/*.svg"), -1, "Warning: Nothing is generated"},
        {"PROGRAM", "Calls", Out("d/calls-*.svg"), 0, "Success"},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps the results of one from reaching the next.
        DVEngine engine;
        QString message;
        EXPECT_EQ(engine.BatchDiagram(frontEnd_, c.entity, c.scope, c.destination, message), c.code) << c.entity;
        EXPECT_EQ(message, c.message);
    }
}

// With "*" as the entity, the star in the file name becomes entity plus object name, as in
// PROGRAMPAYROLL. TAXES gets a file although it calls nothing, while the PROGRAMENTRY object gets
// none. The comparison also fixes the order of the files.
TEST_F(BatchDiagramTest, OneFileAnObjectWhoseEntityLeadsTheScope) {
    DVEngine engine;
    QString message;
    ASSERT_EQ(engine.BatchDiagram(frontEnd_, "*", "Calls", Out("all/*.dgm.xml"), message), 0) << message.toStdString();
    QStringList names;
    for (const QString& file : engine.Files()) {
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        names << QFileInfo(file).fileName();
    }
    EXPECT_EQ(names, QStringList({"PROGRAMPAYROLL.dgm.xml", "PROGRAMTAXES.dgm.xml"}));
}

// Without a workspace the text is a bare "Failure" with no reason in brackets, and the output
// folder "d" must not have been created.
TEST_F(BatchDiagramTest, WithoutAWorkspaceNothingRuns) {
    frontEnd_.CloseWorkspace();
    DVEngine engine;
    QString message;
    EXPECT_EQ(engine.BatchDiagram(frontEnd_, "PROGRAM", "Calls", Out("d/*.svg"), message), 1);
    EXPECT_EQ(message, "Failure");
    EXPECT_FALSE(QFileInfo::exists(Out("d")));
}
