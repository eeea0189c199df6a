// The query texts of project closure and export, byte for byte as their
// callers and stored scripts expect them, and values that would break a
// pasted text kept as values.
#include "repository/Query.h"

#include <gtest/gtest.h>

using namespace repository_query;

namespace {

// The object filter both lists of given objects start with.
std::string Head(const std::string& type, const std::string& ids) {
    // Leaves its object element open; the text Step appends, or a caller's own ending, closes it.
    // Both arguments are pasted in as they are, so pass only values without quotes or markup.
    return "<object><objecttype><type name='" + type + "'/></objecttype><cond><id in='" + ids + "'/></cond>";
}

// A negated or accepts what matches none of its members, so the far end is anything but system
// types, connectors and data ports. The extra flag goes first inside it; an empty one simply drops
// out of the text.
std::string Target(const std::string& extraFlag) {
    return "<object><objecttype><or negate='true'>" + extraFlag +
           "<typeset flag='SYSTEM'/><type name='CONNECTOR'/><type name='DATAPORT'/></or></objecttype>"
           "<fetchtype as='Type'/><fetchid as='ID'/><fetchorigin as='Origin'/></object>";
}

// Its last tag closes the object that Head opened, so the two are used as a pair: Head + Step is
// one complete top-level object, and neither is well-formed alone.
std::string Step(const std::string& relset, const std::string& target) {
    return "<related><reltype>" + relset + "</reltype>" + target + "</related></object>";
}

TEST(QueryBuildersTest, TextsAreTheExpectedBytes) {
    const std::string legacy = "<typeset flag='LEGACY'/>";
    // Stops inside the open related element. The two relation cases finish it in different orders,
    // which the byte comparison pins: with one flag the reltype comes before the right-hand
    // object, with the empty flag after it.
    const std::string relationsHead =
        "<query><object><objecttype><typeset flag='META-OBJECT' negate='true'/></objecttype>"
        "<fetchtype as='LeftType'/><fetchid as='LeftID'/><related><fetchtype as='RelName'/>";
    const std::string right = "<object><fetchtype as='RightType'/><fetchid as='RightID'/></object>";
    const struct {
        const char* what;
        std::string built, expected;
    } cases[] = {
        {"directly referencing", DirectlyReferencingQuery(),
         "<query><object><objecttype><and><type name='CONNECTOR' negate='true'/><type name='DATAPORT' "
         "negate='true'/><typeset flag='SYSTEM' negate='true'/></and></objecttype><fetchorigin as='Origin'/>"
         "<related><reltype><or><relset flag='USE'/><relset flag='REFER'/></or></reltype><object global='false'/>"
         "</related></object></query>"},
        {"seeds of the scope", SeedObjectsQuery(false),
         "<query><object global='false'><objecttype><typeset flag='SEED'/></objecttype><fetchtype as='Type'/>"
         "<fetchid as='ID'/></object></query>"},
        {"seeds everywhere", SeedObjectsQuery(true),
         "<query><object global='true'><objecttype><typeset flag='SEED'/></objecttype><fetchtype as='Type'/>"
         "<fetchid as='ID'/></object></query>"},
        {"referencing: two heads", ReferencingObjectsQuery("VAZ", "1,2"),
         "<query>" + Head("VAZ", "1,2") +
             Step("<or><relset flag='REFER' incoming='true'/><relset flag='USE' incoming='true'/></or>", Target("")) +
             Head("VAZ", "1,2") + Step("<relset flag='PRODUCE'/>", Target("")) + "</query>"},
        {"legacy used", LegacyUsedObjectsQuery(),
         "<query><object global='false'><objecttype><typeset flag='LEGACY'/></objecttype><related><reltype>"
         "<relset flag='USE'/></reltype><object global='false'><fetchtype as='Type'/><fetchid as='ID'/></object>"
         "</related></object></query>"},
        {"referenced: three heads", ReferencedObjectsQuery("PROGRAM", "7"),
         "<query>" + Head("PROGRAM", "7") + Step("<relset flag='REFER'/>", Target(legacy)) + Head("PROGRAM", "7") +
             Step("<relset flag='PRODUCE' incoming='true'/>", Target(legacy)) + Head("PROGRAM", "7") +
             Step("<relset flag='PRODUCE'/>", Target(legacy)) + "</query>"},
        {"an empty id list stays empty", UsedObjectsQuery("VAZ", ""),
         "<query>" + Head("VAZ", "") +
             "<related><reltype><relset flag='USE'/></reltype><object><fetchtype as='Type'/><fetchid as='ID'/>"
             "</object></related></object></query>"},
        {"relations of one flag", RelationshipsQuery("USE"),
         relationsHead + "<reltype><relset flag='USE'/></reltype>" + right + "</related></object></query>"},
        {"relations of the four flags", RelationshipsQuery(""),
         relationsHead + right +
             "<reltype><or><relset flag='REFER'/><relset flag='USE'/><relset flag='GENERATE'/>"
             "<relset flag='PRODUCE'/></or></reltype></related></object></query>"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every text that changed,
    // labelled by its what.
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
}

TEST(QueryBuildersTest, ValuesThatWouldEndTheAttributeStayValues) {
    // The apostrophe would close the single-quoted attribute, and < and & may not stand raw in an
    // attribute value. A > may, which is why the expected text below keeps it unescaped.
    const std::string hostile = "O'Brien<x>&y";
    const std::string text = UsedObjectsQuery(hostile, "1");
    EXPECT_NE(text.find("name='O&apos;Brien&lt;x>&amp;y'"), std::string::npos) << text;
    std::string error;
    // Reading the text back shows that the escaping loses nothing: the parser must return the
    // original characters, not the entities. A lone type under objecttype is held directly as the
    // leaf of types.
    const auto query = ParseQuery(text, error);
    ASSERT_TRUE(query) << error;
    EXPECT_EQ(query->objects.front().types->leaf.value, hostile);
}

}  // namespace
