// The command lock of a run: every window of the program but the main
// window's menu bar and the run's own questions, attacked as a user would
// (another active window, a maximized tool window's corner buttons, a
// window's close box), and everything given back at the end.
#include "frontend/desk/CommandLock.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionComplex>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CommandLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        main.setCentralWidget(mdi);
        save = main.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Save"));
        tool = mdi->addSubWindow(new QLineEdit);
        main.show();
        tool->showMaximized();
        other.setWindowTitle(QStringLiteral("Find and Replace"));
        replace = new QPushButton(QStringLiteral("Replace &All"), &other);
        QObject::connect(replace, &QPushButton::clicked, [this] { ++replaced; });
        other.show();
        QApplication::setActiveWindow(&other);
    }

    // The buttons a maximized tool window puts into the menu bar's corners.
    void ClickCornerClose() {
        QWidget* corner = main.menuBar()->cornerWidget(Qt::TopRightCorner);
        ASSERT_NE(corner, nullptr);
        QStyleOptionComplex option;
        option.initFrom(corner);
        option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
        QTest::mouseClick(corner, Qt::LeftButton, {},
                          corner->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiCloseButton, corner).center());
    }
    void DoubleClickCornerIcon() {
        QWidget* corner = main.menuBar()->cornerWidget(Qt::TopLeftCorner);
        ASSERT_NE(corner, nullptr);
        QTest::mouseDClick(corner, Qt::LeftButton, {}, corner->rect().center());
    }
    bool ToolOpen() const { return tool && tool->isVisible(); }

    QMainWindow main;
    QMdiArea* mdi = new QMdiArea;
    QAction* save = nullptr;
    QPointer<QMdiSubWindow> tool;
    QWidget other;
    QPushButton* replace = nullptr;
    int replaced = 0;
};

TEST_F(CommandLockTest, EveryWindowButTheRunsQuestionsIsLockedUntilTheEnd) {
    QDialog options(&main);  // a modal dialog open when the run begins
    options.setWindowModality(Qt::ApplicationModal);
    options.show();
    CommandLock lock(main);
    lock.Lock();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(tool->isEnabled());
    EXPECT_FALSE(other.isEnabled()) << "the active window is locked too";
    EXPECT_FALSE(options.isEnabled());
    options.hide();
    QTest::mouseClick(replace, Qt::LeftButton);
    EXPECT_EQ(replaced, 0);
    // The run's question opens over a locked window and takes its answer;
    // a window of another kind that shows up during the run is locked.
    QMessageBox question(QMessageBox::Question, QStringLiteral("Reload"), QStringLiteral("Reload?"),
                         QMessageBox::Yes | QMessageBox::No, &other);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    EXPECT_TRUE(question.isEnabled());
    question.hide();
    QWidget late;
    late.show();
    EXPECT_FALSE(late.isEnabled());
    // A locked window's close box.
    EXPECT_FALSE(other.close());
    EXPECT_TRUE(other.isVisible());

    lock.Unlock();
    for (QWidget* window : std::initializer_list<QWidget*>{tool, &other, &options, &late}) EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(replace, Qt::LeftButton);
    EXPECT_EQ(replaced, 1);
}

TEST_F(CommandLockTest, AMaximizedToolWindowsCornerButtonsCloseNothingDuringARun) {
    CommandLock lock(main);
    lock.Lock();
    lock.Lock();  // twice is one lock
    ClickCornerClose();
    DoubleClickCornerIcon();
    EXPECT_TRUE(ToolOpen());
    lock.Unlock();
    EXPECT_TRUE(tool->isEnabled());
    ClickCornerClose();
    EXPECT_FALSE(ToolOpen());
}

// Its object deleted by the run, for instance.
TEST_F(CommandLockTest, TheProgramMayCloseAToolWindowDuringARun) {
    CommandLock lock(main);
    lock.Lock();
    EXPECT_TRUE(tool->close());
    EXPECT_FALSE(ToolOpen());
}

// The Window list and the query menus are made again each time they open:
// their new items come where the deleted ones were, and each is a new
// command to hold, however often the menu opens during the run.
TEST_F(CommandLockTest, ItemsOfAMenuRebuiltAsItOpensStayOffDuringARun) {
    QMenu* windows = main.menuBar()->addMenu(QStringLiteral("&Window"));
    int chosen = 0;
    QObject::connect(windows, &QMenu::aboutToShow, [&] {
        windows->clear();
        for (const char* caption : {"1 BILLING.pli", "2 ROUTES.pli"})
            QObject::connect(windows->addAction(QString::fromLatin1(caption)), &QAction::triggered, [&] { ++chosen; });
    });
    CommandLock lock(main);
    lock.Lock();
    for (int opening = 0; opening < 30; ++opening) {
        windows->popup(QPoint(0, 0));
        for (QAction* item : windows->actions()) {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString() << " at opening " << opening;
            item->trigger();
        }
        windows->hide();
    }
    EXPECT_EQ(chosen, 0);
    lock.Unlock();
    windows->popup(QPoint(0, 0));
    for (QAction* item : windows->actions()) EXPECT_TRUE(item->isEnabled());
    windows->hide();
}

}  // namespace
