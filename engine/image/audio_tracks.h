#pragma once
// The audio tracks of a track table: what an image or disc of 2048-byte
// sectors cannot hold, named to the user before a save, conversion or burn
// would leave their sound behind.
#include <vector>

class OrvekCUEFile;

// The track numbers of table's audio tracks, in table order; empty when it
// has none.
std::vector<int> AudioTrackNumbers(const OrvekCUEFile &table);
// The track numbers of table's audio tracks before its first data track
// (the music of a CD whose data track follows it), in table order.
std::vector<int> AudioTrackNumbersBeforeData(const OrvekCUEFile &table);
