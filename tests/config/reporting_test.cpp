/*
 * Tests TSharedProgress, which turns steps into a 0 to 100 position and reports whether its
 * TCancelToken has been cancelled, including a cancel set from another thread and a position that
 * cycles when there is no total.
 */
#include "config/reporting.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vornik;

TEST(SharedProgress, TellsThePositionAndStopsOnceTheTokenIsCancelled) {
    TCancelToken token;
    TSharedProgress progress(token);
    progress.Begin();
    EXPECT_FALSE(progress.Step(200, 50));
    // Step(200, 50) gives 100 * 50 / 200 = 25 and returns false while not cancelled.
    EXPECT_EQ(progress.Position(), 25);
    EXPECT_FALSE(progress.Stopped());
    // Set from another thread, as Escape sets it while a worker calculates.
    std::thread([&token] { token.Cancel(); }).join();
    // After the cancel Step returns true but still moves the position: 60 of 200 is 30.
    EXPECT_TRUE(progress.Step(200, 60));
    EXPECT_TRUE(progress.Stopped());
    EXPECT_EQ(progress.Position(), 30);
    token.Reset();
    // Reset clears the cancel, so stepping reports not stopped again.
    EXPECT_FALSE(progress.StepNoTotal());
}

TEST(SharedProgress, PositionWithoutATotalCyclesAsTheStatusBarShowsIt) {
    TCancelToken token;
    TSharedProgress progress(token);
    progress.Begin();
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        progress.StepNoTotal();
        seen.push_back(progress.Position());
    }
    // Without a total each step adds 20 and after 100 wraps back to 20.
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 60, 80, 100, 20, 40}));
    progress.Step(0, 5);  // no total: no position
    // A zero total gives position 0 rather than a division by zero.
    EXPECT_EQ(progress.Position(), 0);
    progress.Step(10, 20);  // past the end: full
    // 20 of 10 stays at 100.
    EXPECT_EQ(progress.Position(), 100);
}
