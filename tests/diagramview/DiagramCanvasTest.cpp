// The canvas's right click and quick search: a right click acts as a left
// click first (empty ground clears the selection, a box outside the
// selection is selected alone, a box of the selection keeps it all); the
// search selects the boxes whose text holds the typed text, Return moves to
// the next one and Escape switches it off. The Locate window over it.
#include "controls/diagramview/DiagramCanvas.h"
#include "controls/diagramview/LocateWindow.h"
#include "controls/diagramview/core/Diagram.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using diagramview::DiagramCanvas;

namespace {

class DiagramCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        double top = 20;
        for (const char* name : {"ROUTES", "BILLING", "ROUTER"}) {
            diagram::Box box;
            box.key = QStringLiteral("PROGRAM|") + name;
            box.text = name;
            box.left = 20;
            box.top = top;
            box.width = 100;
            box.height = 26;
            top += 60;
            drawing_.AddBox(box);
        }
        canvas_.resize(400, 300);
        canvas_.Show(drawing_);
        canvas_.show();
    }
    // A right click at a box's centre, or beside the boxes for "".
    void RightClick(const QString& key) {
        const diagram::Box* box = key.isEmpty() ? nullptr : drawing_.FindBox(key);
        const QPointF scene = box ? QPointF(box->left + box->width / 2, box->top + box->height / 2) : QPointF(300, 40);
        const QPoint at = canvas_.mapFromScene(scene);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas_.viewport()->mapToGlobal(at));
        QApplication::sendEvent(canvas_.viewport(), &event);
    }

    diagram::Diagram drawing_;
    DiagramCanvas canvas_;
};

TEST_F(DiagramCanvasTest, ARightClickActsAsALeftClickFirst) {
    const struct {
        QStringList selectedBefore;
        QString clicked;  // "" for empty ground
        QStringList selectedAfter;
    } cases[] = {
        {{"PROGRAM|ROUTES", "PROGRAM|BILLING", "PROGRAM|ROUTER"}, "", {}},
        {{"PROGRAM|ROUTES", "PROGRAM|BILLING"}, "PROGRAM|ROUTER", {"PROGRAM|ROUTER"}},
        {{"PROGRAM|ROUTES", "PROGRAM|BILLING"}, "PROGRAM|BILLING", {"PROGRAM|ROUTES", "PROGRAM|BILLING"}},
        {{}, "", {}},
    };
    for (const auto& c : cases) {
        canvas_.SelectKeys(c.selectedBefore);
        QSignalSpy menu(&canvas_, &DiagramCanvas::contextMenuRequested);
        RightClick(c.clicked);
        EXPECT_EQ(drawing_.SelectedKeys(), c.selectedAfter) << c.clicked.toStdString();
        EXPECT_EQ(menu.count(), 1);  // the pop-up is asked for in every case
        if (!c.clicked.isEmpty()) {
            EXPECT_EQ(canvas_.CurrentKey(), c.clicked);
        }
    }
}

TEST_F(DiagramCanvasTest, ShiftF10AsksForThePopupAndKeepsTheSelection) {
    canvas_.SelectKeys({"PROGRAM|ROUTES", "PROGRAM|BILLING"});
    QSignalSpy menu(&canvas_, &DiagramCanvas::contextMenuRequested);
    QTest::keyClick(&canvas_, Qt::Key_F10);
    EXPECT_EQ(menu.count(), 0);  // F10 alone is not the pop-up
    QTest::keyClick(&canvas_, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(drawing_.SelectedKeys(), (QStringList{"PROGRAM|ROUTES", "PROGRAM|BILLING"}));
}

TEST_F(DiagramCanvasTest, QuickSearchSelectsTheMatchesAndWalksThem) {
    QSignalSpy switched(&canvas_, &DiagramCanvas::quickSearchChanged);
    EXPECT_FALSE(canvas_.QuickSearch());
    canvas_.SetQuickSearch(true);
    ASSERT_TRUE(canvas_.QuickSearch());
    QLineEdit* field = canvas_.QuickSearchField();
    QTest::keyClicks(field, "rout");
    EXPECT_EQ(drawing_.SelectedKeys(), (QStringList{"PROGRAM|ROUTES", "PROGRAM|ROUTER"}));
    EXPECT_EQ(canvas_.CurrentKey(), "PROGRAM|ROUTES");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas_.CurrentKey(), "PROGRAM|ROUTER");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas_.CurrentKey(), "PROGRAM|ROUTES");  // round again
    QTest::keyClicks(field, "x");
    EXPECT_TRUE(drawing_.SelectedKeys().isEmpty());  // nothing holds "routx"
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(canvas_.QuickSearch());
    EXPECT_EQ(switched.count(), 2);
}

// The Locate window shows the drawing with its margin: no box touches the
// window's edge, where the frame of the visible part is drawn.
TEST_F(DiagramCanvasTest, TheLocateWindowLeavesRoomRoundTheBoxes) {
    diagramview::LocateWindow window(canvas_, QStringLiteral("Locate"), nullptr);
    const diagramview::LocateGeometry& geometry = window.Geometry();
    ASSERT_GT(geometry.scale, 0);
    const QRectF scene = canvas_.scene()->sceneRect();
    const QRectF boxes((canvas_.DrawingRect().topLeft() - scene.topLeft()) * geometry.scale,
                       canvas_.DrawingRect().size() * geometry.scale);
    const QRectF inner = QRectF(QPointF(), geometry.size).adjusted(2, 2, -2, -2);
    EXPECT_TRUE(inner.contains(boxes)) << boxes.width() << " " << geometry.size.width();
}

}  // namespace
