// The editor's user options: colours, colouring, 3270 typing and the
// severity filter applied to the pane and the menus, each option on its own;
// a save of the options re-applies them in every open editor, and the
// filter menu writes back into the options.
#include "EditorTestHost.h"
#include "controls/codeeditor/ErrorList.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "workspace/Options.h"

#include <Qsci/qscilexer.h>

#include <QMenu>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A host whose user options come from a file.
class OptionsHost : public TestHost {
public:
    // Hands out a pointer the host still owns. It is null until UseOptions has run, and UseOptions
    // replaces the document, so a pointer kept from an earlier call goes stale.
    OptionsDocument* UserOptions() const override { return options.get(); }
    std::unique_ptr<OptionsDocument> options;
};

// Colours as the options store them: red + 256 * green + 65536 * blue. Blue is therefore 255 *
// 65536 = 16711680, the FORECOLOR text in the cases below.
constexpr int kRed = 255, kBlue = 255 << 16;

// Each test writes its options first and opens editors afterwards, since the windows take their
// options through the host.
class EditorOptionsTest : public ::testing::Test {
protected:
    // The filter is the process's: leave none behind.
    void TearDown() override { ErrorList::SetSeverityFilter({}); }
    // Wraps the body in the user's CASE and loads it as a fresh document. A failed ASSERT here
    // leaves this helper but not the calling test, which then runs on.
    void UseOptions(const std::string& body) {
        path = ws.Path("Options.User.xml").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Load reads it.
        std::ofstream(path) << "<OPTIONS><CASE ID=\"User\">" << body << "</CASE></OPTIONS>";
        host.options = std::make_unique<OptionsDocument>();
        std::string error;
        ASSERT_TRUE(host.options->Load(path, error)) << error;
    }
    std::unique_ptr<TestWindow> Open() {
        auto window = std::make_unique<TestWindow>(ws.frontEnd, host, "EditSource", "Edit", program);
        EXPECT_EQ(window->Start(), 0);
        return window;
    }
    // Packs the lexer's colour in the options' own number format, so a result can be compared
    // directly with a FORECOLOR value.
    static int Colour(TestWindow& window, int colourClass) {
        const QColor c = window.Control().ZvtEdit().lexer()->color(colourClass);
        return c.red() + 256 * c.green() + 65536 * c.blue();
    }
    // Gives the visible filter items in menu order with their check state, such as "Verification
    // [x]". Hidden actions are left out, so positions here need not match those in the menu.
    static QStringList FilterItems(TestWindow& window) {
        QStringList items;
        for (QAction* item : window.Control().Menu().filterMenu->actions())
            if (item->isVisible()) items << item->text() + (item->isChecked() ? " [x]" : " [ ]");
        return items;
    }

    // The order of the members matters: the initialiser of program calls ws, so ws has to be
    // constructed before it.
    TestWorkspace ws;
    OptionsHost host;
    std::string path;
    QString program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", " X = 1; /* one */\n");
};

struct ColourCase {
    const char* options;
    int normal, comments;  // -1: the editor's own default stays
};

TEST_F(EditorOptionsTest, EachColourStandsAlone) {
    const ColourCase cases[] = {
        {"", -1, -1},
        {"<COLOR ID='NormalFontColor' FORECOLOR='255'/><COLOR ID='CommentFontColor' FORECOLOR='16711680'/>", kRed, kBlue},
        {"<COLOR ID='NormalFontColor' FORECOLOR='red'/><COLOR ID='CommentFontColor' FORECOLOR='16711680'/>", -1, kBlue},
        {"<COLOR ID='CommentFontColor' BACKCOLOR='255'/>", -1, -1},  // comments take FORECOLOR only
    };
    // The defaults are read from an editor opened with no options. A case with -1 is compared with
    // them, so the test does not depend on the actual default colours.
    UseOptions("");
    auto plain = Open();
    const int normal = Colour(*plain, kNormalText), comments = Colour(*plain, kComments);
    for (const ColourCase& c : cases) {
        // The third case shows the independence: the unreadable 'red' leaves normal text at its
        // default, while the comment colour beside it still applies.
        UseOptions(c.options);
        auto window = Open();
        EXPECT_EQ(Colour(*window, kNormalText), c.normal < 0 ? normal : c.normal) << c.options;
        EXPECT_EQ(Colour(*window, kComments), c.comments < 0 ? comments : c.comments) << c.options;
    }
}

struct SwitchCase {
    const char* options;
    const char* language;  // of the colouring
    bool emulatorShown, emulation;
};

TEST_F(EditorOptionsTest, ColouringAndThe3270SwitchTakeAnyBooleanText) {
    // Letter case does not matter and '0' counts as false. The unreadable 'maybe' gives the same
    // colouring as 'True', so colouring is on unless it is clearly switched off.
    const SwitchCase cases[] = {
        {"<BOOL ID='ColorizeText' VALUE='True'/><BOOL ID='T3270' VALUE='TRUE'/>", "PL/I", true, true},
        {"<BOOL ID='ColorizeText' VALUE='0'/><BOOL ID='T3270' VALUE='false'/>", "Text", true, false},
        {"<BOOL ID='ColorizeText' VALUE='maybe'/>", "PL/I", false, false},  // no T3270: the item hides
    };
    for (const SwitchCase& c : cases) {
        UseOptions(c.options);
        auto window = Open();
        EXPECT_STREQ(window->Control().ZvtEdit().lexer()->language(), c.language) << c.options;
        EXPECT_EQ(window->Control().Menu().mnuEmulator->isVisible(), c.emulatorShown) << c.options;
        EXPECT_EQ(window->Control().ZvtEdit().Emulation3270(), c.emulation) << c.options;
    }
}

TEST_F(EditorOptionsTest, TheSeverityFilterTakesOnlyTrueAndTheFirstOfANameTwice) {
    UseOptions(
        "<CASE ID='Editor'><GROUP NAME='ErrorsList'>"
        "<BOOL NAME='Verify' CAPTION='Verification' VALUE='true'/>"
        "<BOOL NAME='Style' CAPTION='Style' VALUE='True'/>"
        "<BOOL NAME='verify' CAPTION='Again' VALUE='false'/>"
        "</GROUP></CASE>");
    auto window = Open();
    // The menu lists all three entries, but "verify" equals "Verify" apart from case. It shows
    // unchecked from its own value, while the filter below keeps the first one's true. Style's
    // 'True' counts as false here, unlike in the switches above.
    EXPECT_EQ(FilterItems(*window), (QStringList{"Verification [x]", "Style [ ]", "Again [ ]"}));
    EXPECT_EQ(window->Control().colSeverityFilter,
              (EditorControl::SeverityOrder{{"Verify", true}, {"Style", false}}));
}

TEST_F(EditorOptionsTest, SavingTheOptionsReappliesThemInEveryEditor) {
    UseOptions(
        "<COLOR ID='NormalFontColor' FORECOLOR='0'/><BOOL ID='T3270' VALUE='false'/>"
        "<CASE ID='Editor'><GROUP NAME='ErrorsList'><BOOL NAME='Verify' CAPTION='Verification' VALUE='true'/>"
        "</GROUP></CASE>");
    auto first = Open();
    auto second = Open();
    // This changes the document in memory; the open editors are expected to follow once Save has
    // run.
    host.options->Select("//*[@ID='NormalFontColor']").attribute("FORECOLOR").set_value("255");
    std::string error;
    ASSERT_TRUE(host.options->Save(error)) << error;
    EXPECT_EQ(Colour(*first, kNormalText), kRed);
    EXPECT_EQ(Colour(*second, kNormalText), kRed);
    // The filter item of one editor writes the options; the other follows.
    first->Control().Menu().filterMenu->actions().value(1)->trigger();
    // Triggering the item flipped the stored 'true' to 'false'. The second editor's menu is
    // checked next, as it can learn of this only through the shared options.
    EXPECT_STREQ(host.options->Select("//BOOL[@NAME='Verify']").attribute("VALUE").value(), "false");
    EXPECT_EQ(FilterItems(*second), QStringList{"Verification [ ]"});
    // So does the 3270 switch.
    second->Control().Menu().mnuEmulator->trigger();
    EXPECT_STREQ(host.options->Select("//*[@ID='T3270']").attribute("VALUE").value(), "true");
    EXPECT_TRUE(first->Control().ZvtEdit().Emulation3270());
    // A closed editor listens no more.
    second.reset();
    // With the second editor destroyed, this save must reach the first one only; a listener left
    // behind would be called on a dead object.
    ASSERT_TRUE(host.options->Save(error));
}

}  // namespace
