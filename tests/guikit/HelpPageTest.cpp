// Help Topics shows the page that ships: in the user's browser, in a
// window of the program when the desktop has no browser or its launcher
// fails, and says no when the page is missing (the caller then names where
// it looked).
#include "guikit/DesktopOpener.h"
#include "guikit/HelpPage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// A launcher that starts and then reports failure (xdg-open without a
// browser) leaves the page to the program's own window, at the topic asked
// for; F1's topic is the nearest one set on the widget or its parents.
TEST(HelpPage, ALauncherThatFailsAfterItStartedLeavesThePageToTheProgramAtItsTopic) {
    QTemporaryDir data;
    const QString page = WritePage(data);
    QWidget owner;
    RecordingDesktop desktop;
    desktop.failLater = true;
    EXPECT_TRUE(ShowHelpPage(&owner, data.path(), QStringLiteral("source-editor")));
    EXPECT_EQ(desktop.handed, QStringList{page + QStringLiteral("#source-editor")});
    auto* window = owner.findChild<QDialog*>(QStringLiteral("HelpWindow"));
    ASSERT_NE(window, nullptr) << "the program shows the page itself";
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->source().fragment(), QStringLiteral("source-editor"));

    QWidget pane(&owner), field(&pane);
    EXPECT_EQ(HelpTopicAt(&field), QString());
    SetHelpTopic(owner, "workspaces");
    EXPECT_EQ(HelpTopicAt(&field), QStringLiteral("workspaces"));
    SetHelpTopic(pane, "activity-log");
    EXPECT_EQ(HelpTopicAt(&field), QStringLiteral("activity-log"));
}

// The desktop's own launcher: one that starts and exits with a failure is
// seen, and the program shows the page itself.
TEST(HelpPage, TheDesktopLauncherFailingAfterItsStartIsSeen) {
    QTemporaryDir data, bin;
    WritePage(data);
    QFile launcher(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nexit 3\n");  // xdg-open's "no program for it"
    launcher.close();
    launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    QWidget owner;
    const bool shown = ShowHelpPage(&owner, data.path());
    qputenv("PATH", path);
    EXPECT_TRUE(shown);
    QDeadlineTimer deadline(10000);
    while (!owner.findChild<QDialog*>(QStringLiteral("HelpWindow")) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(owner.findChild<QDialog*>(QStringLiteral("HelpWindow")), nullptr);
}

}  // namespace
