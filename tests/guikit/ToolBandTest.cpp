// The shared Tool band: a control taking it leaves nothing of the control
// before it, whatever kind that was.
#include "guikit/ToolBand.h"

#include "support/ToolHostKit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// One control's turn: the band taken, its buttons put in front of the main
// window's three, the band shown as its own.
void TakeWithButtons(zv_test::BandHost& host, QObject& owner, const QStringList& keys) {
    QAction* before = toolband::Take(host, *host.toolBar);
    for (const QString& key : keys) {
        QAction* action = toolband::MakeButton(*host.toolBar, key, QIcon(), key);
        host.toolBar->insertAction(before, action);
    }
    host.toolBar->insertSeparator(before);
    toolband::Show(host, *host.toolBar, &owner, owner.objectName());
}

void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(ToolBand, ButtonsOfTheControlBeforeAreDeletedWhateverItsKind) {
    zv_test::BandHost host;
    QObject diagram, editor;
    diagram.setObjectName("Diagram");
    editor.setObjectName("Editor");
    // A button the main window lends the band (not the band's child) is only
    // taken out, never deleted.
    QAction lent("Lent");
    host.toolBar->insertAction(host.toolBar->actions().first(), &lent);

    TakeWithButtons(host, diagram, {"ZvDiagramView.Project", "ZvDiagramView.Zoom"});
    QPointer<QAction> first = host.toolBar->findChild<QAction*>("ZvDiagramView.Project");
    TakeWithButtons(host, editor, {"ZvCodeEditor.Save"});
    RunDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.Buttons(), (QStringList{"ZvCodeEditor.Save", ""}));
    EXPECT_FALSE(host.toolBar->actions().contains(&lent));

    // Back to the diagram: its lookups by name find the button on show.
    TakeWithButtons(host, diagram, {"ZvDiagramView.Project"});
    RunDeferredDeletes();
    const QList<QAction*> named = host.toolBar->findChildren<QAction*>("ZvDiagramView.Project");
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(host.toolBar->actions().contains(named.front()));
    EXPECT_TRUE(host.toolBar->findChildren<QAction*>("ZvCodeEditor.Save").isEmpty());

    // Released by its holder, the band keeps only the main window's three.
    EXPECT_TRUE(toolband::Release(&host, *host.toolBar, &diagram));
    RunDeferredDeletes();
    EXPECT_TRUE(host.Buttons().isEmpty());
    for (const QAction* child : host.toolBar->findChildren<QAction*>())
        EXPECT_FALSE(child->objectName().startsWith("Zv")) << child->objectName().toStdString();
}

}  // namespace
