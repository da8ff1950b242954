// Where a track of a track-table image lies: the next track of its session
// ends it, else its session's lead-out (CCD, MDS and NRG tables give it, a
// CUE sheet in a remark), or for a CUE sheet that gives none, the next
// row's start or the data file's end. Tables that make no sense give empty spans, never negative
// ones or ones past the 32-bit sector numbers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/containers/track_span.h"
#include "engine/image/cue_file.h"
#include "engine/image/reader_factory.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace {

using testsupport::DiscModel;
using testsupport::DiscTrack;

// Start and end of every track of the image at path, as its reader opened it.
std::vector<std::pair<uint32_t, uint32_t>> SpansOf(const std::string &path) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
  auto *table = dynamic_cast<OrvekCUEFile *>(reader.get());
  EXPECT_NE(table, nullptr);
  if (table == nullptr)
    return {};
  EXPECT_TRUE(table->Open(path.c_str(), "rb")) << table->ErrorText;
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (int i = 0; i < table->Tracks.GetCount(); ++i) {
    const TrackSpan span = TrackSpanOf(*table, i, table->File, table->SectorCount);
    spans.emplace_back(span.start, span.end);
  }
  return spans;
}

TEST(TrackSpan, ASessionsLastTrackEndsAtItsLeadOut) {
  testsupport::ScratchDir dir;
  // An Enhanced CD: two audio tracks, then a data session.
  const uint32_t second = testsupport::NextSessionStart(57);
  const DiscModel disc = testsupport::MakeDisc(
      {DiscTrack{1, true, 0, testsupport::AudioTrack(40, 1)}, DiscTrack{1, true, 0, testsupport::AudioTrack(17, 2)},
       DiscTrack{2, false, 0, testsupport::EncodeDataTrack(std::string(30 * 2048, 'd'), second)}});
  ASSERT_EQ(disc.tracks[2].start, second);
  const std::vector<std::pair<uint32_t, uint32_t>> onTheDisc = {{0, 40}, {40, 57}, {second, second + 30}};
  const struct {
    const char *name;
    std::string (*write)(const DiscModel &, const std::string &, const std::string &);
    std::vector<std::pair<uint32_t, uint32_t>> spans;
  } cases[] = {
      {"ccd", testsupport::WriteCcdImage, onTheDisc},
      {"mds", testsupport::WriteMdsImage, onTheDisc},
      {"nrg", testsupport::WriteNrgImage, onTheDisc},
      // The sheet's data file holds the disc as it lies, gap included, and
      // the sheet says where the next row starts, nothing of a lead-out.
      {"cue", testsupport::WriteCueImage, {{0, 40}, {40, second}, {second, second + 30}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpansOf(c.write(disc, dir.path(), std::string("enhanced-") + c.name)), c.spans);
  }
  // The same sheet with a remark of where session 1's lead-out begins, as
  // the disc read writes it: its last track ends there too.
  const std::string path = testsupport::WriteCueImageWithLeadOuts(disc, dir.path(), "enhanced-remark");
  ASSERT_NE(testsupport::ReadWholeFile(path).find("REM LEAD-OUT 00:00:57\r\nREM SESSION 02"), std::string::npos);
  EXPECT_EQ(SpansOf(path), onTheDisc);
}

TEST(TrackSpan, TablesThatMakeNoSenseGiveEmptyOrBoundedSpans) {
  OrvekCUEFile table;
  _CUE_TRACK_INFO track{};
  track.Session = 1;
  for (uint32_t start : {100u, 50u, 4000000000u}) {
    SetTrackStart(track, start);
    table.Tracks.Add(track);
  }
  const struct {
    int row;
    uint64_t stored;
    uint32_t start, end;
  } cases[] = {
      {0, 0, 100, 100},                                // the next row starts before it
      {1, 0, 50, 4000000000u},                         // up to the next row
      {2, 10, 4000000000u, 4000000000u},               // the data file ends before it
      {2, uint64_t(1) << 40, 4000000000u, UINT32_MAX}, // held to 32-bit sector numbers
      {3, 10, 0, 0},                                   // no such row
      {-1, 10, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.row);
    const TrackSpan span = TrackSpanOf(table, c.row, nullptr, c.stored);
    EXPECT_EQ(span.start, c.start);
    EXPECT_EQ(span.end, c.end);
  }
}

} // namespace
