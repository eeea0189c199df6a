/*
 * Covers the table that numbers source files, along with the helpers that normalise and split
 * paths. Files are registered or appended, then read back by index, number or name. One test
 * stores a table to bytes, restores it and assigns it to the process-wide FileTable, which it
 * resets afterwards.
 */
#include "baselib/FileTable.h"

#include "baselib/Check.h"
#include "baselib/ObjectStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const String& s) { return s.ToConstChar(); }

TEST(BaselibFileTable, RegisteringNumbersFilesInOrder) {
    CFileTable table;
    EXPECT_EQ(table.Register("src/MAIN.pli", "VAZ"), 1);
    EXPECT_EQ(table.Register("inc/COPY1.inc", "PLIINCLUDE"), 2);
    // Registering does not look for an existing entry: the same path gets a new number.
    EXPECT_EQ(table.Register("src/MAIN.pli", "VAZ"), 3);

    ASSERT_EQ(table.Count(), 3);
    // Indexes start at 0 and file numbers at 1, so index 1 holds file number 2.
    const FileDescr& include = table[1];
    EXPECT_EQ(include.GetNumber(), 2);
    EXPECT_EQ(Text(include.GetKind()), "PLIINCLUDE");
    EXPECT_EQ(Text(include.GetEntityName()), "inc/COPY1.inc");
    EXPECT_TRUE(include.GetFlag(0));
    EXPECT_EQ(include.GetIncludeStart(), FileCoordinate::None());

    EXPECT_EQ(table.FindByName("src/MAIN.pli"), 3);  // the last equal entry wins
    EXPECT_EQ(table.FindByName("other"), -1);
    // NameOf takes a number, not an index, and gives empty text for a number past the end.
    EXPECT_EQ(Text(table.NameOf(2)), "inc/COPY1.inc");
    EXPECT_EQ(Text(table.NameOf(4)), "");

    // Numbering starts again at 1 after a reset.
    table.Reset();
    EXPECT_EQ(table.Register("next.pli", "VAZ"), 1);
}

TEST(BaselibFileTable, IndexOutOfRangeIsCheckedAndHarmless) {
    CFileTable table;
    table.Register("a.pli", "VAZ");
    int failures = 0;
    // Failed checks are counted here while the sink is in place; the previous sink is put back
    // below, so later tests are not affected.
    AssertSink previous = SetAssertSink([&](const char*, int) { ++failures; });
    for (int index : {-1, 1, 1000}) {
        FileDescr& scratch = table[index];
        EXPECT_TRUE(scratch.GetName().isEmpty());
        scratch.name = "written";  // must not reach the table or the next caller
    }
    EXPECT_TRUE(table[5].GetName().isEmpty());
    SetAssertSink(previous);
    // Three bad indexes in the loop and one after it, each failing the check once.
    EXPECT_EQ(failures, 4);
    EXPECT_EQ(Text(table[0].GetName()), "a.pli");
}

TEST(BaselibFileTable, StoredTableRestoresEveryField) {
    CFileTable table;
    table.Register("MAIN.pli", "VAZ");
    // The number 0 is only a placeholder: Append assigns the next one, read back as 2 below. The
    // four booleans are flags 0 to 3.
    FileDescr include("inc/X.cpy", 0, false, true, false, true);
    include.kind = "PLIINCLUDE";
    include.entityName = "X.cpy";
    // A negative column and, below, the largest one (8191) show that the packed sign and range
    // survive storing.
    include.includeStart = FileCoordinate(0, 12, -3);
    include.includeStop = FileCoordinate(0, 12, 8191);
    table.Append(include);

    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("DefaultTree:FileTable", &table);
    std::vector<std::uint8_t> bytes = out.Finish();
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    // The test owns the restored table and deletes it at the end.
    auto* restored = in.GetRootAs<CFileTable>("DefaultTree:FileTable");
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->Count(), 2);
    const FileDescr& r = (*restored)[1];
    EXPECT_EQ(Text(r.GetName()), "inc/X.cpy");
    EXPECT_EQ(r.GetNumber(), 2);
    EXPECT_FALSE(r.GetFlag(0));
    EXPECT_TRUE(r.GetFlag(1));
    EXPECT_TRUE(r.GetFlag(3));
    EXPECT_EQ(Text(r.GetKind()), "PLIINCLUDE");
    EXPECT_EQ(r.GetIncludeStart(), FileCoordinate(0, 12, -3));
    EXPECT_EQ(r.GetIncludeStop(), FileCoordinate(0, 12, 8191));

    *FileTable = *restored;  // a restored table becomes the run's table
    EXPECT_EQ(FileTable->Count(), 2);
    // The process-wide table outlives this test, so it is emptied again.
    FileTable->Reset();
    delete restored;
}

// One file, one repository name, however its path was spelled.
TEST(BaselibFileTable, NormalisesProjectPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"x.pli", "x.pli"},
        {"./x.pli", "x.pli"},
        {"sub//./x.pli", "sub/x.pli"},
        {"sub/a/../x.pli", "sub/x.pli"},
        {"../x.pli", "../x.pli"},  // leaves the project: kept for the confinement to refuse
        {"a/../../x.pli", "../x.pli"},
        {"/abs/./x.pli", "/abs/x.pli"},
    };
    // Each ".." cancels the folder before it. In a/../../x.pli the first cancels "a" and the
    // second has nothing left to cancel, so it stays.
    for (const auto& [path, expected] : cases) EXPECT_EQ(Text(NormalProjectPath(path)), expected) << path;
}

TEST(BaselibFileTable, SplitsFileSpecs) {
    // The extension starts at the last dot after the last separator, so the dot in dir.x/name does
    // not count, nor does a leading dot as in .profile. With the wrong separator a Windows path
    // has no folder part and stays in the name.
    struct Case {
        const char* spec;
        char separator;
        const char *path, *name, *ext;
    } cases[] = {
        {"dir/sub/name.ext", '/', "dir/sub/", "name", ".ext"},
        {"name.ext", '/', "", "name", ".ext"},
        {"name", '/', "", "name", ""},
        {"dir/", '/', "dir/", "", ""},
        {"", '/', "", "", ""},
        {"a.b.c", '/', "", "a.b", ".c"},
        {"dir.x/name", '/', "dir.x/", "name", ""},
        {".profile", '/', "", ".profile", ""},
        {"name.", '/', "", "name", "."},
        {"C:\\src\\PROG.PLI", '\\', "C:\\src\\", "PROG", ".PLI"},
        {"C:\\src\\PROG.PLI", '/', "", "C:\\src\\PROG", ".PLI"},
    };
    for (const Case& c : cases) {
        CSplitedSpec s(c.spec, c.separator);
        EXPECT_EQ(Text(s.Path()), c.path) << c.spec;
        EXPECT_EQ(Text(s.Name()), c.name) << c.spec;
        EXPECT_EQ(Text(s.Ext()), c.ext) << c.spec;
        // Path, name and extension keep their separator and dot, so joining them must give back
        // the spec unchanged.
        EXPECT_EQ(Text(s.Path() + s.NameExt()), c.spec);
        EXPECT_EQ(Text(s.PathName() + s.Ext()), c.spec);
    }
}

TEST(BaselibFileTable, FrontEndPathsUseForwardSlashes) {
    // Slashes that already point forward stay as they are, so mixed paths are accepted.
    EXPECT_EQ(Text(TranslatePathFromFrontEndFormat("C:\\a\\b/c.pli")), "C:/a/b/c.pli");
    EXPECT_EQ(Text(TranslatePathFromFrontEndFormat("plain")), "plain");
}

}  // namespace
