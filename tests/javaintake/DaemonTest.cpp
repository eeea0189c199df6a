/*
 * Checks that a save of the workspace options turns the Java CLASSPATH_CHANGED flag to "true". One
 * test starts the daemon and only saves; the other calls the marking step directly on options that
 * lack the entry.
 */
#include "services/javaintake/Daemon.h"

#include "VerifySupport.h"

namespace javaintake_test {
namespace {

constexpr const char* kFlag = "//LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']/BOOL[@NAME='CLASSPATH_CHANGED']";

TEST_F(VerifyWorkspace, SavingTheWorkspaceOptionsMarksTheClassPathChanged) {
    OptionsDocument& options = *frontEnd.WorkspaceOptions();
    // Without this start value the check after the save would pass even if the daemon did nothing.
    ASSERT_EQ(options.Value(kFlag), "false");
    JavaOptionsDaemon daemon;
    daemon.Start(frontEnd);
    std::string error;
    ASSERT_TRUE(options.Save(error)) << error;
    EXPECT_EQ(options.Value(kFlag), "true");
}

TEST(JavaOptionsDaemon, MakesTheFlagInOptionsFromBeforeJavaSources) {
    const fs::path folder = MakeTempFolder("zvjavaopt");
    WriteFile(folder / "Options.WorkSpace.xml", "<OPTIONS><CASE NAME='Zivolt'><CASE NAME='Registration'/></CASE></OPTIONS>");
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load((folder / "Options.WorkSpace.xml").string(), error)) << error;
    JavaOptionsDaemon::MarkClassPathChanged(options);
    EXPECT_EQ(options.Value(kFlag), "true");
    // kFlag matches at any depth, so the full path is needed to show that the missing LIST and
    // CASE were made below the outer CASE.
    EXPECT_TRUE(options.Select("/OPTIONS/CASE/LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']/BOOL"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace javaintake_test
