// The component-list reader: what each kind of line shows and names, the
// entries that would lead out of the workspace, and the text-or-binary test.
#include "controls/targetview/ComponentList.h"

#include "support/QtTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using targetview::ComponentList;
using targetview::LooksLikeText;
using targetview::ReadComponentList;

// The workspace is a subfolder of the temporary root, so a test can place files outside the
// workspace that TearDown still removes.
class ComponentListTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = zv_test::MakeTempFolder("zvcmp");
        workspace_ = root_ / "ws";
        fs::create_directories(workspace_ / "Output/T");
    }
    void TearDown() override { fs::remove_all(root_); }
    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the reader opens the file. Binary mode keeps the line ends as the test wrote them.
    std::optional<ComponentList> Read(const std::string& text, QString& error) const {
        std::ofstream(workspace_ / "Output/T/bre.cmp", std::ios::binary) << text;
        // The list is named with backslashes, so each call also checks that they work as folder
        // separators on this platform.
        return ReadComponentList(workspace_.string(), "Output\\T\\bre.cmp", error);
    }
    fs::path root_, workspace_;
};

TEST_F(ComponentListTest, EachLineShowsItsNameAndNamesAFileBesideTheList) {
    struct Case {
        const char* line;
        const char* kind;
        const char* text;
        const char* language;
        const char* relative;
    };
    // A SOURCE line needs both a colon and a comma to name a file. Without the comma the kind is
    // still recognised, but the whole line is shown and there is no path; without the colon even
    // the kind stays empty.
    const Case cases[] = {
        {"//SOURCE:VAZ,PAYROLL.pli", "SOURCE", "PAYROLL.pli", "VAZ", "PAYROLL.pli"},
        {"//source:PLIINCLUDE,inc/EMPREC.pli", "SOURCE", "inc/EMPREC.pli", "PLIINCLUDE", "inc/EMPREC.pli"},
        {"//SOURCE,name.pli", "", "//SOURCE,name.pli", "", ""},
        {"//SOURCE:name.pli", "SOURCE", "//SOURCE:name.pli", "", ""},
        {"//MODEL:.\\PAYROLL", "MODEL", ".\\PAYROLL", "", "./PAYROLL"},
        {"//NOTES:checked", "NOTES", "checked", "", ""},
        {"plain.txt", "", "plain.txt", "", "plain.txt"},
        {"ab", "", "ab", "", "ab"},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\r\n";
    QString error;
    // The added empty line and the line of blanks must yield no entry, which the size check below
    // confirms.
    const std::optional<ComponentList> list = Read(text + "\n   \n", error);
    ASSERT_TRUE(list) << error.toStdString();
    // Has to be an ASSERT, since the loop indexes entries by the position of each case.
    ASSERT_EQ(list->entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& entry = list->entries[i];
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(entry.kind, cases[i].kind);
        EXPECT_EQ(entry.text, cases[i].text);
        EXPECT_EQ(entry.language, cases[i].language);
        EXPECT_EQ(entry.relative, cases[i].relative);
        EXPECT_EQ(entry.path.isEmpty(), entry.relative.isEmpty());
    }
    EXPECT_EQ(list->entries[1].path.toStdString(), (workspace_ / "Output/T/inc/EMPREC.pli").string());
    EXPECT_EQ(list->folder.toStdString(), (workspace_ / "Output/T").string());
}

TEST_F(ComponentListTest, AListWithAnEntryLeadingOutIsRefusedNamingTheLine) {
    // The link lies in the list's folder but leads to the parent of the workspace. "out/secret"
    // therefore contains no upward step and can be caught only by resolving links.
    fs::create_directory_symlink(root_, workspace_ / "Output/T/out");
    // Three upward steps are the fewest that get out: from ws/Output/T they pass Output and ws and
    // end in the root.
    for (const char* bad :
         {"//SOURCE:VAZ,..\\..\\..\\secret.txt", "/etc/passwd", "C:\\x.pli", "//MODEL:../../../x", "out/secret"}) {
        QString error;
        // The first line is valid, so this shows that one bad entry refuses the whole list and
        // that lines are counted from 1.
        EXPECT_FALSE(Read(std::string("ok.pli\n") + bad + "\n", error)) << bad;
        EXPECT_TRUE(error.contains("line 2") && error.contains("outside the workspace")) << error.toStdString();
    }
}

TEST_F(ComponentListTest, AMissingListOrOneOutsideTheWorkspaceIsRefused) {
    QString error;
    EXPECT_FALSE(ReadComponentList(workspace_.string(), "Output/T/none.cmp", error));
    EXPECT_TRUE(error.startsWith("Cannot find file")) << error.toStdString();
    // The file really exists, so the refusal must come from its location and not from a failed
    // open.
    std::ofstream(root_ / "outside.cmp") << "x\n";
    EXPECT_FALSE(ReadComponentList(workspace_.string(), "../outside.cmp", error));
    EXPECT_TRUE(error.contains("outside the workspace")) << error.toStdString();
    EXPECT_FALSE(ReadComponentList(workspace_.string(), "", error));
}

TEST(LooksLikeText, ControlCodesOfTextFilesPassOthersMarkBinary) {
    // 0xC3 and 0xFF at the end of the data are not valid UTF-8, yet they pass: the test looks for
    // control codes and does not check the encoding.
    for (const int code : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 25, 26, 32, 0xC3, 0xFF})
        EXPECT_TRUE(LooksLikeText(QByteArray("text ") + char(code))) << code;
    for (const int code : {4, 5, 6, 7, 16, 20, 24, 27, 31})
        EXPECT_FALSE(LooksLikeText(QByteArray("text ") + char(code))) << code;
    // Empty data holds no offending code and counts as text.
    EXPECT_TRUE(LooksLikeText({}));
}

}  // namespace
