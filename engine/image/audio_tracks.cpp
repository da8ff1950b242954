/*
 * Collects the track numbers of a track table's audio tracks, either all of them or only the
 * leading run.
 */
#include "engine/image/audio_tracks.h"

#include "engine/image/cue_file.h"

std::vector<int> AudioTrackNumbers(const OrvekCUEFile &table) {
  std::vector<int> numbers;
  for (int i = 0; i < table.Tracks.GetCount(); ++i)
    if (table.Tracks[i].Mode == CUE_MODE_AUDIO)
      numbers.push_back(table.Tracks[i].TrackNumber);
  return numbers;
}

std::vector<int> AudioTrackNumbersBeforeData(const OrvekCUEFile &table) {
  std::vector<int> numbers;
  // Stops at the first non-audio track, so later audio tracks are left out and a table that opens
  // with data yields none.
  for (int i = 0; i < table.Tracks.GetCount() && table.Tracks[i].Mode == CUE_MODE_AUDIO; ++i)
    numbers.push_back(table.Tracks[i].TrackNumber);
  return numbers;
}
