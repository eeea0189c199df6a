// The repository query language over a real workspace repository: which
// objects each element selects, the columns it fetches, the scope of
// global='false', and the documents it rejects with the element at fault.
#include "repository/ObjectModel.h"
#include "repository/Query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace repository_query;

namespace {

// Gives each test its own repository in a new temporary folder, so ids start from 1 again and the
// literal ids in the expected rows hold. Ids count separately for each type: the include, the
// program and Main.pli are all number 1.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        // mkdtemp fills in the X characters in place, hence the writable array.
        char pattern[] = "/tmp/zvquery-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        objects = ObjectModel::Open((folder / "Repository.db").string(), model, error);
        ASSERT_TRUE(objects) << error;
        // Two programs share an include; only Main defines a program and
        // belongs to the project, with the include.
        const auto main = objects->NewObject("VAZ", "Main.pli");       // VAZ#1
        const auto other = objects->NewObject("VAZ", "Other.pli");     // VAZ#2
        const auto copy = objects->NewObject("PLIINCLUDE", "COPY1.");  // PLIINCLUDE#1
        const auto program = objects->NewObject("PROGRAM", "MAIN");    // PROGRAM#1
        // Only the id is kept, because that is what RunQuery takes as its scope.
        project = objects->NewObject("FOLDER", "Project").id;
        // The first argument is the end a relation leads out of. The queries below depend on it:
        // from a source the include is reached without incoming, from the include the sources only
        // with incoming='true'.
        objects->Link(main.id, "Includes", copy.id);
        objects->Link(other.id, "Includes", copy.id);
        objects->Link(main.id, "DefinesProgram", program.id);
        // Other.pli is deliberately left out of the project although it shares the include. That
        // makes it the object that tells a scoped answer from an unscoped one.
        objects->Link(main.id, "BelongsTo", project);
        objects->Link(copy.id, "BelongsTo", project);
        // Only the two sources get a ParseStatus. On the include, the program and the folder it
        // stays unset, which the comparisons with unset values rely on.
        objects->Post(ObjectEdit(main.id).Set("ParseStatus", "3"));
        objects->Post(ObjectEdit(other.id).Set("ParseStatus", "0"));
    }
    void TearDown() override {
        // The model is released before its folder is deleted, so that nothing still has the
        // database open when the files go.
        objects.reset();
        std::filesystem::remove_all(folder);
    }

    // Rows as "Col=value,Col=value" lines, for comparing whole results.
    std::vector<std::string> Rows(const std::string& text, const std::string& scope = {}) {
        // Rows keep the order of the result and columns the order of the record set, so a
        // comparison checks both. A cell without a value shows as "Col=".
        std::string error;
        const auto query = ParseQuery(text, error);
        // An ASSERT needs a function returning void, so a text that does not parse is recorded as
        // a failure and then yields no rows. A case expecting no rows therefore cannot pass by
        // being malformed.
        EXPECT_TRUE(query) << error;
        if (!query) return {};
        const RecordSet records = objects->RunQuery(*query, scope);
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < records.Size(); ++r) {
            std::string line;
            for (const std::string& column : records.Columns())
                line += (line.empty() ? "" : ",") + column + "=" + records.Value(r, column);
            rows.push_back(line);
        }
        return rows;
    }

    // Declared before objects, which was opened with it: members are destroyed in reverse order,
    // so the vocabulary outlives the repository that uses it.
    RepositoryModel model;
    std::filesystem::path folder;
    std::unique_ptr<ObjectModel> objects;
    std::string project;
};

using Expected = std::vector<std::string>;

// Follow a row of the table from its text through ParseQuery and RunQuery to the joined lines of
// Rows. All cases read the same unchanged repository, so their order does not matter and new ones
// can go anywhere.
TEST_F(QueryTest, ElementsSelectAndFetchWhatTheyName) {
    const std::string typeAndId = "<fetchtype as='Type'/><fetchid as='ID'/>";
    struct Case {
        const char* what;
        std::string text;
        // True passes the project as the scope, false an empty scope. The scope alone changes
        // nothing: it restricts only objects marked global='false'.
        bool scoped;
        Expected rows;
    };
    // Some results need the fixture's links to follow. The negated or leaves only PROGRAM, since
    // sources and include are LEGACY and the folder is SYSTEM. Main.pli also belongs to the
    // project, yet neither the step without a reltype nor the negated includer gives a row for
    // that link. For the inner related, both sources include COPY1. but only Main.pli produces a
    // program, so Other.pli drops out. In the last case the second object fetches Note before ID,
    // but the columns stay in the order the first object set.
    const Case cases[] = {
        {"a type by name, in any case, in id order",
         "<query><object><objecttype><type name='vaz'/></objecttype>" + typeAndId + "</object></query>", false,
         {"Type=VAZ,ID=1", "Type=VAZ,ID=2"}},
        {"global='false' keeps to the scope",
         "<query><object global='false'><objecttype><typeset flag='LEGACY'/></objecttype>" + typeAndId +
             "</object></query>",
         true, {"Type=VAZ,ID=1", "Type=PLIINCLUDE,ID=1"}},
        {"global='false' without a scope is the whole workspace",
         "<query><object global='false'><objecttype><typeset flag='LEGACY'/></objecttype>" + typeAndId +
             "</object></query>",
         false, {"Type=VAZ,ID=1", "Type=VAZ,ID=2", "Type=PLIINCLUDE,ID=1"}},
        {"an id list, blanks and order aside",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><id in='2, 1,7'/></cond>" + typeAndId +
             "</object></query>",
         false, {"Type=VAZ,ID=1", "Type=VAZ,ID=2"}},
        {"an empty id list accepts nothing",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><id in=''/></cond>" + typeAndId +
             "</object></query>",
         false, {}},
        {"a negated or of types",
         "<query><object><objecttype><or negate='TRUE'><typeset flag='LEGACY'/><typeset flag='SYSTEM'/></or>"
         "</objecttype>" + typeAndId + "</object></query>",
         false, {"Type=PROGRAM,ID=1"}},
        {"an attribute, and one unset never equals",
         "<query><object><cond><attr name='ParseStatus' op='=' arg='0'/></cond><fetchdisplay as='Name'/>"
         "</object></query>",
         false, {"Name=Other.pli"}},
        {"<> holds where the value differs or is unset",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><attr name='ParseStatus' op='&lt;&gt;' "
         "arg='0'/></cond><fetchattr name='ParseStatus' as='PS'/></object></query>",
         false, {"PS=3"}},
        {"a value with quotes is only ever compared",
         "<query><object><cond><attr name='Name' arg=\"x' OR 1=1 --\"/></cond><fetchid as='ID'/></object></query>",
         false, {}},
        {"hasrelated and its negation",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><hasrelated negate='true'><reltype>"
         "<relset flag='PRODUCE'/></reltype></hasrelated></cond><fetchdisplay as='Name'/></object></query>",
         false, {"Name=Other.pli"}},
        {"a related step gives a row per pair, with the relation's type",
         "<query><object><objecttype><type name='PLIINCLUDE'/></objecttype><fetchid as='Copy'/><related>"
         "<reltype><relset flag='USE' incoming='true'/></reltype><fetchtype as='Rel'/><object><fetchid as='User'/>"
         "</object></related></object></query>",
         false, {"Copy=1,Rel=Includes,User=1", "Copy=1,Rel=Includes,User=2"}},
        {"a relation end's name is the enclosing object's end",
         "<query><object><related><reltype><rel name='includer'/></reltype><object><fetchdisplay as='Inc'/>"
         "</object></related><fetchdisplay as='Src'/></object></query>",
         false, {"Src=Main.pli,Inc=COPY1.", "Src=Other.pli,Inc=COPY1."}},
        {"without incoming the enclosing object is the first end",
         "<query><object><objecttype><type name='PLIINCLUDE'/></objecttype><related><reltype><relset flag='USE'/>"
         "</reltype><object><fetchid as='ID'/></object></related></object></query>",
         false, {}},
        {"an inner object's own related must lead somewhere",
         "<query><object><objecttype><type name='PLIINCLUDE'/></objecttype><related><reltype>"
         "<relset flag='*' incoming='true'/></reltype><object><fetchdisplay as='Src'/><related><reltype>"
         "<relset flag='PRODUCE'/></reltype><object><fetchdisplay as='Prog'/></object></related></object>"
         "</related></object></query>",
         false, {"Src=Main.pli,Prog=MAIN"}},
        {"the origin is the producer, #0 without one",
         "<query><object><objecttype><or><type name='PROGRAM'/><type name='PLIINCLUDE'/></or></objecttype>"
         "<fetchtype as='Type'/><fetchorigin as='Origin'/></object></query>",
         false, {"Type=PLIINCLUDE,Origin=#0", "Type=PROGRAM,Origin=VAZ#1"}},
        {"negate on a leaf condition",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><attr name='ParseStatus' arg='3' "
         "negate='true'/></cond><fetchdisplay as='Name'/></object></query>",
         false, {"Name=Other.pli"}},
        {"one id by equals",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><id equals='2'/></cond>" + typeAndId +
             "</object></query>",
         false, {"Type=VAZ,ID=2"}},
        {"an and of an id list and an attribute, and its negation",
         "<query><object><objecttype><type name='VAZ'/></objecttype><cond><or><and><id in='1,2'/>"
         "<attr name='ParseStatus' arg='0'/></and><and negate='true'><id in='1'/></and></or></cond>"
         "<fetchdisplay as='Name'/></object></query>",
         false, {"Name=Other.pli"}},
        {"a negated relation end name",
         "<query><object><objecttype><type name='VAZ'/></objecttype><fetchdisplay as='Src'/><related><reltype>"
         "<rel name='includer' negate='true'/></reltype><object><fetchdisplay as='To'/></object></related>"
         "</object></query>",
         false, {"Src=Main.pli,To=MAIN"}},
        {"a related step without a reltype follows the relations leading out",
         "<query><object><objecttype><or><type name='VAZ'/><type name='PLIINCLUDE'/></or></objecttype>"
         "<fetchdisplay as='Src'/><related><object><fetchdisplay as='To'/></object></related></object></query>",
         false, {"Src=Main.pli,To=MAIN", "Src=Main.pli,To=COPY1.", "Src=Other.pli,To=COPY1."}},
        {"top-level objects share columns by name; constants fill the gaps",
         "<query><object><objecttype><type name='PROGRAM'/></objecttype><fetchid as='ID'/>"
         "<fetchconst type='CHAR,30' value='none' as='Note'/></object><object><objecttype><type name='FOLDER'/>"
         "</objecttype><fetchdisplay as='Note'/><fetchid as='ID'/></object></query>",
         false, {"ID=1,Note=none", "ID=1,Note=Project"}},
    };
    // Rows of different types are compared in order as well, so a change in the order of results
    // shows up here even if the set of rows is the same.
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.text, c.scoped ? project : std::string()), c.rows) << c.what;
}

// Programs that call each other: a walk in any direction along nested
// related elements never enters an object already on its path, and a run
// keeps no more rows than it is allowed.
class RelatedWalkTest : public QueryTest {
protected:
    // Adds to the objects of the base fixture, so MAIN is still there and matches the type of the
    // top-level object in Walk.
    void SetUp() override {
        QueryTest::SetUp();
        // P1 has E1 and calls E2; P2 has E2 and calls E1: the cycle P1 E1 P2 E2.
        const auto p1 = objects->NewObject("PROGRAM", "P1"), p2 = objects->NewObject("PROGRAM", "P2");
        const auto e1 = objects->NewObject("PROGRAMENTRY", "E1"), e2 = objects->NewObject("PROGRAMENTRY", "E2");
        // With links followed both ways the four objects form a ring: P1 has E1, E1 is called by
        // P2, P2 has E2, and E2 is called by P1. A walk without memory of its path would go round
        // it forever.
        objects->Link(p1.id, "Has", e1.id);
        objects->Link(p2.id, "Has", e2.id);
        objects->Link(p1.id, "Calls", e2.id);
        objects->Link(p2.id, "Calls", e1.id);
    }
    // Programs P*, then `depth` nested steps along any relation either way.
    static std::string Walk(int depth) {
        std::string inner;
        // Built from the innermost level outwards: each pass wraps the text so far, so level 1
        // ends up outermost. The fetch stands before the nested step, which makes the columns run
        // N0, N1, N2 and so on.
        for (int level = depth; level >= 1; --level)
            inner = "<related><reltype><or><relset flag='*'/><relset flag='*' incoming='true'/></or></reltype>"
                    "<object><objecttype><or><type name='PROGRAM'/><type name='PROGRAMENTRY'/></or></objecttype>"
                    "<fetchdisplay as='N" + std::to_string(level) + "'/>" + inner + "</object></related>";
        // MAIN (of the fixture) relates to no program or entry: no rows.
        return "<query><object><objecttype><type name='PROGRAM'/></objecttype><fetchdisplay as='N0'/>" + inner +
               "</object></query>";
    }
    // Sorted, so the tests do not depend on which neighbour is walked first. Each value is
    // followed by a blank, also the last, and the expected rows carry that trailing blank.
    std::vector<std::string> Names(const RecordSet& records) {
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < records.Size(); ++r) {
            std::string line;
            for (const std::string& value : records.Row(r)) line += value + " ";
            rows.push_back(line);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Runs over the whole workspace. The default lifts the row limit, so a test that passes no
    // maxRows sees every row.
    RecordSet Run(int depth, std::size_t maxRows = kNoRowLimit) {
        std::string error;
        const auto query = ParseQuery(Walk(depth), error);
        EXPECT_TRUE(query) << error;
        return query ? objects->RunQuery(*query, {}, maxRows) : RecordSet();
    }
};

TEST_F(RelatedWalkTest, NoObjectIsEnteredTwiceAlongOnePath) {
    // Three steps from either program visit the other three objects of the ring. There are two
    // ways round from each of the two programs, hence four rows.
    EXPECT_EQ(Names(Run(3)), (Expected{"P1 E1 P2 E2 ", "P1 E2 P2 E1 ", "P2 E1 P1 E2 ", "P2 E2 P1 E1 "}));
    // Four objects make no path of five: deeper nesting ends at once.
    for (const int depth : {4, 8, 40}) EXPECT_EQ(Run(depth).Size(), 0u) << depth;
}

TEST_F(RelatedWalkTest, RowsBeyondTheLimitAreLeftOutAndTheSetSaysSo) {
    struct Case {
        std::size_t maxRows, rows;
        bool truncated;
    };
    // The walk has exactly four rows to give. A limit of 4 is therefore met but not exceeded and
    // must not count as truncated, while 3 must; this pins the comparison on both sides of the
    // boundary.
    for (const Case& c : {Case{3, 3, true}, Case{4, 4, false}, Case{1, 1, true}, Case{kNoRowLimit, 4, false}}) {
        const RecordSet records = Run(3, c.maxRows);
        EXPECT_EQ(records.Size(), c.rows) << c.maxRows;
        EXPECT_EQ(records.Truncated(), c.truncated) << c.maxRows;
    }
    EXPECT_EQ(RowLimitText(3), "the result has more than 3 rows; only the first 3 are shown");
}

// Eight programs, each calling every other's entry: nested related elements
// in both directions meet every path through them. A walk that can never
// yield a row must not walk them all.
class BoundedWalkTest : public QueryTest {
protected:
    // Each program ends up linked to all eight entries, by Has to its own and by Calls to the
    // other seven, which makes 64 links. The number of paths multiplies with every further level.
    void SetUp() override {
        QueryTest::SetUp();
        std::vector<std::string> programs, entries;
        for (int i = 0; i < 8; ++i) {
            // The base fixture has already taken PROGRAM number 1 for MAIN, so P0 is number 2. The
            // id that Walk starts from depends on this.
            programs.push_back(objects->NewObject("PROGRAM", "P" + std::to_string(i)).id);
            entries.push_back(objects->NewObject("PROGRAMENTRY", "E" + std::to_string(i)).id);
            objects->Link(programs[i], "Has", entries[i]);
        }
        // A second pass, because a program calls entries that are created after it in the first
        // one.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                if (i != j) objects->Link(programs[i], "Calls", entries[j]);
    }
    // One program, `depth` levels of any relation either way, the innermost
    // level as `innermost` says.
    static std::string Walk(int depth, const std::string& innermost) {
        // The innermost object is level `depth` itself, so the loop adds only the depth - 1 levels
        // around it. With depth 2 the columns are N0, N1 and Last.
        std::string inner = "<object>" + innermost + "<fetchdisplay as='Last'/></object>";
        for (int level = depth - 1; level >= 1; --level)
            inner = "<object><fetchdisplay as='N" + std::to_string(level) + "'/><related><reltype><or>"
                    "<relset flag='*'/><relset flag='*' incoming='true'/></or></reltype>" + inner +
                    "</related></object>";
        // Starts at id 2, the program P0, so the counts below are those of a single starting
        // object.
        return "<query><object><objecttype><type name='PROGRAM'/></objecttype><cond><id in='2'/></cond>"
               "<fetchdisplay as='N0'/><related><reltype><or><relset flag='*'/><relset flag='*' incoming='true'/>"
               "</or></reltype>" + inner + "</related></object></query>";
    }
    // The row limit is kMaxQueryRows, well above the rows of these cases, so that only maxSteps
    // can cut a walk short.
    RecordSet Run(const std::string& text, std::size_t maxSteps) {
        std::string error;
        const auto query = ParseQuery(text, error);
        EXPECT_TRUE(query) << error;
        return query ? objects->RunQuery(*query, {}, kMaxQueryRows, maxSteps) : RecordSet();
    }
};

TEST_F(BoundedWalkTest, AWalkEndsWithinItsStepsWithOrWithoutRows) {
    const std::string noType = "<objecttype><type name='DECISION'/></objecttype>";  // no object has it
    // Program entries do exist, so the type does not rule the level out. Only looking at the
    // objects shows that none has this status, and that forces the walk to be made.
    const std::string noMatch = "<objecttype><type name='PROGRAMENTRY'/></objecttype>"
                                "<cond><attr name='ParseStatus' op='=' arg='9'/></cond>";  // none qualifies
    struct Case {
        const char* what;
        std::string text;
        std::size_t maxSteps;
        std::size_t rows;
        bool stopped;
    };
    // Each object visited costs a step, including one turned away because it is already on the
    // path. The full walk takes 1 + 8 + 8 * 8 = 73 steps and gives 8 * 7 = 56 rows. With 20 steps,
    // P0 takes one, two entries with their eight programs take 18, and the third entry takes the
    // last: 2 * 7 = 14 rows. Using up exactly 73 steps is not a stop.
    const Case cases[] = {
        // A level no object can match is known before the walk: one step (the
        // top-level program), however deep, and no stop.
        {"innermost type nothing has, depth 6", Walk(6, noType), 1, 0, false},
        {"innermost type nothing has, depth 40", Walk(40, noType), 1, 0, false},
        // A level that could match but never does is walked until the limit.
        {"innermost condition nothing meets", Walk(6, noMatch), 5000, 0, true},
        // P0, its entry and the seven it calls, each entry's eight programs
        // (P0 itself on the path): 73 objects, 56 rows. Stopped at 20, it
        // keeps the rows of E0 and E1.
        {"a walk within its limit", Walk(2, ""), 73, 56, false},
        {"rows before the stop", Walk(2, ""), 20, 14, true},
    };
    for (const Case& c : cases) {
        const RecordSet records = Run(c.text, c.maxSteps);
        EXPECT_EQ(records.Size(), c.rows) << c.what;
        EXPECT_EQ(records.WalkStopped(), c.stopped) << c.what;
        // MaxSteps is checked only for a stopped walk, where it supplies the number for the
        // message to the user.
        if (c.stopped) {
            EXPECT_EQ(records.MaxSteps(), c.maxSteps) << c.what;
        }
    }
    EXPECT_EQ(StepLimitText(5000),
              "the query visited more than 5000 objects; the walk stopped and only the rows found by then are shown");
}

TEST_F(QueryTest, ColumnsKeepTheOrderAndTypeOfTheirFirstFetch) {
    std::string error;
    // Both top-level objects fetch ID and Name, the second in another order and Name through a
    // different element. Neither may add a column or change one: Name keeps the type text from the
    // first fetch, and only Note is new.
    const auto records = ExecuteQuery(
        *objects,
        "<query><object><objecttype><type name='VAZ'/></objecttype><fetchid as='ID'/><fetchtype as='Type'/>"
        "<fetchattr name='ParseStatus' as='PS'/><fetchattr name='Name' as='Name'/><fetchorigin as='Origin'/>"
        "<related><fetchtype as='Rel'/><reltype><relset flag='PRODUCE'/></reltype><object>"
        "<fetchattr name='MainProgram' as='Main'/></object></related></object>"
        "<object><objecttype><type name='FOLDER'/></objecttype><fetchconst type='CHAR,30' value='-' as='Note'/>"
        "<fetchdisplay as='Name'/><fetchid as='ID'/></object></query>",
        "", error);
    ASSERT_TRUE(records) << error;
    EXPECT_EQ(records->Columns(), (Expected{"ID", "Type", "PS", "Name", "Origin", "Rel", "Main", "Note"}));
    // A fetched attribute carries the type it has in the model, a constant the type written in the
    // query, and the other fetches a fixed name of their own.
    EXPECT_EQ(records->ColumnTypes(),
              (Expected{"ID", "TYPE", "integer", "text", "OBJECTID", "RELATION", "boolean", "CHAR,30"}));
    // Other.pli produces no program, so the related step leaves the first object with one row, for
    // Main.pli. Row 1 is therefore the folder, with empty text in the columns its object does not
    // fetch.
    EXPECT_EQ(records->Row(1), (Expected{"1", "", "", "Project", "", "", "", "-"}));
}

TEST_F(QueryTest, ExecuteQueryTellsAWrongTextFromAnEmptyAnswer) {
    // The last text is valid and asks for a type of which there is no object: it must give a
    // record set with no rows, while the first two must give none at all.
    const struct {
        const char* text;
        const char* error;  // empty: runs
    } cases[] = {
        {"<query>\n  <object>\n</query>", " in line 3, pos 3, filepos=21\n</query>"},
        {"<select/>", "<select>: the document is not a query"},
        {"<query><object><objecttype><type name='NONE'/></objecttype><fetchid as='ID'/></object></query>", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto records = ExecuteQuery(*objects, c.text, project, error);
        // An empty expected message means that the text runs, so the first character decides
        // whether a record set is due. The search below then finds the empty text at once and
        // checks nothing for that case.
        EXPECT_EQ(bool(records), *c.error == 0) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
        if (records) {
            EXPECT_TRUE(records->Empty());
        }
    }
}

TEST_F(QueryTest, CopybookUsedInFindsTheProgramsThatUseTheMember) {
    // Other.pli includes the member too but is not in the answer: including it is not the only
    // thing the query asks of a source.
    EXPECT_EQ(Rows(CopybookUsedInQuery("PLIINCLUDE#1")), (Expected{"Type=VAZ,ID=1,ParseStatus=3"}));
    // A well-formed key without an object behind it is an empty answer, not an error.
    EXPECT_EQ(Rows(CopybookUsedInQuery("PLIINCLUDE#9")), Expected{});
    // A key that could break the text stays a value.
    EXPECT_EQ(Rows(CopybookUsedInQuery("PLI'/><x a='#1")), Expected{});
}

// The documents are refused by ParseQuery alone, before any repository is asked. It knows the
// entity and relation flags but is not given the model, so an unknown flag is an error here while
// an unknown type or attribute name is not.
TEST_F(QueryTest, MalformedDocumentsAreRejectedWithTheElementAtFault) {
    // Messages are matched as parts of the full error. Those in angle brackets pin the path from
    // the root to the element at fault, such as <query/object/where>; the others leave the path
    // open and pin only the reason.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<query>\n  <object>\n</query>", "mismatch in line 3, pos 3"},
        {"<select/>", "<select>: the document is not a query"},
        {"<query/>", "<query>: holds no object"},
        {"<query><object><where/></object></query>", "<query/object/where>: is not allowed in object"},
        {"<query><object>text</object></query>", "<query/object>: text is not allowed here"},
        {"<query><object global='yes'/></query>", "'global' must be true or false, not 'yes'"},
        {"<query><object><objecttype/></object></query>", "<query/object/objecttype>: needs exactly one expression"},
        {"<query><object><objecttype><type/></objecttype></object></query>", "the attribute 'name' is missing"},
        {"<query><object><objecttype><typeset flag='OLD'/></objecttype></object></query>", "no entity flag 'OLD'"},
        {"<query><object><objecttype><attr name='a' arg='b'/></objecttype></object></query>",
         "is not an entity-type expression"},
        {"<query><object><cond><id in='1,x'/></cond></object></query>", "'x' is not an object id"},
        {"<query><object><cond><id in='1' equals='2'/></cond></object></query>", "needs either 'in' or 'equals'"},
        {"<query><object><cond><attr name='a' op='LIKE' arg='b'/></cond></object></query>",
         "the operator 'LIKE' is not known"},
        {"<query><object><cond><hasrelated/></cond></object></query>", "needs exactly one reltype"},
        {"<query><object><related><reltype><relset flag='OWN'/></reltype><object/></related></object></query>",
         "no relation flag 'OWN'"},
        {"<query><object><related><reltype><rel name='x'/></reltype></related></object></query>",
         "<query/object/related>: needs an object"},
        {"<query><object><related><object/><object/></related></object></query>", "holds more than one object"},
        {"<query><object><related><reltype><rel name='x'/></reltype><object/><fetchid as='X'/></related>"
         "</object></query>",
         "a relation can fetch only its type"},
        {"<query><object><cond><id in='1'/></cond><cond><id in='2'/></cond></object></query>",
         "holds more than one cond"},
        {"<query><object><fetchattr as='A'/></object></query>", "the attribute 'name' is missing"},
        {"<query><object><fetchid as=''/></object></query>", "the column name 'as' is empty"},
        {"<query><object><objecttype><type name='VAZ'><type name='X'/></type></objecttype></object></query>",
         "takes no elements"},
    };
    for (const auto& c : cases) {
        // Fresh for each document, so that a message from the one before cannot stand in for a
        // missing one.
        std::string error;
        EXPECT_FALSE(ParseQuery(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

}  // namespace
