// The query texts the editor sends, the object keys, and the id sets of an
// entity type cached per window.
#include "tests/decisioneditor/core/Fixture.h"

#include "controls/decisioneditor/core/DecisionQueries.h"

namespace decisions::testing {
namespace {

// The texts as the repository library receives them, character for
// character: any change here changes what peers of the history and the
// query language see.
TEST(DecisionQueryTexts, AreTheGoldenTexts) {
    // Each pair holds the text a builder returns and the text expected of it. Adjacent string
    // literals are joined, so the breaks in the middle of a word, such as "fetchty" and "pe", are
    // layout only. The "\r\n" is part of the expected text and stands after each of the two
    // searches of the Decisions query.
    const std::pair<std::string, std::string> cases[] = {
        {DecisionsQuery("DATAPORT", "ResolvesToDataPort"),
         "<query name='Decisions'><object global='false'><fetchid as='pID'/><fetchdisplay as='pName'/><fetchty"
         "pe as='pType'/><related><reltype><relset flag='PRODUCE'/></reltype><fetchtype as='RefType'/><object>"
         "<objecttype><type name='DECISION'/></objecttype><fetchid as='dID'/><fetchattr name='AKA' as='AKA'/><"
         "fetchattr name='DecisionType' as='DecisionType'/><fetchattr name='VariableName' as='VariableName'/><"
         "fetchattr name='CWID' as='CWID'/><fetchattr name='Completed' as='Completed'/><fetchattr name='Dead' "
         "as='Dead'/><related><reltype><rel name='ResolvesToDataPort'/></reltype><fetchtype as='Resolution'/><"
         "object><objecttype><type name='DATAPORT'/></objecttype><fetchid as='tID'/><fetchattr name='Name' as="
         "'tName'/><fetchtype as='tType'/></object></related></object></related></object>\r\n<object global='fal"
         "se'><fetchid as='pID'/><fetchdisplay as='pName'/><fetchtype as='pType'/><related><reltype><relset fl"
         "ag='PRODUCE'/></reltype><fetchtype as='RefType'/><object><objecttype><type name='DECISION'/></object"
         "type><fetchid as='dID'/><fetchattr name='AKA' as='AKA'/><fetchattr name='DecisionType' as='DecisionT"
         "ype'/><fetchattr name='VariableName' as='VariableName'/><fetchattr name='CWID' as='CWID'/><fetchattr"
         " name='Completed' as='Completed'/><fetchattr name='Dead' as='Dead'/><cond><and><attr name='DecisionT"
         "ype' op='=' arg='DATAPORT'/><hasrelated negate='true'><reltype><rel name='ResolvesToDataPort'/></rel"
         "type></hasrelated></and></cond><fetchconst type='TYPE' value='' as='Resolution'/><fetchconst type='I"
         "D' value='' as='tID'/><fetchconst type='CHAR,30' value='' as='tName'/><fetchconst type='TYPE' value="
         "'DATAPORT' as='tType'/></object></related></object>\r\n</query>"},
        {CheckDecisionsQuery("PROGRAMENTRY"),
         "<query name='Check Decisions'><object><objecttype><type name='DECISION'/></objecttype><cond><attr na"
         "me='DecisionType' op='=' arg='PROGRAMENTRY'/></cond><fetchid as='dID'/></object></query>"},
        {ProgramDataPortsQuery("PROGRAM#12"),
         "<query name='Program Data Ports'><object><objecttype><type name='PROGRAM'/></objecttype><cond><id eq"
         "uals='12'/></cond><related><object><objecttype><type name='DATAPORT'/></objecttype><fetchtype as='Ty"
         "pe'/><fetchid as='ID'/><fetchdisplay as='Label'/></object></related></object><object><objecttype><ty"
         "pe name='PROGRAM'/></objecttype><cond><id equals='12'/></cond><related><object><objecttype><type nam"
         "e='DECISION'/></objecttype><related><object><objecttype><type name='DATAPORT'/></objecttype><fetchty"
         "pe as='Type'/><fetchid as='ID'/><fetchdisplay as='Label'/></object></related></object></related></ob"
         "ject></query>"},
        {PrepareCollectionQuery("CONNECTOR", ""),
         "<query name='Prepare Collection'><object global='true'><objecttype><type name='CONNECTOR'/></objectt"
         "ype><fetchid as='ID'/></object></query>"},
        {PrepareCollectionQuery("CONNECTOR", "FOLDER#1"),
         "<query name='Prepare Collection'><object global='false'><objecttype><type name='CONNECTOR'/></object"
         "type><fetchid as='ID'/></object></query>"},
        {DecisionReferenceTypeQuery("DECISION#4711"),
         "<query name='Decision Reference Type'><object><objecttype><type name='PROGRAM'/></objecttype><relate"
         "d><reltype><or><rel name='ReadsDataPortDecision'/><rel name='InsertsDataPortDecision'/><rel name='Up"
         "datesDataPortDecision'/><rel name='DeletesDataPortDecision'/></or></reltype><fetchtype as='RelName'/"
         "><object><objecttype><type name='DECISION'/></objecttype><cond><id equals='4711'/></cond></object></"
         "related></object></query>"},
        {PortReferenceTypeQuery("DATAPORT#17"),
         "<query name='Port Reference Type'><object><objecttype><type name='PROGRAM'/></objecttype><related><f"
         "etchtype as='RelName'/><reltype><or><rel name='ReadsDataPortDecision'/><rel name='InsertsDataPortDec"
         "ision'/><rel name='UpdatesDataPortDecision'/><rel name='DeletesDataPortDecision'/></or></reltype><ob"
         "ject><objecttype><type name='DECISION'/></objecttype><related><object><objecttype><type name='DATAPO"
         "RT'/></objecttype><cond><id equals='17'/></cond></object></related></object></related></object><obje"
         "ct><objecttype><type name='PROGRAM'/></objecttype><related><fetchtype as='RelName'/><reltype><or><re"
         "l name='ReadsDataPort'/><rel name='InsertsDataPort'/><rel name='UpdatesDataPort'/><rel name='Deletes"
         "DataPort'/></or></reltype><object><objecttype><type name='DATAPORT'/></objecttype><cond><id equals='"
         "17'/></cond></object></related></object></query>"},
        {DecisionQuery("DECISION#4711"),
         "<query><object><objecttype><type name='DECISION'/></objecttype><cond><id equals='4711'/></cond><fetc"
         "hid as='dID'/><fetchattr name='AKA' as='AKA'/><fetchattr name='DecisionType' as='DecisionType'/><fet"
         "chattr name='VariableName' as='VariableName'/><fetchattr name='CWID' as='CWID'/><fetchattr name='Com"
         "pleted' as='Completed'/><fetchattr name='Dead' as='Dead'/></object></query>"},
    };
    // Equal texts are not enough: each one must also be accepted by the query parser, including
    // the line breaks between the two searches.
    for (const auto& [text, golden] : cases) {
        // An expectation rather than an assertion, so one differing text does not hide the results
        // of those after it.
        EXPECT_EQ(text, golden);
        std::string error;
        // On failure the parser's message and the whole text are printed, because the loop does
        // not otherwise say which query was at fault.
        EXPECT_TRUE(repository_query::ParseQuery(text, error)) << error << "\n" << text;
    }
}

// The query is two searches in one text: decisions with the object they resolve to, then decisions
// of the chosen type that lack this relation. This checks their order and line ends with a type
// other than the golden one.
TEST(DecisionQueryTexts, DecisionsHasTheResolvedSearchFirstEachEndingTheLine) {
    const std::string text = DecisionsQuery("PROGRAMENTRY", "ResolvesToPROGRAMENTRY");
    // The search starts one character past the first match and so finds the second object. If
    // there were no first match, npos + 1 wraps to 0, the outer search also finds nothing, and the
    // assertion below stops the test.
    const auto second = text.find("<object global='false'>", 1 + text.find("<object global='false'>"));
    ASSERT_NE(second, std::string::npos);
    // Both searches name the relation, but only the resolved one has the Resolution column
    // straight after it. In the unresolved search the relation sits inside a negated hasrelated,
    // so finding this string before the second object proves which search comes first.
    EXPECT_NE(text.substr(0, second).find("<rel name='ResolvesToPROGRAMENTRY'/></reltype><fetchtype as='Resolution'/>"),
              std::string::npos);
    // The two characters just before the second search are the line end of the first one.
    EXPECT_EQ(text.substr(second - 2, 2), "\r\n");
    // The line end takes 2 characters and the closing tag 8, hence the last 10 characters of the
    // text.
    EXPECT_EQ(text.substr(text.size() - 10), "\r\n</query>");
}

// A value never changes what a query asks: an apostrophe, "<" or "&" stays
// a value of its attribute.
TEST(DecisionQueryTexts, ValuesStayValues) {
    // The builders put values between apostrophes, so the last value would close its attribute
    // early and add text of its own to the query if it were written unescaped.
    for (const std::string value : {"A'B", "A<B", "A&B", "x' or '1'='1"}) {
        const std::string text = CheckDecisionsQuery(value);
        std::string error;
        const auto query = repository_query::ParseQuery(text, error);
        ASSERT_TRUE(query) << error;
        // The value is compared after parsing, not in the raw text, so the test holds however the
        // builder escapes it: what counts is that the condition is still a single comparison with
        // the same argument.
        EXPECT_EQ(query->objects.at(0).condition->leaf.arg, value);
    }
}

TEST(DecisionQueryTexts, KeysAndNumbers) {
    // A key is the type name, a "#" and the number. The query builders take such keys and put only
    // the number into the id condition, as with PROGRAM#12 and equals='12' above.
    EXPECT_EQ(MakeKey("DECISION", 4711), "DECISION#4711");
    // The number comes back as text, ready to be put into a query.
    EXPECT_EQ(NumberOfId("DATAPORT#17"), "17");
    // A key without "#" has no number and gives an empty string, not an error.
    EXPECT_EQ(NumberOfId("DATAPORT"), "");
}

using IdSetTest = WorkspaceFixture;

// The session keeps two sets per type, one over the whole workspace and one limited to its scope.
// Each is filled on first use and dropped when an object of that type is made or deleted.
TEST_F(IdSetTest, AFilledSetIsKeptUntilItsTypeChanges) {
    const std::string project = Make("FOLDER", "P");
    const std::string a = Make("CONNECTOR", "A"), b = Make("CONNECTOR", "B");
    // Only the first connector is put into the project, so the scoped set and the full set must
    // differ.
    objects_->IncludeInFolder(project, {a});
    DecisionSession& session = Session(project);
    EXPECT_EQ(session.CachedObjectsOfType("CONNECTOR").Ids(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(session.CachedObjectsOfTypeScoped("CONNECTOR").Ids(), std::vector<std::string>{a});
    // Lookup ignores case. The key of the first connector is CONNECTOR#1, although a folder was
    // made before it, so numbers run separately for each type.
    EXPECT_TRUE(session.CachedObjectsOfTypeScoped("CONNECTOR").Contains("connector#1"));

    // Another scope does not refill a set; a new object of the type does.
    session.SetScope({});
    // The scope is now empty, so a refilled set would hold both connectors. Still finding only the
    // first shows that the set from before the change is in use.
    EXPECT_EQ(session.CachedObjectsOfTypeScoped("CONNECTOR").Ids(), std::vector<std::string>{a});
    // Making a connector drops the cached sets of that type. The next request fills the set again
    // with the scope of that moment, now the whole workspace, and therefore returns all three.
    const std::string c = Make("CONNECTOR", "C");
    EXPECT_EQ(session.CachedObjectsOfTypeScoped("CONNECTOR").Ids(), (std::vector<std::string>{a, b, c}));
    // Deleting counts as a change of the type too: without it the cache would go on offering the
    // key of an object that is gone.
    objects_->DeleteObjects({a});
    EXPECT_EQ(session.CachedObjectsOfType("CONNECTOR").Ids(), (std::vector<std::string>{b, c}));
}

// One query per type: an empty set stays cached, and an object delivered
// twice is held once.
TEST_F(IdSetTest, OneQueryFillsASet) {
    IdSetCache cache(false);
    // A type without objects gives an empty set, not a failure.
    EXPECT_TRUE(cache.Ids(*objects_, "NOSUCHTYPE", {}).Empty());
    EXPECT_TRUE(cache.Ids(*objects_, "nosuchtype", {}).Empty());
    // Two requests, one query: the second finds the entry of the first although its type is
    // spelled in lower case, and an empty result counts as filled. Otherwise each request for an
    // empty type would query again.
    EXPECT_EQ(cache.Fills(), 1);
    IdSet set;
    // Add tells whether the key was new. Keys that differ only in case are the same key, and the
    // spelling added first is the one kept.
    EXPECT_TRUE(set.Add("X#1"));
    EXPECT_FALSE(set.Add("x#1"));
    EXPECT_EQ(set.Ids(), std::vector<std::string>{"X#1"});
}

}  // namespace
}  // namespace decisions::testing
