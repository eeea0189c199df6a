// A registered source changed on disk: which objects it is the source of,
// and their invalidation.
#include "frontend/desk/SourceWatch.h"
#include "repository/ObjectModel.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves this helper only. The calling test is marked as failed but carries on.
void Write(const QString& path, const QByteArray& text = " X: PROC; END X;\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The fixture gives two objects one and the same source file: "main" is registered normally, and
// "twin" is pointed at the copy that this registration made. The tests can then check that a
// change reaches both.
class SourceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(frontEnd.Start(error)) << error;
        ASSERT_TRUE(frontEnd.CreateWorkspace(root.path().toStdString(), "Bank", error)) << error;
        Write(root.filePath("in/MAIN.pli"));
        RegistrationService service;
        // Registration copies in/MAIN.pli to Sources/VAZ/MAIN.pli in the workspace. That copy, not
        // the original, is what the objects refer to afterwards.
        ASSERT_EQ(service.RegisterEx(frontEnd, "VAZ", "MAIN.pli", root.filePath("in/MAIN.pli").toStdString()), rOK);
        main = service.RegisteredObjectId();
        // A second object registered from the same file.
        twin = frontEnd.Repository()->NewObject("VAZ", "TWIN.pli").id;
        // The Source attribute is relative to the workspace folder, whereas the tests hand full
        // paths to the watch.
        frontEnd.Repository()->Post(ObjectEdit(twin).Set("Source", "Sources/VAZ/MAIN.pli"));
    }
    void TearDown() override { frontEnd.CloseWorkspace(); }
    QString InWorkspace(const QString& relative) { return root.filePath("Bank/" + relative); }

    QTemporaryDir root;
    FrontEnd frontEnd{ZIVO_DATA_DIR};
    std::string main, twin;
};

TEST_F(SourceWatchTest, AChangedFileNamesTheObjectsRegisteredFromIt) {
    // Both files really exist but belong to no object, so their empty results do not come from a
    // missing file. GONE.pli below is the case without a file.
    Write(InWorkspace("Output/MAIN.pli"));
    Write(InWorkspace("Sources/VAZ/OTHER.pli"));
    // The second path goes through ".." and still names the same file, so paths must be normalised
    // before they are compared.
    const std::pair<QString, std::vector<std::string>> cases[] = {
        {InWorkspace("Sources/VAZ/MAIN.pli"), {main, twin}},
        {InWorkspace("Sources/VAZ/../VAZ/MAIN.pli"), {main, twin}},
        {InWorkspace("Sources/VAZ/OTHER.pli"), {}},
        {InWorkspace("Output/MAIN.pli"), {}},  // no type keeps its sources there
        {root.filePath("in/MAIN.pli"), {}},    // the original, outside the workspace
        {InWorkspace("Sources/VAZ/GONE.pli"), {}},
    };
    for (const auto& [path, ids] : cases) EXPECT_EQ(ObjectsOfSource(frontEnd, path), ids) << path.toStdString();
}

TEST_F(SourceWatchTest, EachObjectOfAChangedSourceIsInvalidated) {
    for (const std::string& id : {main, twin}) {
        // substr(4) cuts the type and its separator off the id: an id like VAZ#7 would give
        // 7.errors. Each object thus has a derived file of its own.
        const QString errors = QString::fromStdString("Sources/VAZ/" + id.substr(4) + ".errors");
        Write(InWorkspace(errors), "error");
        // The repository gets the path relative to the workspace, while the line before wrote the
        // file under its full path.
        frontEnd.Repository()->AddDerivedFile(id, {'.', errors.toStdString()});
    }
    SourceWatch watch(frontEnd);
    int signalled = 0;
    QObject::connect(&watch, &SourceWatch::invalidated, [&] { ++signalled; });
    watch.SourceChanged(InWorkspace("Sources/VAZ/OTHER.pli"));
    // OTHER.pli is the source of no object, so there is nothing to invalidate and no signal.
    EXPECT_EQ(signalled, 0);
    watch.SourceChanged(InWorkspace("Sources/VAZ/MAIN.pli"));
    // Two objects are invalidated, but the signal comes once per changed source, not once per
    // object.
    EXPECT_EQ(signalled, 1);
    // Invalidating also deletes the derived files from disk, for both objects.
    EXPECT_FALSE(QFileInfo::exists(InWorkspace(QString::fromStdString("Sources/VAZ/" + main.substr(4) + ".errors"))));
    EXPECT_FALSE(QFileInfo::exists(InWorkspace(QString::fromStdString("Sources/VAZ/" + twin.substr(4) + ".errors"))));
}

TEST_F(SourceWatchTest, TheWorkbenchsOwnWriteIsNoOutsideChangeEvenWhenItsNoticeComesLate) {
    const QString source = InWorkspace("Sources/VAZ/MAIN.pli");
    const QString errors = InWorkspace("Sources/VAZ/MAIN.pli.errors");
    frontEnd.Repository()->AddDerivedFile(main, {'.', "Sources/VAZ/MAIN.pli.errors"});
    SourceWatch watch(frontEnd);
    int signalled = 0;
    QObject::connect(&watch, &SourceWatch::invalidated, [&] { ++signalled; });
    // The editor saved and a verify followed before the change was reported.
    Write(source, " X: PROC; DCL A FIXED; END X;\n");
    // Accept tells the watch that the file as it stands now is already known. It has to follow the
    // write, since it is this new state that the late notice is measured against.
    watch.Accept(source);
    // The result is written before the notice arrives. If the notice counted as a change, this
    // fresh file would be deleted as outdated.
    Write(errors, "what the verify found");
    watch.SourceChanged(source);
    EXPECT_EQ(signalled, 0);
    EXPECT_TRUE(QFileInfo::exists(errors));
    // Another program writes afterwards: that is a change.
    Write(source, " X: PROC; DCL A FIXED; DCL B FIXED; END X;\n");
    // Accept covered just the earlier state. The text has changed since, so the same call now
    // invalidates the object and removes its errors file.
    watch.SourceChanged(source);
    EXPECT_EQ(signalled, 1);
    EXPECT_FALSE(QFileInfo::exists(errors));
}

}  // namespace
