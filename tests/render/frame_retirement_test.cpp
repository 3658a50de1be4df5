// Releases deferred by frame slot, with the window's real number of frames in flight.

#include "render/frame_retirement.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_engine;

TEST(FrameRetirement, ReleasesOnlyWhenTheSameSlotComesRound)
{
    FrameRetirement retirement;
    retirement.reset(4);
    std::string log;
    retirement.retire(3, [&] { log += "a"; });
    retirement.retire(7, [&] { log += "b"; }); // slot 7 is slot 3 of four
    retirement.retire(0, [&] { log += "c"; });

    // With a fixed three slots, slot 0 would have freed what slot 3 still reads.
    retirement.releaseSlot(0);
    EXPECT_EQ(log, "c");
    retirement.releaseSlot(1);
    retirement.releaseSlot(2);
    EXPECT_EQ(log, "c");
    EXPECT_EQ(retirement.pendingCount(3), 2u);
    retirement.releaseSlot(3);
    EXPECT_EQ(log, "cab");
    EXPECT_EQ(retirement.pendingCount(3), 0u);
}

TEST(FrameRetirement, ReleaseRetiredDuringReleaseWaitsAFullCycle)
{
    FrameRetirement retirement;
    retirement.reset(2);
    int released = 0;
    retirement.retire(1, [&] { retirement.retire(1, [&] { ++released; }); });
    retirement.releaseSlot(1);
    EXPECT_EQ(released, 0);
    retirement.releaseSlot(1);
    EXPECT_EQ(released, 1);
}

TEST(FrameRetirement, ResetRunsEverythingAndNoSlotsMeansAtOnce)
{
    FrameRetirement retirement;
    retirement.reset(3);
    int released = 0;
    retirement.retire(0, [&] { ++released; });
    retirement.retire(2, [&] { ++released; });
    retirement.reset(0);
    EXPECT_EQ(released, 2);
    retirement.retire(5, [&] { ++released; });
    EXPECT_EQ(released, 3);
    retirement.releaseSlot(5); // nothing pending, no slots: nothing happens
    EXPECT_EQ(released, 3);
}
