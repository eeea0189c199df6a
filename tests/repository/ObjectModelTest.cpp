// The repository object model over a workspace repository: typed attributes,
// links by relation or end name, membership, events, another process's
// commits, schema versions, and what a verify may and may not replace.
#include "repository/ObjectModel.h"
#include "repository/Repository.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Gives each test a new database in its own temporary folder, so ids start from 1 and tests can't
// see each other's objects. The model must be loaded before Open, which is handed it each time.
class ObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zvobjects-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        objects = Open();
        ASSERT_TRUE(objects);
    }
    void TearDown() override {
        // The connection is closed before its database file is removed from under it.
        objects.reset();
        std::filesystem::remove_all(folder);
    }
    // The ASSERT macros return without a value and can't be used in a function that returns one. A
    // failure is therefore only recorded here, and the caller gets an empty pointer, which SetUp
    // checks itself.
    std::unique_ptr<ObjectModel> Open() {
        std::string error;
        auto opened = ObjectModel::Open(Path(), model, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }
    std::string Path() const { return (folder / "Repository.db").string(); }
    // Keeps the order of the references, so the comparisons below also pin the order in which the
    // object model lists objects.
    std::vector<std::string> Names(const std::vector<ObjectRef>& refs) {
        std::vector<std::string> names;
        for (const ObjectRef& r : refs) names.push_back(r.name);
        return names;
    }

    RepositoryModel model;
    std::filesystem::path folder;
    std::unique_ptr<ObjectModel> objects;
};

// An id is the type, a '#' and a number counted per type, so the first VAZ is VAZ#1. Names are
// unique within a type with case ignored: "main.PLI" clashes with "Main.pli", while a search under
// PLIINCLUDE finds nothing.
TEST_F(ObjectModelTest, ObjectsAreFoundByIdAndByNameWithCaseIgnored) {
    const ObjectRef main = objects->NewObject("VAZ", "Main.pli");
    EXPECT_EQ(main.id, "VAZ#1");
    EXPECT_EQ(ObjectModel::TypeOfId(main.id), "VAZ");
    EXPECT_EQ(objects->Object("VAZ#1"), main);
    EXPECT_EQ(objects->FindObject("VAZ", "MAIN.PLI"), main);
    EXPECT_FALSE(objects->FindObject("PLIINCLUDE", "Main.pli"));
    EXPECT_THROW(objects->NewObject("VAZ", "main.PLI"), RepositoryError);
    EXPECT_THROW(objects->NewObject("NOSUCHTYPE", "X"), RepositoryError);
    // Both parts around the '#' must be there and the second must be a number. Anything else gives
    // an empty type, not an exception.
    for (const char* notAnId : {"VAZ", "#1", "VAZ#", "VAZ#x"}) EXPECT_EQ(ObjectModel::TypeOfId(notAnId), "") << notAnId;
}

// An attribute never set reads as nullopt, which differs from a stored "" and a stored "0".
// Callers must not fold the three together.
TEST_F(ObjectModelTest, AttributesKeepUnsetEmptyAndZeroApartAndAnEditIsStoredWhole) {
    const std::string id = objects->NewObject("VAZ", "A.pli").id;
    EXPECT_EQ(objects->Attribute(id, "ParseStatus"), std::nullopt);
    objects->Post(ObjectEdit(id).Set("ParseStatus", "0").Set("Source", ""));
    EXPECT_EQ(objects->Attribute(id, "ParseStatus"), "0");
    EXPECT_EQ(objects->Attribute(id, "Source"), "");
    EXPECT_EQ(objects->Attribute(id, "OriginalSource"), std::nullopt);
    // One value that does not fit its type leaves the whole edit unstored.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"ParseStatus", "two"}, {"ParseStatus", "1.5"}, {"Colour", "red"}}) {
        // The Source value is valid and comes first in the edit, so finding it still empty
        // afterwards shows that the bad second value undid the first. "two" and "1.5" are not
        // whole numbers, and Colour is no attribute of the type.
        EXPECT_THROW(objects->Post(ObjectEdit(id).Set("Source", "Sources/VAZ/A.pli").Set(name, value)), RepositoryError)
            << name << "=" << value;
        EXPECT_EQ(objects->Attribute(id, "Source"), "");
    }
    // Unset takes the attribute back to nullopt, not to an empty text.
    objects->Post(ObjectEdit(id).Unset("ParseStatus"));
    EXPECT_EQ(objects->Attribute(id, "ParseStatus"), std::nullopt);
}

// A link can be named by its relation or by the end at the other object. Either name leads to the
// same stored link, so what is linked under one name can be read, refused as a double or removed
// under the other.
TEST_F(ObjectModelTest, LinksByRelationOrEndNameAndRelatedByAPath) {
    const std::string a = objects->NewObject("VAZ", "A.pli").id;
    const std::string inc1 = objects->NewObject("PLIINCLUDE", "INC1").id;
    const std::string inc2 = objects->NewObject("PLIINCLUDE", "INC2").id;
    const std::string program = objects->NewObject("PROGRAM", "A").id;
    objects->Link(a, "Includes", inc2);
    objects->Link(a, "Included", inc1);       // by the far end's name
    // The call starts at the program, yet the relation runs from the VAZ to the PROGRAM. That is
    // why DefinesProgram leads from a to the program below, and why Referring(a) is empty while
    // Referenced(a) lists "A".
    objects->Link(program, "Source", a);      // by the near end, stored the right way round
    EXPECT_THROW(objects->Link(a, "Includes", inc1), RepositoryError);  // already linked
    EXPECT_THROW(objects->Link(a, "Calls", inc1), RepositoryError);     // no such relation between them
    // INC2 was linked first but is listed second, so the result does not follow the order of
    // linking.
    EXPECT_EQ(Names(objects->Related(a, "Includes")), (std::vector<std::string>{"INC1", "INC2"}));
    EXPECT_EQ(Names(objects->Related(inc1, "Includer")), (std::vector<std::string>{"A.pli"}));
    // A path is walked one step per slash: from the program to its source A.pli, then from there
    // to the includes.
    EXPECT_EQ(Names(objects->Related(program, "Source/Included")), (std::vector<std::string>{"INC1", "INC2"}));
    EXPECT_EQ(Names(objects->Related(a, "DefinesProgram")), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Names(objects->Referenced(a)), (std::vector<std::string>{"INC1", "INC2", "A"}));
    EXPECT_EQ(Names(objects->Referring(a)), (std::vector<std::string>{}));
    objects->Unlink(a, "Included", inc1);
    EXPECT_EQ(Names(objects->Related(a, "Includes")), (std::vector<std::string>{"INC2"}));
    // The link went two lines above, and removing one that does not exist is an error, just as
    // linking twice is.
    EXPECT_THROW(objects->Unlink(a, "Included", inc1), RepositoryError);
}

// One relation in one direction, where an end name would take in every
// relation that shares it, and a relation between copybooks is walked both ways.
TEST_F(ObjectModelTest, RelatedByOneRelationInOneDirection) {
    const std::string program = objects->NewObject("PROGRAM", "P").id;
    const std::string read = objects->NewObject("DATAPORT", "R").id;
    const std::string written = objects->NewObject("DATAPORT", "W").id;
    const std::string a = objects->NewObject("COPYBOOK", "A").id;
    const std::string b = objects->NewObject("COPYBOOK", "B").id;
    objects->Link(program, "ReadsDataPort", read);
    objects->Link(program, "InsertsDataPort", written);
    objects->Link(a, "CopybookIncludesCopybook", b);
    // The end name Port is shared by the reading and the inserting relation, so both ports come
    // back. W stands first although R was created and linked before it.
    EXPECT_EQ(Names(objects->Related(program, "Port")), (std::vector<std::string>{"W", "R"}));
    EXPECT_EQ(Names(objects->RelatedBy(program, "ReadsDataPort", true)), (std::vector<std::string>{"R"}));
    EXPECT_EQ(Names(objects->RelatedBy(read, "ReadsDataPort", false)), (std::vector<std::string>{"P"}));
    // The last argument is the direction: true walks from the relation's first end to its second,
    // false walks back. The link runs from A to B, so B has A behind it and nothing ahead. With
    // the same type at both ends, only this argument tells the two apart.
    EXPECT_EQ(Names(objects->RelatedBy(a, "CopybookIncludesCopybook", true)), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Names(objects->RelatedBy(b, "CopybookIncludesCopybook", false)), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Names(objects->RelatedBy(b, "CopybookIncludesCopybook", true)), (std::vector<std::string>{}));
}

// An object may belong to several folders at once, as A.pli does here, and BelongsTo, its far end
// name Project and the folder's Member all reach the same links.
TEST_F(ObjectModelTest, MembershipIsReadAndWrittenThroughBelongsTo) {
    const std::string project = objects->NewObject("FOLDER", "Bank").id;
    const std::string other = objects->NewObject("FOLDER", "Other").id;
    const std::string b = objects->NewObject("VAZ", "B.pli").id;
    const std::string a = objects->NewObject("VAZ", "A.pli").id;
    objects->Link(b, "BelongsTo", project);
    objects->Link(a, "Project", project);
    objects->Link(a, "BelongsTo", other);
    EXPECT_EQ(Names(objects->ContainedObjects(project)), (std::vector<std::string>{"B.pli", "A.pli"}));
    EXPECT_EQ(Names(objects->Related(a, "BelongsTo")), (std::vector<std::string>{"Bank", "Other"}));
    EXPECT_EQ(Names(objects->Related(project, "Member")), (std::vector<std::string>{"B.pli", "A.pli"}));
    // The folder argument narrows the list to its members. Without it every object of the type is
    // listed, whatever folder it is in.
    EXPECT_EQ(Names(objects->ObjectsOfType("VAZ", other)), (std::vector<std::string>{"A.pli"}));
    EXPECT_EQ(Names(objects->ObjectsOfType("VAZ")), (std::vector<std::string>{"B.pli", "A.pli"}));
    objects->AddDerivedFile(a, {'.', "Sources/VAZ/A.pli.errors"});
    // Deleting hands the caller the files that were recorded for the deleted objects. The object's
    // memberships go with it, so the folder no longer lists it.
    EXPECT_EQ(objects->DeleteObjects({a}), (std::vector<DerivedFile>{{'.', "Sources/VAZ/A.pli.errors"}}));
    EXPECT_EQ(Names(objects->ContainedObjects(project)), (std::vector<std::string>{"B.pli"}));
    EXPECT_FALSE(objects->Object(a));
}

// A subscriber hears of a change once it is stored, one event for each successful call here. The
// refused edit in the middle leaves no trace in the list.
TEST_F(ObjectModelTest, EventsFollowTheCommitAndAnotherProcessesCommitIsNoticed) {
    std::vector<RepositoryEventKind> seen;
    objects->Subscribe([&](const RepositoryEvent& e) { seen.push_back(e.kind); });
    const std::string a = objects->NewObject("VAZ", "A.pli").id;
    const std::string project = objects->NewObject("FOLDER", "P").id;
    objects->Link(a, "BelongsTo", project);
    objects->Post(ObjectEdit(a).Set("Source", "Sources/VAZ/A.pli"));
    EXPECT_THROW(objects->Post(ObjectEdit(a).Set("ParseStatus", "x")), RepositoryError);  // rolled back: no event
    objects->Unlink(a, "BelongsTo", project);
    objects->DeleteObjects({a});
    using K = RepositoryEventKind;
    EXPECT_EQ(seen, (std::vector<K>{K::Added, K::Added, K::Linked, K::Modified, K::Unlinked, K::Deleted}));

    seen.clear();
    EXPECT_FALSE(objects->PollExternalChanges());  // its own commits are no news
    // A second connection to the same file plays the other process: its commit goes past the first
    // model, which learns of it only by polling.
    auto second = Open();
    second->NewObject("VAZ", "B.pli");
    EXPECT_TRUE(objects->PollExternalChanges());
    // The poll reports a single ChangedElsewhere and not an Added event, so a subscriber learns
    // that something changed but not what, and has to read again.
    EXPECT_EQ(seen, (std::vector<K>{K::ChangedElsewhere}));
    EXPECT_TRUE(objects->FindObject("VAZ", "b.pli"));
    // The poll above has taken note of the commit, so the same change is not reported twice.
    EXPECT_FALSE(objects->PollExternalChanges());
}

// With a rollback journal the open reader would keep the writer from committing. Under write-ahead
// logging readers and a writer do not block each other, and this test holds the repository to
// that.
TEST_F(ObjectModelTest, AWriteSucceedsWhileAReaderIsOpen) {
    objects->NewObject("VAZ", "A.pli");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* cursor = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT Id FROM ZvtObjects", -1, &cursor, nullptr), SQLITE_OK);
    // One step without reaching the end keeps the statement active and with it the read
    // transaction. Finalizing the cursor before the write below would leave nothing to test.
    ASSERT_EQ(sqlite3_step(cursor), SQLITE_ROW);  // a read transaction stays open
    EXPECT_NO_THROW(objects->NewObject("VAZ", "B.pli"));
    sqlite3_finalize(cursor);
    sqlite3_close(reader);
    EXPECT_TRUE(objects->FindObject("VAZ", "B.pli"));
}

TEST_F(ObjectModelTest, AnOlderSchemaIsUpgradedAndANewerOneRefused) {
    // SetUp has already made a database with the present schema, so it is closed and deleted
    // before an old one is built at the same path.
    objects.reset();
    std::filesystem::remove(Path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    // A workspace of the first version: the verify tables, no version mark.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ZvtObjects(Id TEXT PRIMARY KEY, Type TEXT NOT NULL, Number INTEGER NOT NULL, "
                           "Name TEXT NOT NULL, UNIQUE(Type, Name));"
                           "CREATE TABLE ZvtTypeCounters(Type TEXT PRIMARY KEY, Last INTEGER NOT NULL);"
                           "INSERT INTO ZvtObjects VALUES('VAZ#1', 'VAZ', 1, 'OLD.pli');"
                           "INSERT INTO ZvtTypeCounters VALUES('VAZ', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    objects = Open();
    ASSERT_TRUE(objects);
    const std::string project = objects->NewObject("FOLDER", "P").id;
    // The old tables have no place for links, so linking the old object shows both that the
    // upgrade added what was lacking and that it kept the existing row.
    objects->Link("VAZ#1", "BelongsTo", project);
    EXPECT_EQ(Names(objects->ContainedObjects(project)), (std::vector<std::string>{"OLD.pli"}));
    // The type counter is carried over as well. Its last number was 1, so the next VAZ gets 2 and
    // does not clash with the old id.
    EXPECT_EQ(objects->NewObject("VAZ", "NEW.pli").id, "VAZ#2");
    objects.reset();

    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    // SQLite keeps user_version in the database file, and it is 0 until set, as in the old
    // workspace above. Both ways of opening must refuse a higher number before they touch the
    // data.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string error;
    EXPECT_FALSE(ObjectModel::Open(Path(), model, error));
    EXPECT_NE(error.find("made by a newer version of the program (schema 99"), std::string::npos) << error;
    EXPECT_FALSE(Repository::Open(Path(), model, error));
}

// A verify replaces only its own records: registered objects, their
// attributes, membership, user links and user values stay, and a user's value
// wins over the verify's.
TEST_F(ObjectModelTest, AVerifyReplacesOnlyItsOwnRecords) {
    const std::string registered = objects->NewObject("VAZ", "A.pli").id;
    // This object is registered but in none of the records written below, so its source path and
    // membership must come through all three verifies.
    const std::string waiting = objects->NewObject("VAZ", "NOTYET.pli").id;
    const std::string project = objects->NewObject("FOLDER", "P").id;
    objects->Post(ObjectEdit(registered).Set("Source", "Sources/VAZ/A.pli"));
    objects->Post(ObjectEdit(waiting).Set("Source", "Sources/VAZ/NOTYET.pli"));
    objects->Link(registered, "BelongsTo", project);
    objects->Link(waiting, "BelongsTo", project);

    std::string error;
    // The verify writes through its own connection while the object model stays open on the same
    // file, so the reads below see what another writer has committed.
    auto verify = Repository::Open(Path(), model, error);
    ASSERT_TRUE(verify) << error;
    ProgramRecords records;
    records.source = registered;
    records.entities.push_back({"VAZ", "A.pli", {{"ParseStatus", "1", 1}}, {}});
    records.entities.push_back({"PROGRAM", "A", {{"LinesOfCode", "10", 1}}, {}});
    // Relations in the records name their ends by type and name, because the program has no id
    // until the write creates it.
    records.relations.push_back({"VAZ", "A.pli", "PROGRAM", "A", "DefinesProgram"});
    ASSERT_TRUE(verify->WriteProgram(records, error)) << error;
    const std::string program = objects->FindObject("PROGRAM", "A")->id;
    const std::string include = objects->NewObject("PLIINCLUDE", "USERINC").id;
    // The user's link and value are made between the first and the second verify, so each later
    // one has the chance to overwrite or drop them.
    objects->Link(registered, "Includes", include);                    // a user link
    objects->Post(ObjectEdit(program).Set("LinesOfCode", "12"));       // a user value
    ASSERT_TRUE(verify->WriteProgram(records, error)) << error;         // verified again
    records.entities.pop_back();                                       // ... and once without the program
    // The relation has to go along with the entity, since it names the program that is no longer
    // among the records.
    records.relations.clear();
    ASSERT_TRUE(verify->WriteProgram(records, error)) << error;

    EXPECT_EQ(objects->Attribute(registered, "Source"), "Sources/VAZ/A.pli");
    EXPECT_EQ(objects->Attribute(registered, "ParseStatus"), "1");
    EXPECT_EQ(objects->Attribute(waiting, "Source"), "Sources/VAZ/NOTYET.pli");
    EXPECT_EQ(Names(objects->ContainedObjects(project)), (std::vector<std::string>{"A.pli", "NOTYET.pli"}));
    EXPECT_EQ(Names(objects->Related(registered, "Includes")), (std::vector<std::string>{"USERINC"}));
    // The program the user gave a value stays, with the user's value.
    ASSERT_TRUE(objects->Object(program));
    // Every verify that named the program brought 10, but the user's 12 is what is read. That
    // value also keeps the program alive after the last verify has dropped it.
    EXPECT_EQ(objects->Attribute(program, "LinesOfCode"), "12");
    // The link came from the verify alone, so it goes although the program at its far end stays.
    EXPECT_TRUE(objects->Related(registered, "DefinesProgram").empty());
}

TEST(RepositoryModelPresentationTest, TheShippedModelDescribesTypesAndRelationsForTheWorkbench) {
    RepositoryModel model;
    std::string error;
    ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
    const ModelEntityType* vaz = model.Entity("VAZ");
    ASSERT_TRUE(vaz);
    EXPECT_TRUE(vaz->Has(kSeed) && vaz->Has(kLegacy) && vaz->Has(kProgramCode));
    EXPECT_FALSE(vaz->Has(kGenerated));
    EXPECT_EQ(vaz->caption, "PL/I Program");
    EXPECT_EQ(vaz->sourceAttribute, "Source");
    EXPECT_EQ(vaz->attributeOrder.front(), "Source");
    // Every type with a source folder names "Source" and defines it.
    for (const auto& [name, type] : model.Entities())
        if (type.Has(kLegacy)) {
            EXPECT_EQ(type.sourceAttribute, "Source") << name;
            EXPECT_TRUE(type.attributes.count("Source")) << name;
        }
    const ModelRelationType* belongsTo = model.Relation("BelongsTo");
    ASSERT_TRUE(belongsTo);
    // The star stands for any type, which lets objects of every type be put in a folder.
    EXPECT_EQ(belongsTo->from.type, "*");
    EXPECT_EQ(belongsTo->to.type, "FOLDER");
    EXPECT_TRUE(model.Relation("Includes")->flagBits & kUse);
    // The editor's other source types: what they copy is used, so closures
    // and "Copybook Used In" follow it.
    for (const char* copying : {"CobolIncludesCopybook", "CopybookIncludesCopybook", "MfsIncludesMfs"})
        EXPECT_TRUE(model.Relation(copying) && (model.Relation(copying)->flagBits & kUse)) << copying;
    for (const char* derived : {"CobolDerivesCopybook", "CopybookDerivesCopybook", "FolderIncludesCopybook",
                                "FolderIncludesMfs"})
        EXPECT_TRUE(model.Relation(derived)) << derived;
    EXPECT_EQ(model.EntityOrder().front(), "FOLDER");

    // The first text has two distinct ends, so only its unknown flag can be refused. The second
    // names both ends x on the same type, where an end name could not tell the directions apart.
    for (const char* bad : {"entity A\nrelation R A:x A:y R_SOMETIMES\n", "entity A\nrelation R A:x A:x\n"}) {
        RepositoryModel broken;
        EXPECT_FALSE(broken.Parse(bad, error)) << bad;
    }
}

}  // namespace

namespace {

// Runs `check` in a child process that may not write `folder`: as another
// user when the tests run as root (root may write anything), else with the
// folder made read-only. The child's exit code: 0 when every check held,
// else the number of the first that failed.
int AsReader(const std::filesystem::path& folder, const std::function<int()>& check) {
    namespace fs = std::filesystem;
    // mkdtemp makes the folder for its owner alone, so the other user would not even get in
    // without the read and search rights added here.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const bool root = geteuid() == 0;
    if (!root) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. The code 100 keeps a failed switch apart from the numbers the checks return.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        // _exit ends the child at once, without the exit handlers and unwritten output it
        // inherited, and keeps it from going on with the parent's tests.
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The right to write comes back whatever the child reported, since TearDown could not empty
    // the folder without it.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    // A child killed by a signal has no exit code and is reported as 200. Exit codes keep eight
    // bits, so check numbers must stay below 256 and clear of 100 and 200.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

}  // namespace

// A user who may read but not write a workspace folder reads it: WAL needs
// a shared-memory file that cannot be made there, so the repository is read
// as it lies on disk. Writing is refused, and nothing is left in the folder.
TEST_F(ObjectModelTest, AWorkspaceTheUserMayNotWriteIsReadOpenedForReading) {
    const auto main = objects->NewObject("VAZ", "Main.pli");
    objects->Post(ObjectEdit(main.id).Set("ParseStatus", "3"));
    objects.reset();  // the last connection merges and removes the log
    ASSERT_FALSE(std::filesystem::exists(Path() + "-wal"));
    // Runs in the child, where a failed EXPECT would never reach the parent's test result. Each
    // check therefore returns its own number, and the parent compares that with 0.
    const int failed = AsReader(folder, [&] {
        std::string error;
        if (ObjectModel::MayWrite(Path())) return 1;
        auto reader = ObjectModel::Open(Path(), model, error, ObjectModel::OpenFor::Reading);
        if (!reader || !reader->ReadOnly()) return 2;
        if (reader->Attribute(main.id, "ParseStatus") != "3") return 3;
        std::string queryError;
        const auto query = repository_query::ParseQuery(
            "<query><object><objecttype><type name='VAZ'/></objecttype><fetchdisplay as='N'/></object></query>",
            queryError);
        // The query asks for objects of type VAZ, and Main.pli is the only one, so any other size
        // means the read went wrong.
        if (!query || reader->RunQuery(*query).Size() != 1) return 4;
        try {
            reader->NewObject("VAZ", "Other.pli");
            // Reached only when the write was not refused, as a refusal throws and goes on past
            // the empty handler to the next check.
            return 5;
        } catch (const RepositoryError&) {
        }
        if (!Repository::Open(Path(), model, error, Repository::Access::Read)) return 6;
        // Opened for writing it fails with the reason, as before.
        if (ObjectModel::Open(Path(), model, error)) return 7;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    std::vector<std::string> left;
    // Lists the whole folder after the child has ended, so a log or shared-memory file left beside
    // the database would show up as an extra name.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Repository.db"});
}
