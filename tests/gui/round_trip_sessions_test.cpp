// The round trip a person makes of an Enhanced CD of two sessions, data
// CDs of two and three sessions, a Video CD and a DVD-ROM: read through
// Tools > "Make ISO from CD/DVD-ROM" into each image format, opened again
// and burnt unchanged through "Burn the current image" onto a blank of the
// disc's kind (a CD-R, a DVD-R). A BIN of several sessions is also opened
// alone and beside its sheet, kept with the sessions back to back, under a
// sheet with the remark in its length form, and converted into ISO images
// whose files 7z reads. Each cell of the table ends with a copy whose
// sessions, tracks and bytes equal the original's, with an ISO holding the
// data alone (the read names the tracks it cannot hold), or with a refusal
// that says why before anything is written.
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
const char kNoCdSectors[] = "A DVD holds no raw CD sectors, of which a BIN image is made: nothing was read. To read "
                            "this disc, choose the output format 'Standard ISO image file(.ISO)'. | ERROR";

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
    // A BIN alone does not say where its first track of sound ends.
    Converted("EnhancedBareBin", DiscKind::EnhancedCd, ReadFormat::BareBin, KeptAs::Read, RoundTripEnd::SameSessions),
    // Sheets as disc-dumping programs write them: the remark gives the
    // lead-out's length, then the next session's lead-in and pregap.
    Converted("EnhancedLengthRemarkCue", DiscKind::EnhancedCd, ReadFormat::Cue, KeptAs::LengthRemark,
              RoundTripEnd::Equal),
    Converted("EnhancedBackToBackLengthRemarkCue", DiscKind::EnhancedCd, ReadFormat::Cue,
              KeptAs::BackToBackLengthRemark, RoundTripEnd::Equal),
    // The sessions back to back: the data track's volume gives where it lay.
    Converted("EnhancedBackToBackCue", DiscKind::EnhancedCd, ReadFormat::Cue, KeptAs::BackToBack, RoundTripEnd::Equal),
    Converted("EnhancedBackToBackBin", DiscKind::EnhancedCd, ReadFormat::Bin, KeptAs::BackToBack, RoundTripEnd::Equal),
    Converted("EnhancedBackToBackBareBin", DiscKind::EnhancedCd, ReadFormat::BareBin, KeptAs::BackToBack,
              RoundTripEnd::SameSessions),
    {"EnhancedNrg", DiscKind::EnhancedCd, ReadFormat::Nrg, RoundTripEnd::Equal},
    // The ISO holds the Video CD's volume without its MPEG track: the open
    // says its MPEG file cannot be read.
    {"VideoCdIso", DiscKind::VideoCd, ReadFormat::Iso, RoundTripEnd::DataOnly, "2", "",
     "The image has entries that could not be read"},
    {"VideoCdCue", DiscKind::VideoCd, ReadFormat::Cue, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    {"VideoCdBin", DiscKind::VideoCd, ReadFormat::Bin, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    {"VideoCdNrg", DiscKind::VideoCd, ReadFormat::Nrg, RoundTripEnd::Equal, "", "", kVideoCdQuery},
    // A data disc whose later sessions import the files of those before:
    // every copy holds its sessions, and an ISO made of it the last
    // session's files.
    Converted("TwoSessionDataCue", DiscKind::TwoSessionDataCd, ReadFormat::Cue, KeptAs::Read, RoundTripEnd::Equal),
    Converted("TwoSessionDataBin", DiscKind::TwoSessionDataCd, ReadFormat::Bin, KeptAs::Read, RoundTripEnd::Equal),
    Converted("TwoSessionDataBareBin", DiscKind::TwoSessionDataCd, ReadFormat::BareBin, KeptAs::Read,
              RoundTripEnd::Equal),
    Converted("ThreeSessionDataBin", DiscKind::ThreeSessionDataCd, ReadFormat::Bin, KeptAs::Read, RoundTripEnd::Equal),
    Converted("ThreeSessionDataBareBin", DiscKind::ThreeSessionDataCd, ReadFormat::BareBin, KeptAs::Read,
              RoundTripEnd::Equal),
    // A later session's lead-out is shorter than the first one's.
    Converted("ThreeSessionDataBackToBackLengthRemarkCue", DiscKind::ThreeSessionDataCd, ReadFormat::Cue,
              KeptAs::BackToBackLengthRemark, RoundTripEnd::Equal),
    {"DvdIso", DiscKind::DvdRom, ReadFormat::Iso, RoundTripEnd::Equal},
    // A DVD holds no raw CD sectors, of which a BIN is made: the read says
    // so before it reads anything, and makes no image.
    {"DvdCue", DiscKind::DvdRom, ReadFormat::Cue, RoundTripEnd::Refused, "", kNoCdSectors},
    {"DvdBin", DiscKind::DvdRom, ReadFormat::Bin, RoundTripEnd::Refused, "", kNoCdSectors},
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
