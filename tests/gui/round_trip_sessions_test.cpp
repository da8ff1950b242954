// The round trip a person makes of an Enhanced CD of two sessions, a Video
// CD and a DVD-ROM: read through Tools > "Make ISO from CD/DVD-ROM" into
// each image format, opened again and burnt unchanged through "Burn the
// current image" onto a blank of the disc's kind (a CD-R, a DVD-R). Each
// cell of the table ends with a copy whose sessions, tracks and bytes equal
// the original's, with an ISO holding the data alone (the read names the
// tracks it cannot hold), or with a refusal that says why before anything
// is written.
// thread lane: the disc is read and the copy burnt on worker threads.
#include <gtest/gtest.h>

#include "gui/support/round_trip.h"
#include "support/peer_tools.h"

namespace {

using testsupport::DiscKind;
using testsupport::KeptAs;
using testsupport::ReadFormat;
using testsupport::RoundTripCell;
using testsupport::RoundTripEnd;

const char kVideoCdQuery[] = "OrvekISO has detected";

// A cell whose image, its BIN kept as `kept`, is also converted into ISO
// images before the open.
RoundTripCell Converted(const char *name, DiscKind kind, ReadFormat format, KeptAs kept, RoundTripEnd end,
                        const char *pending = nullptr) {
  RoundTripCell cell{name, kind, format, end};
  cell.kept = kept;
  cell.toIso = true;
  cell.pending = pending;
  return cell;
}

const RoundTripCell kCells[] = {
    {"EnhancedIso", DiscKind::EnhancedCd, ReadFormat::Iso, RoundTripEnd::DataOnly, "1-2"},
    {"EnhancedCue", DiscKind::EnhancedCd, ReadFormat::Cue, RoundTripEnd::Equal},
    Converted("EnhancedBin", DiscKind::EnhancedCd, ReadFormat::Bin, KeptAs::Read, RoundTripEnd::Equal),
    {"EnhancedNrg", DiscKind::EnhancedCd, ReadFormat::Nrg, RoundTripEnd::Equal},
    // The ISO holds the Video CD's volume without its MPEG track: the open
    // says its MPEG file cannot be read.
    {"VideoCdIso", DiscKind::VideoCd, ReadFormat::Iso, RoundTripEnd::DataOnly, "2", "",
     "The image has entries that could not be read"},
    {"VideoCdCue", DiscKind::VideoCd, ReadFormat::Cue, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    {"VideoCdBin", DiscKind::VideoCd, ReadFormat::Bin, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    {"VideoCdNrg", DiscKind::VideoCd, ReadFormat::Nrg, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    {"DvdIso", DiscKind::DvdRom, ReadFormat::Iso, RoundTripEnd::Equal},
    // A DVD holds no raw CD sectors, of which a BIN is made: the read makes
    // no image.
    {"DvdCue", DiscKind::DvdRom, ReadFormat::Cue, RoundTripEnd::Refused, "", "Failed to Read CD Sector"},
    {"DvdBin", DiscKind::DvdRom, ReadFormat::Bin, RoundTripEnd::Refused, "", "Failed to Read CD Sector"},
    {"DvdNrg", DiscKind::DvdRom, ReadFormat::Nrg, RoundTripEnd::Equal},
};

class SessionsRoundTrip : public ::testing::TestWithParam<RoundTripCell> {};

TEST_P(SessionsRoundTrip, CopyEqualsTheOriginalOrTheRoadSaysWhy) {
  if (GetParam().pending)
    GTEST_SKIP() << GetParam().pending;
  // The Video CD is made by vcdimager from an MPEG stream ffmpeg makes.
  if (GetParam().kind == DiscKind::VideoCd)
    for (const char *peer : {"vcdimager", "vcd-info", "ffmpeg"})
      testsupport::RequirePeer(peer);
  // 7z reads the files of the ISO images made of the copy.
  if (GetParam().toIso)
    testsupport::RequirePeer("7z");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::CheckRoundTrip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cells, SessionsRoundTrip, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<RoundTripCell> &info) { return info.param.name; });

} // namespace
