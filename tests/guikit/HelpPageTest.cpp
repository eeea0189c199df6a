// Help Topics shows the page that ships: in the user's browser, in a
// window of the program when the desktop has no browser, and says no when
// the page is missing (the caller then names where it looked).
#include "guikit/DesktopOpener.h"
#include "guikit/HelpPage.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString WritePage(const QTemporaryDir& data) {
    QDir(data.path()).mkpath(QStringLiteral("help"));
    const QString page = HelpPagePath(data.path());
    QFile file(page);
    file.open(QIODevice::WriteOnly);
    file.write("<html><head><title>Zivolt Tessaron: Help Topics</title></head><body><h1>Workspaces</h1></body></html>");
    return page;
}

TEST(HelpPage, ShownInTheBrowserElseInAWindowOfTheProgramAndRefusedWhenMissing) {
    QTemporaryDir data;
    QWidget owner;
    RecordingDesktop desktop;
    EXPECT_FALSE(ShowHelpPage(&owner, data.path())) << "no page installed";
    EXPECT_TRUE(desktop.handed.isEmpty());

    const QString page = WritePage(data);
    EXPECT_TRUE(ShowHelpPage(&owner, data.path()));
    EXPECT_EQ(desktop.handed, QStringList{page});
    EXPECT_EQ(owner.findChild<QDialog*>(QStringLiteral("HelpWindow")), nullptr);

    desktop.answer = false;  // no browser on the desktop
    for (int request = 0; request < 2; ++request) EXPECT_TRUE(ShowHelpPage(&owner, data.path()));
    const QList<QDialog*> windows = owner.findChildren<QDialog*>(QStringLiteral("HelpWindow"));
    ASSERT_EQ(windows.size(), 1) << "a second request brings the one window forward";
    EXPECT_TRUE(windows.front()->isVisible());
    EXPECT_EQ(windows.front()->windowTitle(), QStringLiteral("Zivolt Tessaron: Help Topics"));
    auto* text = windows.front()->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Workspaces")));
}

}  // namespace
