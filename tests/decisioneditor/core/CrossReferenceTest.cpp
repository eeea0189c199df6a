// The cross-reference reader: a source's elements by id, its constants once
// each, and only the records verify wrote for it.
#include "tests/decisioneditor/core/Fixture.h"

#include "controls/decisioneditor/core/CrossReference.h"
#include "repository/Repository.h"

namespace decisions::testing {
namespace {

using CrossReferenceTest = WorkspaceFixture;

TEST_F(CrossReferenceTest, ElementsAndConstantsOfASource) {
    std::string error;
    auto repository = Repository::Open(DatabasePath(), model_, error);
    ASSERT_TRUE(repository) << error;
    ProgramRecords own;
    own.source = "VAZ#1";
    own.xref.files = {{0, "ZONES.pli"}};
    own.xref.entities = {{10, 0, 0, "CONST", "'ZONE FEE '", 0, 5, 13},
                         {11, 0, 0, "VAR", "FEE", 0, 6, 4},
                         {26, 0, 0, "CONST", "'ZONE FEE '", 0, 9, 2},
                         {27, 0, 0, "CONST", "1.5", 0, 9, 20}};
    ASSERT_TRUE(repository->WriteProgram(own, error)) << error;
    ProgramRecords rules;
    rules.source = "VAZ#1:resolve";
    rules.xref.entities = {{40, 0, 0, "CONST", "'FROM RULES'", 0, 1, 1}};
    ASSERT_TRUE(repository->WriteProgram(rules, error)) << error;

    const CrossReference xref = CrossReference::Read(*repository, "VAZ#1");
    EXPECT_EQ(xref.Constants(), (std::vector<std::string>{"'ZONE FEE '", "1.5"}));
    const auto element = xref.ElementOf("0000001A");
    ASSERT_TRUE(element);
    EXPECT_EQ(element->id, 26u);
    EXPECT_EQ(element->file, "ZONES.pli");
    EXPECT_EQ(element->line, 9);
    for (const char* cwid : {"", "26X", "123456789", "00000028"}) EXPECT_FALSE(xref.ElementOf(cwid)) << cwid;
    EXPECT_TRUE(CrossReference::Read(*repository, "VAZ#2").Empty());
}

// The file a decision's element lies in: a member's, not the program's,
// whichever way the records name it; a name outside the workspace is kept
// for the caller's confinement to refuse.
TEST(ElementFileTest, AMembersElementIsInTheMember) {
    struct Case {
        std::string recorded, shown;
    };
    const Case cases[] = {
        {"", "Sources/VAZ/ROUTER.pli"},
        {"Sources/PLIINCLUDE/HANDLE.inc", "Sources/PLIINCLUDE/HANDLE.inc"},
        {"Sources/VAZ/../PLIINCLUDE/HANDLE.inc", "Sources/PLIINCLUDE/HANDLE.inc"},
        {"/ws/Plant/Sources/PLIINCLUDE/HANDLE.inc", "Sources/PLIINCLUDE/HANDLE.inc"},
        {"/elsewhere/HANDLE.inc", "/elsewhere/HANDLE.inc"},
    };
    for (const Case& c : cases) {
        XrefElement element;
        element.file = c.recorded;
        EXPECT_EQ(ElementFile(element, "Sources/VAZ/ROUTER.pli", "/ws/Plant/"), c.shown) << c.recorded;
    }
}

}  // namespace
}  // namespace decisions::testing
