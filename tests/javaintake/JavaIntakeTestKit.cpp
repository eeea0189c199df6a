/*
 * Gives each test a running front end with a workspace on disk, and stands in for the user at
 * message boxes. SetUp installs a hook that records each box and takes the next queued answer;
 * TearDown checks that no answer is left over, then closes the workspace and deletes its folder.
 */
#include "JavaIntakeTestKit.h"

#include "support/QtTestHome.h"

namespace javaintake_test {

void JavaWorkspaceTest::SetUp() {
    root = zv_test::MakeTempFolder("zvjava");
    std::string error;
    ASSERT_TRUE(frontEnd.Start(error)) << error;
    frontEnd.SetLog(&log);
    ASSERT_TRUE(frontEnd.CreateWorkspace(root.string(), "Bank", error)) << error;
    workspace = root / "Bank";
    DialogService::SetHook([this](const DialogRequest& request) {
        boxes.push_back(request);
        if (answers.empty()) {
            // The box is still answered, so the code under test runs on and the failure names the
            // box text.
            ADD_FAILURE() << "unexpected box: " << request.text.toStdString();
            return DialogAnswer{"OK", {}, 0};
        }
        const std::string button = answers.front();
        answers.pop_front();
        return DialogAnswer{QString::fromStdString(button), {}, 0};
    });
}

void JavaWorkspaceTest::TearDown() {
    // The hook captures this fixture, so it must not outlive it.
    DialogService::SetHook({});
    EXPECT_TRUE(answers.empty()) << "boxes expected but not shown: " << answers.size();
    frontEnd.CloseWorkspace();
    if (!getenv("ZIVO_KEEP_WORKSPACE")) fs::remove_all(root);
}

std::string JavaWorkspaceTest::AddJavaSource(const std::string& fileName, const std::string& text) {
    WriteFile(workspace / "Sources/JavaFile" / fileName, text);
    const ObjectRef object = Repository().NewObject("JAVAFILE", fileName);
    Repository().Post(ObjectEdit(object.id)
                          .Set("Source", "Sources/JavaFile/" + fileName)
                          .Set("OriginalSource", "/originals/" + fileName));
    if (!frontEnd.CurrentProjectId().empty()) Repository().IncludeInFolder(frontEnd.CurrentProjectId(), {object.id});
    return object.id;
}

}  // namespace javaintake_test
