// Query sets: their entries in document order, the localisation of names
// and column headings by resid, the XML error form, and the shipped set
// checked against the repository model.
#include "repository/Query.h"
#include "repository/QueryApplicability.h"
#include "repository/QuerySet.h"

#include <gtest/gtest.h>

using namespace repository_query;

namespace {

TEST(QuerySetTest, LocalisationReplacesNamesAndHeadingsByResid) {
    const std::string set =
        "<set><group><query name='A' resid='1'><object><fetchattr name='ParseStatus' as='PS' resid='10'/>"
        "<fetchid as='ID' resid='11'/></object></query></group>"
        "<Query name='Cased' resid='2'/>"
        "<query name='B' resid=\"x' or '1'='1\"><object><fetchid as='ID'/></object></query></set>";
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

TEST(QuerySetTest, AMalformedSetIsRefusedInTheXmlErrorForm) {
    std::string error;
    EXPECT_FALSE(QuerySet::FromTexts("<set>\n  <query name='A'>\n  </set>", "", error));
    EXPECT_NE(error.find(" in line 3, pos 5, filepos=29\n  </set>"), std::string::npos) << error;
}

TEST(QuerySetTest, AMalformedLocalisationLeavesTheTexts) {
    std::string error;
    const auto loaded = QuerySet::FromTexts("<set><query name='A' resid='1'/></set>", "<texts>", error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(0), "A");
    EXPECT_NE(loaded->Warning().find("RepositoryQueries.xrc: "), std::string::npos) << loaded->Warning();
}

class ShippedQuerySetTest : public ::testing::Test {
protected:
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
        for (const pugi::xpath_node& found : set->Query(i).select_nodes(".//fetchattr | .//attr")) {
            const std::string name = found.node().attribute("name").value();
            const bool known = std::any_of(model.Entities().begin(), model.Entities().end(),
                                           [&](const auto& entity) { return entity.second.attributes.count(name); });
            EXPECT_TRUE(known) << set->Name(i) << ": no attribute " << name;
        }
        for (const pugi::xpath_node& found : set->Query(i).select_nodes(".//type"))
            EXPECT_TRUE(model.Entity(found.node().attribute("name").value())) << set->Name(i);
    }
}

TEST_F(ShippedQuerySetTest, EntriesAreOfferedForTheTypesTheyStartFrom) {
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
