// A query made concrete for the objects it starts from.
#include "controls/queryviewer/QueryInstance.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace queryviewer;

namespace {

// Raw format writes no indents or line breaks, so the expected strings can be compared as one
// line.
std::string Text(const pugi::xml_node& node) {
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return text.str();
}

// The returned node is only a handle: the document must outlive it, and loading the same document
// again invalidates nodes taken from it before.
pugi::xml_node Load(pugi::xml_document& document, const char* text) {
    EXPECT_TRUE(document.load_string(text)) << text;
    return document.document_element();
}

// Switches the type filter off where a test is about something else.
const AppliesToType kEveryType = [](const pugi::xml_node&, const std::string&) { return true; };

}  // namespace

// Types are compared without regard to case, so "VAZ#3" and "vaz#12" share a group, which keeps
// the place of its first id. An id without "#", without a number or without a type is dropped
// silently.
TEST(QueryViewerInstance, IdsAreGroupedByTypeInTheOrderTypesComeFirst) {
    const std::vector<TypeGroup> groups = GroupByType({"VAZ#3", "PLIINCLUDE#4", "vaz#12", "bad", "VAZ#x", "#5"});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].type, "vaz");  // named as its last id spells it
    EXPECT_EQ(groups[0].numbers, "3,12");
    EXPECT_EQ(groups[1].type, "PLIINCLUDE");
    EXPECT_EQ(groups[1].numbers, "4");
}

// A level with fetches gets the next number as the tag of its fetches, plus a hidden type and a
// hidden id column bearing that number. These columns tell later which object a row belongs to.
TEST(QueryViewerInstance, FetchLevelsFollowTheFirstChainOfNestedObjects) {
    struct Case {
        const char* what;
        const char* query;
        const char* expected;
    } cases[] = {
        {"one level",
         "<object><fetchattr name='Name' as='Name'/></object>",
         "<object><fetchattr name=\"Name\" as=\"Name\" tag=\"1\"/>"
         "<fetchtype as=\"[~type~1~]\" tag=\"1\" visible=\"false\"/><fetchid as=\"[~id~1~]\" tag=\"1\" visible=\"false\"/>"
         "</object>"},
        {"a nested object without fetches takes no number",
         "<object><fetchid as='A'/><related><reltype/><object><related><reltype/>"
         "<object><fetchid as='C'/></object></related></object></related></object>",
         "<object><fetchid as=\"A\" tag=\"1\"/><related><reltype/><object><related><reltype/>"
         "<object><fetchid as=\"C\" tag=\"2\"/><fetchtype as=\"[~type~2~]\" tag=\"2\" visible=\"false\"/>"
         "<fetchid as=\"[~id~2~]\" tag=\"2\" visible=\"false\"/></object></related></object></related>"
         "<fetchtype as=\"[~type~1~]\" tag=\"1\" visible=\"false\"/><fetchid as=\"[~id~1~]\" tag=\"1\" visible=\"false\"/>"
         "</object>"},
        {"no fetches at all", "<object><objecttype><type name='VAZ'/></objecttype></object>",
         "<object><objecttype><type name=\"VAZ\"/></objecttype></object>"},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        // Numbering starts at 1. In the second case the middle object fetches nothing, so the
        // innermost one gets 2 and not 3.
        TagFetchLevels(Load(document, c.query), 1);
        EXPECT_EQ(Text(document.document_element()), c.expected) << c.what;
    }
}

// An existing condition is kept and joined with the new one under an "and", the new one first;
// where there is none, the element is created without an "and".
TEST(QueryViewerInstance, RestrictingAndsTheNewConditionsBeforeTheOldOnes) {
    pugi::xml_document document;
    pugi::xml_node object = Load(document,
                                 "<object><objecttype><typeset flag='SEED'/></objecttype>"
                                 "<cond><attr name='Name' arg='X'/></cond></object>");
    ASSERT_TRUE(RestrictToObjects(object, "VAZ", "3,12", kEveryType));
    EXPECT_EQ(Text(object),
              "<object><objecttype><and><type name=\"VAZ\"/><typeset flag=\"SEED\"/></and></objecttype>"
              "<cond><and><id in=\"3,12\"/><attr name=\"Name\" arg=\"X\"/></and></cond></object>");

    pugi::xml_document bare;
    ASSERT_TRUE(RestrictToObjects(Load(bare, "<object/>"), "VAZ", "3", kEveryType));
    EXPECT_EQ(Text(bare.document_element()),
              "<object><objecttype><type name=\"VAZ\"/></objecttype><cond><id in=\"3\"/></cond></object>");

    pugi::xml_document folder;
    // A folder is refused even though the filter accepts it. The next call is refused by the
    // filter alone, and in both cases the object must stay untouched.
    EXPECT_FALSE(RestrictToObjects(Load(folder, "<object/>"), "folder", "1", kEveryType));
    EXPECT_FALSE(RestrictToObjects(Load(folder, "<object/>"), "VAZ", "1",
                                   [](const pugi::xml_node&, const std::string&) { return false; }));
    EXPECT_EQ(Text(folder.document_element()), "<object/>");
}

// Of four ids only the two VAZ ones pass the filter. They form one group, so both objects of the
// query appear once, each limited to the ids 3,5.
TEST(QueryViewerInstance, TheQueryRunsOneCopyPerObjectAndTypeItAppliesTo) {
    pugi::xml_document document;
    const pugi::xml_node query = Load(document,
                                      "<query name='Called &lt;programs&gt; &amp; more'>"
                                      "<object><fetchid as='ID'/></object><object/></query>");
    const AppliesToType onlyVaz = [](const pugi::xml_node&, const std::string& type) { return type == "VAZ"; };
    const QueryInstance instance = InstantiateQuery(query, {"VAZ#3", "PLIINCLUDE#4", "FOLDER#1", "VAZ#5"}, onlyVaz);
    EXPECT_EQ(instance.objects, 2u);
    // The second object has no fetches and so gets no tag or hidden columns. The ">" is unescaped
    // because pugixml escapes only what an attribute value requires.
    EXPECT_EQ(instance.text,
              "<query name=\"Called &lt;programs> &amp; more\">"
              "<object><fetchid as=\"ID\" tag=\"1\"/><fetchtype as=\"[~type~1~]\" tag=\"1\" visible=\"false\"/>"
              "<fetchid as=\"[~id~1~]\" tag=\"1\" visible=\"false\"/>"
              "<objecttype><type name=\"VAZ\"/></objecttype><cond><id in=\"3,5\"/></cond></object>"
              "<object><objecttype><type name=\"VAZ\"/></objecttype><cond><id in=\"3,5\"/></cond></object>"
              "</query>");
    // Without ids no object is left, but the query element keeps its name, and the count of 0
    // tells the caller that there is nothing to run.
    const QueryInstance none = InstantiateQuery(query, {}, onlyVaz);
    EXPECT_EQ(none.objects, 0u);
    EXPECT_EQ(none.text, "<query name=\"Called &lt;programs> &amp; more\"/>");
    // The query handed in stays as it was.
    EXPECT_EQ(Text(query), "<query name=\"Called &lt;programs> &amp; more\"><object><fetchid as=\"ID\"/>"
                           "</object><object/></query>");
}
