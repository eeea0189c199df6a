// The default view: where an object's source goes (the desktop's program
// through a recorder, or the diagram view), the message of each failure,
// and the window it never keeps.
#include "controls/defaultview/DefaultView.h"
#include "guikit/DesktopOpener.h"
#include "DialogAnswerer.h"
#include "ViewsTestKit.h"

#include "repository/ObjectModel.h"

#include <gtest/gtest.h>

namespace {

using namespace views_test;
using defaultview::DefaultView;


class DefaultViewTest : public WorkspaceTest {
protected:
    std::string Document(const std::string& source) {
        const std::string id = frontEnd_.Repository()->NewObject("DOCUMENT", "doc" + std::to_string(++made_)).id;
        if (!source.empty()) frontEnd_.Repository()->Post(ObjectEdit(id).Set("Source", source));
        return id;
    }
    int made_ = 0;
};

TEST_F(DefaultViewTest, EachSourceGoesToItsProgramOrTellsWhyNot) {
    Write("Sources/DOCUMENT/notes.txt", "notes\n");
    Write("Sources/DOCUMENT/My Notes.txt", "notes\n");
    Write("Sources/DOCUMENT/calls.dgm.xml", "<diagram/>\n");
    Write("Sources/DOCUMENT/CALLS.DGM.XML", "<diagram/>\n");
    struct Case {
        const char* source;
        bool desktopAnswer;
        const char* opened;   // what the desktop was handed (the file's name), or ""
        const char* diagram;  // what the host was asked to open, or ""
        const char* message;  // the one message, or ""
    };
    const Case cases[] = {
        {"Sources/DOCUMENT/notes.txt", true, "notes.txt", "", ""},
        {"Sources/DOCUMENT/My Notes.txt", true, "My Notes.txt", "", ""},
        {"Sources/DOCUMENT/CALLS.DGM.XML", true, "CALLS.DGM.XML", "", ""},
        {"Sources/DOCUMENT/notes.txt", false, "notes.txt", "", "No viewer found for the source file"},
        {"Sources/DOCUMENT/gone.txt", true, "", "", "Cannot find file"},
        {"../outside.txt", true, "", "", "lies outside the workspace"},
        {"", true, "", "", "has no source file"},
        {"Sources/DOCUMENT/calls.dgm.xml", true, "", "ZvDiagramView.DiagramViewControl|",
         "The diagram file"},  // the test host opens no window
    };
    RecordingDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        desktop.handed.clear();
        desktop.answer = c.desktopAnswer;
        host_.opened.clear();
        DialogAnswerer answers;
        if (*c.message) answers.Expect({{}, c.message, {}}, "OK");
        DefaultView view;
        TestWindow window(frontEnd_, host_, &view, QString::fromStdString(Document(c.source)));
        EXPECT_EQ(window.Init(), -1);
        EXPECT_TRUE(answers.AllAnswered()) << answers.Seen().join('\n').toStdString();
        EXPECT_EQ(desktop.handed.isEmpty() ? QString() : desktop.handed.front().section('/', -1), c.opened);
        EXPECT_EQ(host_.opened.join(','), c.diagram);
    }
}

TEST_F(DefaultViewTest, AWindowWithoutObjectOpensNothing) {
    RecordingDesktop desktop;
    DefaultView view;
    TestWindow window(frontEnd_, host_, &view, {});
    EXPECT_EQ(window.Init(), -1);
    EXPECT_TRUE(desktop.handed.isEmpty());
    EXPECT_EQ(view.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
}

}  // namespace
