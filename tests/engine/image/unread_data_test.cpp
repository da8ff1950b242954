// An unreadable sector of an opened image is named by what holds it: the
// file or folder whose data or directory lies there, the track when it lies
// in an audio track, and the image file itself when it lies before any file
// (the system area, the descriptors, the root's directory), never the root
// folder's bare "\".
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/open_image.h"
#include "engine/image/unread_data.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::TinyIso;

// A volume of 24 sectors: the descriptors at 16 and 17, the root directory
// at 18, the folder DOCS at 19, A.DAT in 20-21 and DOCS/B.DAT in 22.
std::string TinyVolume() {
  TinyIso iso(24);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {TinyIso::Record("DOCS", 19, 2048, true), TinyIso::Record("A.DAT;1", 20, 4096, false)});
  iso.Directory(19, 18, {TinyIso::Record("B.DAT;1", 22, 2048, false)});
  return std::string(iso.bytes.begin(), iso.bytes.end());
}

// Where 30 sectors of sound begin behind the data track.
constexpr uint32_t kAudioStart = 24;

std::string Text(const std::string &what, uint32_t sector) {
  return "'" + what + "' could not be read whole: sector " + std::to_string(sector) + " of the image could not be read";
}

TEST(UnreadImageSector, NamesTheEntryTheTrackOrTheImageFileThatHoldsIt) {
  testsupport::ScratchDir dir;
  const std::string volume = TinyVolume();
  const std::string iso = dir / "tiny.iso";
  testsupport::WriteWholeFile(iso, volume);
  testsupport::DiscTrack data, audio;
  data.raw = testsupport::EncodeDataTrack(volume, 0);
  audio.audio = true;
  audio.raw = testsupport::AudioTrack(30, 5);
  const std::string cue = testsupport::WriteCueImage(testsupport::MakeDisc({data, audio}), dir.path(), "mixed");
  const std::string bin = dir / "mixed.bin";
  const struct Case {
    const char *where;
    const std::string &image;
    uint32_t sector;
    std::string named;
  } cases[] = {
      {"system area of a CUE image", cue, 0, bin},
      {"primary descriptor", cue, 16, bin},
      {"terminator", cue, 17, bin},
      {"root directory", cue, 18, bin},
      {"folder's directory", cue, 19, "\\DOCS"},
      {"file", cue, 21, "\\A.DAT"},
      {"file in a folder", cue, 22, "\\DOCS\\B.DAT"},
      {"first sector of the audio track", cue, kAudioStart, "Track 2"},
      {"inside the audio track", cue, kAudioStart + 20, "Track 2"},
      {"system area of an ISO image", iso, 3, iso},
      {"root directory of an ISO image", iso, 18, iso},
      {"file of an ISO image", iso, 20, "\\A.DAT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, c.image.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(UnreadImageSectorText(image, c.sector), Text(c.named, c.sector));
  }
}

// A read of the root's own data that fails names the image too, with the
// range when every sector reads alone now.
TEST(UnreadImageSector, TheRootsDataIsNamedByTheImageFile) {
  testsupport::ScratchDir dir;
  const std::string iso = dir / "tiny.iso";
  testsupport::WriteWholeFile(iso, TinyVolume());
  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  EXPECT_EQ(NoteUnreadData(image, image.Root, 16, 3), ISO_ERR_READ);
  EXPECT_EQ(image.LastErrorText, "'" + iso + "' could not be read whole: sectors 16-18 of the image could not be read");
}

} // namespace
