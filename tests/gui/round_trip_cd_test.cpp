// The round trip a person makes of a one-session CD: read through Tools >
// "Make ISO from CD/DVD-ROM" into each image format, opened again and burnt
// unchanged through "Burn the current image" onto a blank CD-R. Each cell
// of the table ends with a copy whose sessions, tracks and bytes equal the
// original's, with an ISO holding the data alone (the read names the
// tracks it cannot hold), or with a refusal that says why before anything
// is written.
// thread lane: the disc is read and the copy burnt on worker threads.
#include <gtest/gtest.h>

#include "gui/support/round_trip.h"

namespace {

using testsupport::DiscKind;
using testsupport::ReadFormat;
using testsupport::RoundTripCell;
using testsupport::RoundTripEnd;

const RoundTripCell kCells[] = {
    {"Mode1Iso", DiscKind::Mode1Cd, ReadFormat::Iso, RoundTripEnd::Equal},
    {"Mode1Cue", DiscKind::Mode1Cd, ReadFormat::Cue, RoundTripEnd::Equal},
    {"Mode1Bin", DiscKind::Mode1Cd, ReadFormat::Bin, RoundTripEnd::Equal},
    {"Mode1Nrg", DiscKind::Mode1Cd, ReadFormat::Nrg, RoundTripEnd::Equal},
    // An ISO image keeps no sector mode: the copy's track is Mode 1.
    {"Mode2XaIso", DiscKind::Mode2XaCd, ReadFormat::Iso, RoundTripEnd::DataOnly},
    {"Mode2XaCue", DiscKind::Mode2XaCd, ReadFormat::Cue, RoundTripEnd::Equal},
    {"Mode2XaBin", DiscKind::Mode2XaCd, ReadFormat::Bin, RoundTripEnd::Equal},
    {"Mode2XaNrg", DiscKind::Mode2XaCd, ReadFormat::Nrg, RoundTripEnd::Equal},
    {"DataAndAudioIso", DiscKind::DataAndAudioCd, ReadFormat::Iso, RoundTripEnd::DataOnly, "2-3"},
    {"DataAndAudioCue", DiscKind::DataAndAudioCd, ReadFormat::Cue, RoundTripEnd::Equal},
    {"DataAndAudioBin", DiscKind::DataAndAudioCd, ReadFormat::Bin, RoundTripEnd::Equal},
    {"DataAndAudioNrg", DiscKind::DataAndAudioCd, ReadFormat::Nrg, RoundTripEnd::Equal},
    {"AudioIso", DiscKind::AudioCd, ReadFormat::Iso, RoundTripEnd::Refused, "", "It's Audio CD | ERROR"},
    {"AudioCue", DiscKind::AudioCd, ReadFormat::Cue, RoundTripEnd::Equal},
    // A BIN holds no sessions and no track modes of its own: one of sound
    // alone is no data image, and opens through its sheet (AudioCue).
    {"AudioBin", DiscKind::AudioCd, ReadFormat::Bin, RoundTripEnd::Refused, "",
     "Can't find the file or file isn't CD image file!"},
    {"AudioNrg", DiscKind::AudioCd, ReadFormat::Nrg, RoundTripEnd::Equal},
};

class CdRoundTrip : public ::testing::TestWithParam<RoundTripCell> {};

TEST_P(CdRoundTrip, CopyEqualsTheOriginalOrTheRoadSaysWhy) {
  if (GetParam().pending)
    GTEST_SKIP() << GetParam().pending;
  testsupport::CheckRoundTrip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cells, CdRoundTrip, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<RoundTripCell> &info) { return info.param.name; });

} // namespace
