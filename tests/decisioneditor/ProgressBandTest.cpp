// The progress band's runs, busy state and cancel request.
#include "controls/decisioneditor/ProgressBand.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace decisioneditor {
namespace {

TEST(DecisionEditorProgress, BusyFromTheFirstRunToTheLastStop) {
    ProgressBand band;
    QSignalSpy started(&band, &ProgressBand::busyStarted);
    QSignalSpy ended(&band, &ProgressBand::busyEnded);
    band.StartMainBar(3);
    band.StartAdditionalBar(2);
    band.StartMainBar(5);  // a new run while busy: no second start
    EXPECT_EQ(started.count(), 1);
    band.StopMainBar();
    EXPECT_EQ(ended.count(), 0);  // the additional bar still runs
    band.StopAdditionalBar();
    EXPECT_EQ(ended.count(), 1);
    band.StopMainBar();  // stopping what does not run says nothing
    EXPECT_EQ(ended.count(), 1);
}

TEST(DecisionEditorProgress, CancelHoldsUntilTheNextMainRun) {
    ProgressBand band;
    band.RequestCancel();
    EXPECT_FALSE(band.CancelRequested());  // nothing runs: nothing to cancel
    band.StartMainBar(10);
    band.findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_TRUE(band.CancelRequested());
    band.StopMainBar();
    EXPECT_TRUE(band.CancelRequested());
    EXPECT_FALSE(band.MainBarRunning());
    band.StartMainBar(10);
    EXPECT_FALSE(band.CancelRequested());
}

TEST(DecisionEditorProgress, StepsStopAtTheMaximum) {
    ProgressBand band;
    band.StartMainBar(2);
    band.StepMainBar(1);
    band.StepMainBar(5);
    EXPECT_EQ(band.MainValue(), 2);
    EXPECT_EQ(band.MainMaximum(), 2);
}

}  // namespace
}  // namespace decisioneditor
