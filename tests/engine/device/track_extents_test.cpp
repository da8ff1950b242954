// The runs a disc copy reads in one piece: up to a track's end, the gap
// between sessions apart, and what no track describes read as before.
#include <gtest/gtest.h>

#include "engine/device/track_extents.h"

namespace {

using Kind = TrackExtents::Kind;

TEST(TrackExtents, RunsStopAtTrackEndsAndKnowTheGapBetweenSessions) {
  TrackExtents extents;
  // Session 1: a data track of 1003 blocks, then an audio track after a
  // hole the drive did not describe; session 2 after the lead-out/lead-in.
  extents.Add(0, 1003, 1);
  extents.Add(1100, 1300, 1);
  extents.Add(12700, 13000, 2);
  struct Case {
    uint32_t lba, count;
    Kind kind;
    uint32_t run;
  } cases[] = {
      {0, 32, Kind::Track, 32},         {992, 32, Kind::Track, 11},          {1002, 1, Kind::Track, 1},
      {1003, 32, Kind::Unknown, 32},    {1090, 32, Kind::Unknown, 10},       {1290, 32, Kind::Track, 10},
      {1300, 32, Kind::SessionGap, 32}, {12690, 32, Kind::SessionGap, 10},   {12990, 32, Kind::Track, 10},
      {13000, 32, Kind::Unknown, 32},   {UINT32_MAX, 32, Kind::Unknown, 32},
  };
  for (const Case &c : cases) {
    const TrackExtents::Run run = extents.RunFrom(c.lba, c.count);
    EXPECT_EQ(run.kind, c.kind) << c.lba;
    EXPECT_EQ(run.count, c.run) << c.lba;
  }
  EXPECT_TRUE(extents.InsideTrack(1002));
  EXPECT_FALSE(extents.InsideTrack(1003));
  EXPECT_FALSE(extents.InsideTrack(5000));
}

TEST(TrackExtents, NothingDescribedReadsEverythingAsBefore) {
  TrackExtents extents;
  EXPECT_TRUE(extents.InsideTrack(77));
  const TrackExtents::Run run = extents.RunFrom(77, 32);
  EXPECT_EQ(run.kind, Kind::Unknown);
  EXPECT_EQ(run.count, 32u);
}

TEST(TrackExtents, HostileAnswersStayWithinTheAddressSpace) {
  TrackExtents extents;
  extents.Add(500, 400, 1); // ends before it starts: left out
  extents.Add(UINT32_MAX - 10, uint64_t(UINT32_MAX) + 1000, 1);
  extents.Add(100, 300, 2);
  extents.Add(200, 250, 1); // overlaps: the furthest end counts
  EXPECT_EQ(extents.RunFrom(210, 500).count, 90u);
  EXPECT_EQ(extents.RunFrom(UINT32_MAX - 5, 32).kind, Kind::Track);
  EXPECT_EQ(extents.RunFrom(UINT32_MAX - 5, 32).count, 5u);
  // A session number that goes down is no gap between sessions.
  EXPECT_EQ(extents.RunFrom(400, 32).kind, Kind::Unknown);
}

} // namespace
