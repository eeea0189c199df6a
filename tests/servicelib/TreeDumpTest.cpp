/*
 * Dumps a small tree into a file under a temporary project folder and counts its lines, then
 * checks that a path leading out of that folder is refused with one message. The project path and
 * error table are shared, so the table is reset first and the path restored last.
 */
#include "servicelib/TreeDump.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(TreeDumpTest, DumpsATreeIntoAFileOfTheProjectFolder) {
    std::string pattern = ::testing::TempDir() + "zvdumpXXXXXX";
    // mkdtemp replaces the X characters in the string itself, so dir is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const String saved = cfg->GetProjectPath();
    cfg->SetProjectPath(String(dir.string()));
    ErrorTable->Reset();
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        auto* list = new CSequence();
        list->AddNext(new CNode());
        // The dumps folder does not exist yet; DumpTree has to create it.
        EXPECT_TRUE(DumpTree(u"dumps/tree.dmp", list));
    }
    std::ifstream in(dir / "dumps/tree.dmp");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2);  // the list and its node

    EXPECT_FALSE(DumpTree(u"../tree.dmp", nullptr));
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, msgUnsafeOutputPath);
    cfg->SetProjectPath(saved);
    std::filesystem::remove_all(dir);
}

}  // namespace
