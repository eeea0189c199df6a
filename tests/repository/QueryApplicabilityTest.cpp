// Which entity types a query can start from, read against the shipped
// repository model: type conditions, relation conditions with direction and
// flags, nested objects, and the FOLDER ends that are never followed.
#include "repository/QueryApplicability.h"

#include <gtest/gtest.h>

using namespace repository_query;

namespace {

class QueryApplicabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
    }
    // The parse is checked apart from the answer. Otherwise a slip in a test's XML could pass for
    // a query that simply does not apply.
    bool Applies(const std::string& query, const std::string& type) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(query.c_str())) << query;
        return QueryAppliesToType(document.document_element(), type, model);
    }
    RepositoryModel model;
};

// A query of one object with the given filter and related part.
std::string Object(const std::string& objecttype, const std::string& related = {}) {
    // With both parts empty this gives a bare object, a query without any condition on type or
    // relation.
    return "<query><object>" + objecttype + related + "</object></query>";
}
std::string Types(const std::string& condition) { return "<objecttype>" + condition + "</objecttype>"; }
// The inner object describes the far end of the relation. The default is an empty one, which sets
// no condition on the far type.
std::string Along(const std::string& relation, const std::string& inner = "<object/>") {
    return "<related><reltype>" + relation + "</reltype>" + inner + "</related>";
}

TEST_F(QueryApplicabilityTest, ConditionsDecideTheTypesAQueryStartsFrom) {
    // Read from the outside in: the start has an outgoing PRODUCE relation to a PROGRAM, which in
    // turn stands at the Caller end of a relation to a PROGRAMENTRY. VAZ passes because it leads
    // to PROGRAM, while COBOL already fails at the first step.
    const std::string toEntryCalled = Along(
        "<relset flag='PRODUCE'/>",
        "<object><objecttype><type name='PROGRAM'/></objecttype>" +
            Along("<rel name='Caller'/>", "<object><objecttype><type name='PROGRAMENTRY'/></objecttype></object>") +
            "</object>");
    // The same walk with a DATAPORT as the last type and no filter on the object between. The
    // first step succeeds from VAZ, so the refusal has to come from the far end.
    const std::string toPortCalled = Along(
        "<relset flag='PRODUCE'/>",
        "<object>" + Along("<rel name='Caller'/>", "<object>" + Types("<type name='DATAPORT'/>") + "</object>") +
            "</object>");
    // Several top-level objects are alternatives, and one match is enough. A rel name means the
    // end at the starting object, so "includer" fits VAZ and not PLIINCLUDE. Type names, flags,
    // condition elements and true values ignore case, but structural elements do not: OBJECTTYPE
    // is passed over and leaves the object unfiltered. Unknown words differ by place: an unknown
    // type flag holds, an unknown condition fails, negate turns both round, and an unknown
    // relation flag still leaves its direction to be met.
    const struct {
        const char* what;
        std::string query;
        const char* type;
        bool applies;
    } cases[] = {
        {"no filter: a type with an outgoing end", Object(""), "VAZ", true},
        {"no filter: only incoming ends", Object(""), "DATAPORT", false},
        {"no filter: only incoming ends and FOLDER", Object(""), "PLIINCLUDE", false},
        {"no filter: FOLDER ends are never followed", Object(""), "FOLDER", false},
        {"either of two objects",
         "<query><object>" + Types("<type name='DATAPORT'/>") + "</object><object>" + Types("<type name='vaz'/>") +
             "</object></query>",
         "VAZ", true},
        {"neither of two objects",
         "<query><object>" + Types("<type name='DATAPORT'/>") + "</object><object>" + Types("<type name='vaz'/>") +
             "</object></query>",
         "PROGRAM", false},
        {"incoming USE", Object("", Along("<relset flag='USE' incoming='TRUE'/>")), "PLIINCLUDE", true},
        {"incoming USE from the user's side", Object("", Along("<relset flag='USE' incoming='true'/>")), "VAZ", false},
        {"negated: every other end", Object("", Along("<relset flag='USE' incoming='true' negate='true'/>")), "VAZ",
         true},
        {"negated: FOLDER ends stay out", Object("", Along("<relset flag='USE' incoming='true' negate='true'/>")),
         "PLIINCLUDE", false},
        {"every flag, outgoing", Object("", Along("<relset flag='*'/>")), "PROGRAM", true},
        {"every flag, outgoing, on a callee", Object("", Along("<relset flag='*'/>")), "PROGRAMENTRY", false},
        {"incoming REFER", Object("", Along("<relset flag='REFER' incoming='true'/>")), "PROGRAMENTRY", true},
        {"an unknown relation flag leaves the direction", Object("", Along("<relset flag='OWN'/>")), "VAZ", true},
        {"a relation end by name, any case", Object("", Along("<rel name='includer'/>")), "VAZ", true},
        {"a relation end by name, other side", Object("", Along("<rel name='includer'/>")), "PLIINCLUDE", false},
        {"a reltype without a condition", Object("", "<related><reltype/></related>"), "VAZ", false},
        {"nested objects to the far type", Object("", toEntryCalled), "VAZ", true},
        {"a nested object needs no relation of its own", Object("", Along("<relset flag='*'/>",
         "<object>" + Types("<type name='PROGRAMENTRY'/>") + "</object>")), "PROGRAM", true},
        {"nested objects: no PRODUCE end", Object("", toEntryCalled), "COBOL", false},
        {"nested objects: the far type refuses", Object("", toPortCalled), "VAZ", false},
        {"an empty and holds", Object(Types("<and/>")), "VAZ", true},
        {"an empty or fails", Object(Types("<or/>")), "VAZ", false},
        {"a negated empty or holds", Object(Types("<or negate='True'/>")), "VAZ", true},
        {"an objecttype without a condition", Object("<objecttype/>"), "VAZ", false},
        {"a flag the type carries", Object(Types("<typeset flag='legacy'/>")), "VAZ", true},
        {"a flag the type lacks", Object(Types("<typeset flag='LEGACY'/>")), "PROGRAM", false},
        {"an unknown type flag holds", Object(Types("<typeset flag='OLD'/>")), "VAZ", true},
        {"an unknown type flag negated fails", Object(Types("<typeset flag='OLD' negate='true'/>")), "VAZ", false},
        {"any other negate value is off", Object(Types("<type name='VAZ' negate='yes'/>")), "VAZ", true},
        {"none of SYSTEM, CONNECTOR, DATAPORT",
         Object(Types("<or negate='true'><typeset flag='SYSTEM'/><type name='CONNECTOR'/><type name='DATAPORT'/></or>")),
         "VAZ", true},
        {"a condition written in capitals", Object(Types("<TYPE name='VAZ'/>")), "VAZ", true},
        {"a structural element in capitals is not one", Object("<OBJECTTYPE><type name='X'/></OBJECTTYPE>"), "VAZ",
         true},
        {"an unknown condition fails", Object(Types("<like name='VAZ'/>")), "VAZ", false},
        {"an unknown condition negated holds", Object(Types("<like negate='true'/>")), "VAZ", true},
    };
    // The type is given apart from the query, so one query can be tried against several starting
    // types, as the two-object cases do with VAZ and PROGRAM.
    for (const auto& c : cases) EXPECT_EQ(Applies(c.query, c.type), c.applies) << c.what;
}

TEST_F(QueryApplicabilityTest, AMissingObjectAcceptsEveryType) {
    // A default xml_node is pugixml's empty handle, the same as a lookup gives when the element is
    // absent. An object left out of a query therefore restricts nothing, unlike an objecttype that
    // is present but empty, which fails.
    EXPECT_TRUE(ObjectMatches(pugi::xml_node(), "DATAPORT", model));
}

// The caller always gets an element to work with: the root of the text, or a wrong-document
// element that carries the reason and the line. Telling the two apart is done by the element's
// name.
TEST(QueryDocumentTest, ATextThatIsNoXmlGivesAnErrorElement) {
    pugi::xml_document document;
    const pugi::xml_node wrong = LoadXMLDocument(document, "<query>\n  <object>\n</query>");
    EXPECT_STREQ(wrong.name(), "wrong-document");
    // The closing query tag on the third line meets an object that is still open, and the line is
    // counted from 1 up to that place.
    EXPECT_STREQ(wrong.attribute("line").value(), "3");
    EXPECT_STRNE(wrong.attribute("reason").value(), "");
    // Nothing of the half-read query hangs below the error element, so a reader cannot mistake it
    // for content.
    EXPECT_FALSE(wrong.first_child());
    // Loading again replaces the document's content, so the same document can be reused after an
    // error. Nodes taken from it earlier, such as wrong, must not be used after this call.
    EXPECT_STREQ(LoadXMLDocument(document, "<query><object/></query>").name(), "query");
}

}  // namespace
