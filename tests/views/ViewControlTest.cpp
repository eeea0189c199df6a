// The object page: attributes and relations with links, navigation by
// location and by link (caption and window object follow), locations it
// ignores, and the window it closes when the object goes.
#include "controls/commonview/ViewControl.h"
#include "ViewsTestKit.h"

#include "repository/ObjectModel.h"

#include <QCoreApplication>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace views_test;
using commonview::NextToken;
using commonview::ViewControl;

// NextToken cuts the part before the delimiter off the front of the text and drops the delimiter.
// "display:VAZ#1?17" gives "display" and leaves "VAZ#1?17", then gives "VAZ#1" and leaves "17".
// Without a delimiter the whole rest is returned and the text ends up empty.
TEST(NextToken, SplitsAtTheFirstDelimiter) {
    QString text = "display:VAZ#1?17";
    EXPECT_EQ(NextToken(":", text), "display");
    EXPECT_EQ(NextToken("?", text), "VAZ#1");
    EXPECT_EQ(text, "17");
    EXPECT_EQ(NextToken("?", text), "17");
    EXPECT_TRUE(text.isEmpty());
}

class ViewControlTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        ObjectModel& repository = *frontEnd_.Repository();
        // The angle brackets would be read as a tag if the name went into the page's HTML
        // unescaped, and the plain text compared below would then lack them.
        program_ = repository.NewObject("VAZ", "PAY<ROLL>.pli").id;
        repository.Post(ObjectEdit(program_).Set("Source", "Sources/VAZ/PAYROLL.pli"));
        include_ = repository.NewObject("PLIINCLUDE", "EMPREC.pli").id;
        // The link runs from the program to the include, so the same relation reads "Included" on
        // the program's page and "Includer" on the include's.
        repository.Link(program_, "Includes", include_);
        const std::string defined = repository.NewObject("PROGRAM", "PAYROLL").id;
        repository.Link(program_, "DefinesProgram", defined);
        // Set only on the related program, so finding this attribute on the first page would mean
        // that the page had reached into another object.
        repository.Post(ObjectEdit(defined).Set("LinesOfCode", "24"));
    }
    std::string program_, include_;
};

TEST_F(ViewControlTest, APageShowsAttributesAndLinksThatNavigate) {
    auto* view = new ViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(program_), "ViewObject");
    ASSERT_EQ(window.Init(), 0);
    EXPECT_EQ(window.Caption(), "Show Page (PAY<ROLL>.pli)");
    const QString page = view->Page().toPlainText();
    EXPECT_TRUE(page.contains("PAY<ROLL>.pli")) << page.toStdString();
    EXPECT_TRUE(page.contains("Sources/VAZ/PAYROLL.pli")) << page.toStdString();
    EXPECT_TRUE(page.contains("Included (Includes)")) << page.toStdString();
    EXPECT_TRUE(page.contains("EMPREC.pli")) << page.toStdString();
    // A related object's attributes belong on its own page.
    EXPECT_TRUE(page.contains("Program (DefinesProgram)")) << page.toStdString();
    EXPECT_FALSE(page.contains("LinesOfCode")) << page.toStdString();
    EXPECT_EQ(view->CWObject().toStdString(), program_);  // a legacy object is its own cross-reference object
    // Ids contain "#", as in "VAZ#1", which would begin a fragment in a URL, so the id is
    // percent-encoded and OpenLink has to decode it.
    view->OpenLink("display:" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(include_))));
    EXPECT_EQ(window.refObjectID().toStdString(), include_);
    EXPECT_EQ(window.Caption(), "Show Page (EMPREC.pli)");
    EXPECT_TRUE(view->Page().toPlainText().contains("Includer (Includes)"));
    // Unknown schemes change nothing; a location without "?" has no cross-reference id.
    view->SetLocation("http:" + QString::fromStdString(program_));
    EXPECT_EQ(view->ObjectId().toStdString(), include_);
    view->SetLocation("obj:" + QString::fromStdString(program_));
    EXPECT_EQ(view->ObjectId().toStdString(), program_);
    EXPECT_TRUE(view->CWId().isEmpty());
    EXPECT_EQ(window.unloads, 0);
}

TEST_F(ViewControlTest, TheWindowClosesWhenItsObjectGoesOrCannotBeRead) {
    auto* view = new ViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(include_));
    ASSERT_EQ(window.Init(), 0);
    // Deleting the object at the other end of the link must refresh the page, which loses its
    // "Includer" relation, but must not close the window.
    frontEnd_.Repository()->DeleteObjects({program_});
    QCoreApplication::processEvents();
    EXPECT_EQ(window.unloads, 0);
    EXPECT_FALSE(view->Page().toPlainText().contains("Includer"));
    frontEnd_.Repository()->DeleteObjects({include_});
    // The event loop has to run before the count is read, since the closing may be posted rather
    // than done within the delete.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.unloads, 1);

    auto* other = new ViewControl;
    TestWindow none(frontEnd_, host_, other, {});
    EXPECT_EQ(none.Init(), 1);
    auto* gone = new ViewControl;
    // An id that names no object still starts with 0 and the window closes once events run,
    // whereas an empty id is refused at once with 1.
    TestWindow missing(frontEnd_, host_, gone, "VAZ#999");
    EXPECT_EQ(missing.Init(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(missing.unloads, 1);
}

}  // namespace
