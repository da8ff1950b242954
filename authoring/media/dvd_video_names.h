#pragma once
// The names of a DVD-Video file set and finding them in an image's tree.
#include <string>

class OrvekISONodeFile;
class OrvekISONodeTree;

inline constexpr const char *kAudioTsFolder = "AUDIO_TS";
inline constexpr const char *kVideoTsFolder = "VIDEO_TS";
// Title sets are numbered with two digits, the VOBs of one set with one
// (0 the menu VOB, 1 and up the title VOBs).
inline constexpr int kMaxTitleSets = 99;
inline constexpr int kMaxVobParts = 9;

// "VTS_nn_k.EXT".
std::string TitleSetFileName(int set, const char *extension, int part);
// The folder or file child of folder named name (any case), or null.
OrvekISONodeTree *FindDvdFolder(OrvekISONodeTree *folder, const char *name);
OrvekISONodeFile *FindDvdFile(OrvekISONodeTree *folder, const std::string &name);
