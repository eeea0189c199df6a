// The map view control in a tool window over a real workspace: starting on
// a map object, the start failures with their boxes, the close question,
// the repository's events, and the canvas's keys, faults and RTF export.
#include "components/ToolWindow.h"
#include "controls/bmsview/BMSEditControl.h"
#include "controls/bmsview/BmsViewControl.h"
#include "controls/bmsview/ScreenView.h"
#include "desk/support/DialogAnswerer.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "support/ToolHostKit.h"
#include "workspace/FrontEnd.h"

#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using bmsview::BMSEditControl;
using bmsview::BmsViewControl;

// Reads in binary mode, so CR LF pairs and other bytes compare exactly. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tool window without a main window around it: what the control uses.
class MapWindow : public ToolWindow, public zv_test::QuietHost {
public:
    MapWindow(FrontEnd& frontEnd, const QString& objectId) : frontEnd_(frontEnd), objectId_(objectId) {
        control_.resize(900, 500);
    }
    // Runs the control's own start with this window as its surroundings and passes the result on:
    // 0 is success, and the tests expect -1 on failure. The control is shown only after success.
    int Start() {
        const int result = control_.InitControl(*this);
        if (result == 0) control_.show();
        return result;
    }
    BMSEditControl& Control() { return control_; }
    // Usable only while the control has an inner view. Once kQueryClose has been accepted
    // InnerView() is null, so a test must not call this after closing.
    BmsViewControl& Canvas() { return *control_.InnerView(); }
    int unloads = 0;

    FrontEnd& refFrontEnd() override { return frontEnd_; }
    ToolWindowHost& Host() override { return *this; }
    const ToolAction* refAction() const override { return nullptr; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    ToolControl* refToolControl() override { return &control_; }
    QObject* ControlObject() override { return &control_; }
    QString ProgID() const override { return BMSEditControl::kProgId; }
    QWidget* Widget() override { return &control_; }
    void SetContent(QWidget*) override {}
    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override { caption_ = caption; }
    ToolWindowState WindowState() const override { return ToolWindowState::Normal; }
    void SetWindowState(ToolWindowState) override {}
    void ZOrder() override {}
    void Activate() override {}
    // Closing is the control's decision: the window asks with kQueryClose and takes 0 as consent.
    // The count goes up before the question, so it records attempts to unload, not only the
    // accepted ones.
    bool Unload() override {
        ++unloads;
        return control_.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}) == 0;
    }

    QWidget* MainWidget() override { return &control_; }

private:
    FrontEnd& frontEnd_;
    QString objectId_;
    QString caption_;
    // Declared last, so it is destroyed first, while the strings and the front end reference that
    // the window's overrides give out are still there.
    BMSEditControl control_;
};

class BmsEditControlTest : public ::testing::Test {
protected:
    BmsEditControlTest() : folder_(zv_test::MakeTempFolder("zvbms-ws")), frontEnd_(ZIVO_DATA_DIR) {
        std::string error;
        // Start must succeed before a workspace is created, and the short circuit keeps that
        // order. ADD_FAILURE is used because a fatal assertion cannot return from a constructor.
        if (!frontEnd_.Start(error) || !frontEnd_.CreateWorkspace(folder_.string(), "ws", error))
            ADD_FAILURE() << error;
        // A box nobody announced fails the test. This is what gives "no second box" and similar
        // expectations their force.
        answerer_.onUnexpected = [](const QString& dialog) { ADD_FAILURE() << "unexpected " << dialog.toStdString(); };
    }
    // An announced dialog that never appeared is a failure as well. The workspace is closed before
    // its folder is removed, so that the front end does not have it open while the files
    // disappear.
    ~BmsEditControlTest() override {
        EXPECT_TRUE(answerer_.AllAnswered());
        frontEnd_.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path Workspace() const { return frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder); }
    // A map object whose source is `relative`, with `text` written there (none when null).
    QString AddMap(const std::string& name, const std::string& relative, const std::string* text) {
        // The object is created first because the edit that sets its Source needs the new id. With
        // null text the object names a file that this helper does not write, which the
        // missing-file cases rely on.
        const std::string id = frontEnd_.Repository()->NewObject("BMSMAP", name).id;
        frontEnd_.Repository()->Post(ObjectEdit(id).Set("Source", relative));
        if (text) {
            std::filesystem::create_directories((Workspace() / relative).parent_path());
            std::ofstream(Workspace() / relative, std::ios::binary) << *text;
        }
        return QString::fromStdString(id);
    }
    QString AddSampleMap() {
        const std::string text = ReadBytes(ZIVO_SAMPLES_DIR "/maps/ORDMENU.bmf");
        return AddMap("ORDMENU", "Sources/BMSMAP/ORDMENU.bmf", &text);
    }
    // Column 1 of the property grid holds the values. Row 0 is the field's name, so reading it
    // tells which field is current.
    QString Field(BmsViewControl& canvas, int row) { return canvas.PropertyGrid().item(row, 1)->text(); }

    std::filesystem::path folder_;
    FrontEnd frontEnd_;
    DialogAnswerer answerer_;
};

TEST_F(BmsEditControlTest, OpensTheMapOfItsObject) {
    MapWindow window(frontEnd_, AddSampleMap());
    ASSERT_EQ(window.Start(), 0);
    EXPECT_EQ(window.Caption(), "View (ORDMENU)");
    BmsViewControl& canvas = window.Canvas();
    EXPECT_EQ(canvas.objectName(), "BMS");
    EXPECT_EQ(canvas.MaxField(), 14);
    EXPECT_EQ(canvas.CurrField(), 1);  // the first of the screen order
    EXPECT_EQ(canvas.FileName().toStdString(), (Workspace() / "Sources/BMSMAP/ORDMENU.bmf").string());
    ASSERT_NE(window.Control().MergedMenu(), nullptr);
    EXPECT_EQ(window.Control().MergedMenu()->title(), "&Screen View");
    EXPECT_EQ(window.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {}), 0);
    EXPECT_EQ(Field(canvas, 0), "TITLE");
    EXPECT_EQ(Field(canvas, 1), "ORDER ENTRY - MAIN MENU");
    EXPECT_EQ(Field(canvas, 9), "Turq");
    EXPECT_EQ(Field(canvas, 18), "Bright");
    // A stored path with backslashes names the same file.
    MapWindow second(frontEnd_, AddMap("ORDMENU2", "Sources\\BMSMAP\\ORDMENU.bmf", nullptr));
    // The null text wrote no file, so this start can succeed only by finding the one AddSampleMap
    // wrote under the path with forward slashes.
    ASSERT_EQ(second.Start(), 0);
    EXPECT_EQ(second.Canvas().FileName(), canvas.FileName());
}

TEST_F(BmsEditControlTest, StartFailuresShowOneBoxAndRefuse) {
    const std::string badHeader = "80\r\n";
    const struct {
        const char* what;
        QString id;
        QString text;
        // Tells how far the start came. An unknown object fails before the caption is set; a bad
        // path or file fails after it, so the window already carries a caption.
        bool captionSet;
    } cases[] = {
        {"unknown object", "BMSMAP#99", "Internal repository error.\nObject 'BMSMAP#99' does not exist.", false},
        {"missing file", AddMap("GONE", "Sources/BMSMAP/GONE.bmf", nullptr),
         "Error loading object source.\nFile '" + QString::fromStdString((Workspace() / "Sources/BMSMAP/GONE.bmf").string()) +
             "' does not exist.",
         true},
        {"a path leading out of the workspace", AddMap("OUT", "../outside.bmf", nullptr),
         "Error loading object source.\nFile '../outside.bmf' does not exist.", true},
        {"no usable header", AddMap("BAD", "Sources/BMSMAP/BAD.bmf", &badHeader),
         "Error loading object source.\nWrong format or corrupted source file '" +
             QString::fromStdString((Workspace() / "Sources/BMSMAP/BAD.bmf").string()) +
             "'.\nline 1: the header needs the screen's width and height",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Announced before the window starts, as the box opens during InitControl. Checking
        // AllAnswered in each round ties a missing box to its own case instead of to the end of
        // the test.
        answerer_.Expect({{}, c.text, {"OK"}}, "OK");
        MapWindow window(frontEnd_, c.id);
        EXPECT_EQ(window.Start(), -1);
        EXPECT_TRUE(answerer_.AllAnswered());
        EXPECT_EQ(window.Caption().isEmpty(), !c.captionSet);
    }
}

TEST_F(BmsEditControlTest, CloseQuestionAndActivation) {
    MapWindow window(frontEnd_, AddSampleMap());
    ASSERT_EQ(window.Start(), 0);
    BMSEditControl& control = window.Control();
    EXPECT_EQ(control.ExternalCommand(ToolControl::kFileCommand, -1, ToolControl::kPrint, {}), 0);
    EXPECT_NE(control.InnerView(), nullptr);
    // Accepting the close question also drops the inner view. Asking again is harmless and gives 0
    // once more, but activation then returns 1 instead of 0.
    EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    EXPECT_EQ(control.InnerView(), nullptr);
    EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    EXPECT_EQ(control.ExternalCommand(ToolControl::kActivate, 0, 0, {}), 1);
}

TEST_F(BmsEditControlTest, ItsObjectDeletedOrChangedClosesTheWindow) {
    const QString other = AddMap("OTHER", "Sources/BMSMAP/OTHER.bmf", nullptr);
    const QString map = AddSampleMap();
    MapWindow window(frontEnd_, map);
    ASSERT_EQ(window.Start(), 0);
    frontEnd_.Repository()->DeleteObjects({other.toStdString()});
    // Queued work has to run before the count is read, otherwise 0 could merely mean that the
    // deletion had not reached the control yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.unloads, 0);
    // Any window closed here was closed by its own object: this edit touches a property other than
    // Source, and it is enough to unload the window once.
    frontEnd_.Repository()->Post(ObjectEdit(map.toStdString()).Set("OriginalSource", "ORDMENU.bms"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.unloads, 1);
}

TEST_F(BmsEditControlTest, KeysMoveBetweenFields) {
    MapWindow window(frontEnd_, AddSampleMap());
    ASSERT_EQ(window.Start(), 0);
    BmsViewControl& canvas = window.Canvas();
    QTableWidget& grid = canvas.PropertyGrid();
    // Tab from the screen goes into the grid; the arrows still move fields there.
    QTest::keyClick(&canvas.View(), Qt::Key_Tab);
    // The keys go to the grid, yet the current field moves: Right leads from TITLE to TODAY, Down
    // to CUSTNO and then CUSTNM, and Left back to LNAME.
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(Field(canvas, 0), "TODAY");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(Field(canvas, 0), "CUSTNO");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(Field(canvas, 0), "CUSTNM");
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(Field(canvas, 0), "LNAME");
    EXPECT_EQ(grid.currentRow(), 0);  // the grid never saw the arrows
    // A click on a field selects it.
    const QRect total = canvas.View().FieldRect(12);
    // FieldRect gives the field's place in the view's own coordinates, which are also those
    // mouseClick expects. Fields are numbered from 1.
    QTest::mouseClick(&canvas.View(), Qt::LeftButton, {}, total.center());
    EXPECT_EQ(canvas.CurrField(), 12);
    EXPECT_EQ(Field(canvas, 0), "TOTAL");
    EXPECT_EQ(canvas.GoalColumn(), 0);
}

TEST_F(BmsEditControlTest, FaultsOfAFileAreShownOncePerCanvas) {
    const std::string faulty = "80\t24\r\nA\t0\t1\t0\tred\r\nB\t0\t1\r\n";
    MapWindow window(frontEnd_, AddMap("FAULTY", "Sources/BMSMAP/FAULTY.bmf", &faulty));
    answerer_.Expect({QStringLiteral("BMS Screen View"),
                      "is wrong or corrupted\n\nline 2, value 5: Color: \"red\" is not a whole number\n"
                      "line 3: the line has 3 values, 23 expected",
                      {"OK"}},
                     "OK");
    // Faults in field lines do not stop the start, unlike a header without a screen size. Both
    // faulty fields are kept, hence the count of 2.
    ASSERT_EQ(window.Start(), 0);
    EXPECT_EQ(window.Canvas().MaxField(), 2);
    EXPECT_TRUE(window.Canvas().LoadFromFile(window.Canvas().FileName()));  // no second box
}

TEST_F(BmsEditControlTest, ExportsTheScreenAsRtf) {
    MapWindow window(frontEnd_, AddSampleMap());
    ASSERT_EQ(window.Start(), 0);
    const std::filesystem::path target = Workspace() / "Sources/ORDMENU.rtf";
    // Cancel writes nothing; the dialog proposes the field file's parent folder.
    ExpectedDialog cancel{{"Save As...", {}, {}}, {}, {}};
    // Runs while the dialog is being requested, so it can check what was proposed. The map lies in
    // Sources/BMSMAP, which makes Sources the expected folder.
    answerer_.onRequest = [&](const DialogRequest& request) {
        EXPECT_EQ(request.initialFolder.toStdString(), (Workspace() / "Sources").string());
        EXPECT_EQ(request.text, "RTF documents (*.rtf;*.doc)|*.rtf;*.doc");
    };
    answerer_.Expect(cancel);
    window.Control().MergedMenu()->actions().front()->trigger();
    EXPECT_FALSE(std::filesystem::exists(target));
    // Taken off so that the second export is checked only against its own announcement and its
    // result.
    answerer_.onRequest = nullptr;

    // The answer now carries a chosen path, and the export writes exactly there.
    answerer_.Expect({{"Save As...", {}, {}}, {}, {{}, {QString::fromStdString(target.string())}}});
    window.Control().MergedMenu()->actions().front()->trigger();
    // The comparison is byte for byte, so any change in the RTF output, even in its line ends,
    // needs a new fixture.
    EXPECT_EQ(ReadBytes(target), ReadBytes(ZIVO_FIXTURES_DIR "/bmsview/ORDMENU.rtf"));
}

}  // namespace
