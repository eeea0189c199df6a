// The progress band: what starting, stepping and hiding do during a run.
#include "guikit/ProgressControl.h"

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

}  // namespace
