// Query sets: their entries in document order, the localisation of names
// and column headings by resid, the XML error form, and the shipped set
// checked against the repository model.
#include "repository/Query.h"
#include "repository/QueryApplicability.h"
#include "repository/QuerySet.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace repository_query;

namespace {

TEST(QuerySetTest, LocalisationReplacesNamesAndHeadingsByResid) {
    // The resid of B is shaped to break a pasted XPath predicate: @resid='x' or '1'='1' would be
    // true for any element, and B would take the name of the first localised query.
    const std::string set =
        "<set><group><query name='A' resid='1'><object><fetchattr name='ParseStatus' as='PS' resid='10'/>"
        "<fetchid as='ID' resid='11'/></object></query></group>"
        "<Query name='Cased' resid='2'/>"
        "<query name='B' resid=\"x' or '1'='1\"><object><fetchid as='ID'/></object></query></set>";
    // Resids 99 and 3 occur nowhere in the set. They must be passed over without a warning and
    // without adding an entry.
    const std::string texts =
        "<texts><query resid='1' name='Eins'/><fetchattr resid='10' as='Status'/><fetchid resid='99' as='no'/>"
        "<Query resid='2' name='Zwei'/><query resid='3' name='Drei'/></texts>";
    std::string error;
    const auto loaded = QuerySet::FromTexts(set, texts, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Warning(), "");
    ASSERT_EQ(loaded->Size(), 2u);  // only `query` elements are entries, at any depth
    EXPECT_EQ(loaded->Name(0), "Eins");
    EXPECT_EQ(loaded->Name(1), "B");  // a resid is matched as a value, never as part of a search
    EXPECT_STREQ(loaded->Document().child("set").child("Query").attribute("name").value(), "Zwei");
    const pugi::xml_node object = loaded->Query(0).child("object");
    EXPECT_STREQ(object.child("fetchattr").attribute("as").value(), "Status");
    EXPECT_STREQ(object.child("fetchid").attribute("as").value(), "ID");  // no matching resid
    // An entry's text runs, with its localised heading.
    const auto query = ParseQuery(loaded->Text(0), error);
    ASSERT_TRUE(query) << error;
    EXPECT_EQ(query->name, "Eins");
    EXPECT_EQ(query->objects.front().fetches.front().as, "Status");
}

TEST(QuerySetTest, TheFirstLocalisationOfANameAndResidWins) {
    std::string error;
    // Resid 1 has two candidates, one of them with a namespace prefix. For resid 2 the fetchid is
    // another kind of element and the query carries no name, so B has nothing to take.
    const auto loaded = QuerySet::FromTexts(
        "<set><query name='A' resid='1'/><query name='B' resid='2'/></set>",
        "<texts><x:query xmlns:x='urn:x' resid='1' name='First'/><query resid='1' name='Second'/>"
        "<fetchid resid='2' as='Other kind'/><query resid='2'/></texts>",
        error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(0), "First");  // by local name, first in document order
    EXPECT_EQ(loaded->Name(1), "B");      // a match without the attribute leaves the text
}

// A set and its localisation are read only from regular files of bounded
// size: a FIFO is refused without blocking, /dev/zero without reading it.
TEST(QuerySetTest, FilesThatAreNotRegularOrTooLargeAreRefused) {
    // mkdtemp writes the unique name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/zvqueryset-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string fifo = (folder / "fifo.rxp").string(), large = (folder / "large.rxp").string();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here: a loader
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // resize_file works only on an existing file, so an empty one is created and closed first. One
    // byte over the limit is the smallest size that must be refused.
    std::ofstream{large}.close();
    std::filesystem::resize_file(large, kMaxQuerySetBytes + 1);  // sparse: no 16 MiB written
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {fifo, fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {folder.string(), folder.string() + " is not a regular file"},
        {large, large + " is larger than 16777216 bytes"},
        {(folder / "none.rxp").string(), "cannot read " + (folder / "none.rxp").string()},
    };
    for (const Case& c : cases) {
        // Declared afresh for each path, so a message left by the case before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_EQ(QuerySet::Load(c.path, error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
    }
    // A localisation that is a FIFO leaves the texts, with the reason.
    const std::string set = (folder / "set.rxp").string(), localisation = (folder / kQuerySetLocalisationFile).string();
    // The temporary stream is closed at the end of this statement, so the set is completely
    // written before Load reads it.
    std::ofstream(set) << "<set><query name='A' resid='1'/></set>";
    ASSERT_EQ(mkfifo(localisation.c_str(), 0600), 0);
    std::string error;
    const auto loaded = QuerySet::Load(set, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(0), "A");
    EXPECT_EQ(loaded->Warning(), localisation + " is not a regular file");
    std::filesystem::remove_all(folder);
}

TEST(QuerySetTest, AMalformedSetIsRefusedInTheXmlErrorForm) {
    std::string error;
    EXPECT_FALSE(QuerySet::FromTexts("<set>\n  <query name='A'>\n  </set>", "", error));
    EXPECT_NE(error.find(" in line 3, pos 5, filepos=29\n  </set>"), std::string::npos) << error;
}

TEST(QuerySetTest, AMalformedLocalisationLeavesTheTexts) {
    std::string error;
    // The set is intact and only the localisation is cut short, so loading succeeds and the reason
    // goes to Warning, prefixed with the localisation's file name even though the text came from
    // memory.
    const auto loaded = QuerySet::FromTexts("<set><query name='A' resid='1'/></set>", "<texts>", error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(0), "A");
    EXPECT_NE(loaded->Warning().find("RepositoryQueries.xrc: "), std::string::npos) << loaded->Warning();
}

// Runs against the model and query set in the data directory, so editing either of those files can
// fail these tests without a change to the code.
class ShippedQuerySetTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps googletest from running the test body, which is why the tests use
    // set without checking it for null.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        set = QuerySet::Load(std::string(ZIVO_DATA_DIR) + "/options/" + kQuerySetFile, error);
        ASSERT_TRUE(set) << error;
    }
    RepositoryModel model;
    std::unique_ptr<QuerySet> set;
};

TEST_F(ShippedQuerySetTest, EveryEntryIsAQueryOfTheModelsVocabulary) {
    EXPECT_EQ(set->Warning(), "");
    for (std::size_t i = 0; i < set->Size(); ++i) {
        std::string error;
        EXPECT_TRUE(ParseQuery(set->Text(i), error)) << set->Name(i) << ": " << error;
        // ParseQuery is not given the model, so it cannot tell a misspelt attribute or type from a
        // real one; the names are looked up here. The leading dot keeps the search inside this
        // entry.
        for (const pugi::xpath_node& found : set->Query(i).select_nodes(".//fetchattr | .//attr")) {
            const std::string name = found.node().attribute("name").value();
            // It is enough that some entity of the model has the attribute; whether the object the
            // query applies it to has it is not checked.
            const bool known = std::any_of(model.Entities().begin(), model.Entities().end(),
                                           [&](const auto& entity) { return entity.second.attributes.count(name); });
            EXPECT_TRUE(known) << set->Name(i) << ": no attribute " << name;
        }
        for (const pugi::xpath_node& found : set->Query(i).select_nodes(".//type"))
            EXPECT_TRUE(model.Entity(found.node().attribute("name").value())) << set->Name(i);
    }
}

TEST_F(ShippedQuerySetTest, EntriesAreOfferedForTheTypesTheyStartFrom) {
    // Whole lists are compared, in the order of the set, so adding, renaming or moving a shipped
    // query means updating this table. An empty list asserts that nothing is offered.
    const struct {
        const char* type;
        std::vector<std::string> offered;
    } cases[] = {
        {"VAZ",
         {"Called programs", "Callers", "Data ports read", "Data ports written", "Open decisions", "Include members"}},
        {"PLIINCLUDE", {"Sources including a member"}},
        {"COPYBOOK", {"Include members", "Sources including a member"}},
        {"PROGRAM", {}},
        {"FOLDER", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> offered;
        for (std::size_t i = 0; i < set->Size(); ++i)
            if (QueryAppliesToType(set->Query(i), c.type, model)) offered.push_back(set->Name(i));
        EXPECT_EQ(offered, c.offered) << c.type;
    }
}

}  // namespace

namespace {

// A query whose type condition nests `depth` and-elements deep.
std::string NestedQuery(int depth) {
    // The and-elements sit below query, object and objecttype, so the document is depth + 3
    // elements deep.
    std::string text = "<query><object><objecttype>";
    for (int i = 0; i < depth; ++i) text += "<and>";
    for (int i = 0; i < depth; ++i) text += "</and>";
    return text + "</objecttype></object></query>";
}

TEST(QueryDepthTest, DocumentsNestedTooDeepAreRefusedByEveryReader) {
    // The accepted text has kMaxQueryDepth - 4 and-elements and so kMaxQueryDepth - 1 nested
    // elements in all, just inside the limit. Its innermost and is empty, which the parser
    // accepts.
    const std::string deep = NestedQuery(100000), fine = NestedQuery(kMaxQueryDepth - 4);
    std::string error;
    EXPECT_FALSE(ParseQuery(deep, error));
    EXPECT_EQ(error, TooDeepText());
    EXPECT_TRUE(ParseQuery(fine, error)) << error;
    EXPECT_FALSE(QuerySet::FromTexts(deep, "", error));
    EXPECT_EQ(error, TooDeepText());
    // This reader has no error text to return; the name of the returned node tells the outcome.
    // The same document is loaded again after the refusal and must then hold the good text.
    pugi::xml_document document;
    EXPECT_STREQ(LoadXMLDocument(document, deep).name(), "wrong-document");
    EXPECT_STREQ(LoadXMLDocument(document, fine).name(), "query");
}

}  // namespace
