// The progress band: what starting, stepping and hiding do during a run.
#include "guikit/ProgressControl.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ProgressControl, StartsOnlyWithAMaximumAndKeepsARunningBar) {
    ProgressControl progress;
    progress.Show(0);
    progress.Show(-3);
    EXPECT_FALSE(progress.Active());
    progress.Show(5);
    progress.Increase(2);
    progress.Show(7);  // a second start keeps the run and its value
    EXPECT_TRUE(progress.Active());
    EXPECT_EQ(progress.Value(), 2);
    EXPECT_EQ(progress.Maximum(), 7);
    progress.Increase(20);
    EXPECT_EQ(progress.Value(), 7);
    progress.Hide();
    EXPECT_FALSE(progress.Active());
}

// A run starts with its first bar and ends with its last; the second bar
// alone is a run too, and under a running main bar its end keeps the run.
TEST(ProgressControl, TheAdditionalBarAndTheRunsItStartsAndEnds) {
    ProgressControl progress;
    int started = 0, ended = 0;
    QObject::connect(&progress, &ProgressControl::started, [&] { ++started; });
    QObject::connect(&progress, &ProgressControl::ended, [&] { ++ended; });
    progress.ShowAdditional(4);
    progress.IncreaseAdditional(3);
    progress.SetAdditional(9);  // kept within the bar
    EXPECT_TRUE(progress.Active());
    EXPECT_EQ(progress.AdditionalValue(), 4);
    progress.HideAdditional();
    EXPECT_FALSE(progress.Active());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);

    progress.Show(10);
    progress.Set(6);
    progress.ShowAdditional(2);
    progress.HideAdditional();
    EXPECT_TRUE(progress.Active());
    EXPECT_EQ(progress.Value(), 6);
    progress.Set(-1);
    EXPECT_EQ(progress.Value(), 0);
    progress.Hide();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
}

// Cancel and hold count only while a run is active; a new run forgets both.
TEST(ProgressControl, CancelAndHoldOnlyDuringARun) {
    ProgressControl progress;
    QStringList holds;
    QObject::connect(&progress, &ProgressControl::holdChanged, [&](bool held) { holds << (held ? "hold" : "release"); });
    auto* cancel = progress.findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
    ASSERT_NE(cancel, nullptr);
    progress.Hold();
    cancel->click();
    EXPECT_FALSE(progress.CancelPressed());
    EXPECT_FALSE(progress.Held());

    progress.Show(3);
    EXPECT_FALSE(progress.CancelPressed());
    cancel->click();
    EXPECT_TRUE(progress.CancelPressed());
    progress.Hold();
    progress.Hold();
    EXPECT_TRUE(progress.Held());
    progress.Release();
    progress.Hold();
    progress.Hide();  // the end lets go of a hold without a release
    EXPECT_FALSE(progress.Held());
    EXPECT_FALSE(progress.CancelPressed());
    EXPECT_EQ(holds, QStringList({"hold", "release", "hold"}));

    progress.Show(3);
    EXPECT_FALSE(progress.CancelPressed());
    progress.Hide();
}

}  // namespace
