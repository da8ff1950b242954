/*
 * Builds the raw-sector burn inputs from volumes that xorriso makes. A one-file-pair volume is
 * encoded from address 0 into a single Mode 1 track and written as a CUE/BIN pair, and its BIN is
 * copied bare. A second volume is made for a later session and encoded at that session's start,
 * behind two audio tracks that form session 1.
 */
#include "support/raw_burn_inputs.h"

#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace testsupport {

void MakeRawBurnInputs(const std::string &folder) {
  RequirePeer("xorriso");
  const std::string text = folder + "/a.txt", data = folder + "/data.bin";
  WriteWholeFile(text, "alpha");
  // 600,000 bytes span about 293 sectors of 2048, so the volume holds a file that crosses many
  // sectors.
  WriteWholeFile(data, PatternBytes(600000, 5));
  RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(folder + "/disc.iso") + " " + ShellQuote(text) + " " +
          ShellQuote(data) + " 2>/dev/null");
  const std::string iso = ReadWholeFile(folder + "/disc.iso");
  WriteCueImage(MakeDisc({{1, false, 0, EncodeDataTrack(iso, 0)}}), folder, "disc");
  WriteWholeFile(folder + "/bare.bin", ReadWholeFile(folder + "/disc.bin"));
  // 525 is the 225 + 300 sectors of the two audio tracks that make up session 1.
  const uint32_t second = NextSessionStart(525);
  // -C 0,second has xorriso lay out the volume for a session that starts at second, so its
  // addresses match where EncodeDataTrack places it below.
  RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(second) + " -o " +
          ShellQuote(folder + "/second.iso") + " " + ShellQuote(data) + " 2>/dev/null");
  const std::string volume = ReadWholeFile(folder + "/second.iso");
  WriteCueImageWithLeadOuts(MakeDisc({{1, true, 0, AudioTrack(225, 31)},
                                      {1, true, 0, AudioTrack(300, 32)},
                                      {2, false, second, EncodeDataTrack(volume, second)}}),
                            folder, "sessions");
}

} // namespace testsupport
