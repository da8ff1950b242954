#pragma once
// M3U play lists as a source of audio tracks.
#include <functional>
#include <string>

class TOrvekAudioControl;

// Called for each path of a list that the model refused, with the model's
// result (1 not audio it takes, 4 the disc is full).
using M3URefusedCallback = std::function<void(const std::string &path, int result)>;

// Adds the files an M3U list names, one a line, in order, going on after a
// refused one. Lines are cut at 1023 bytes and trimmed of blanks and
// control characters; empty lines and lines starting with '#' are passed
// over; a relative path is taken from the list's folder. False when the
// list cannot be read (nothing is added).
bool AddTracksFromM3U(TOrvekAudioControl &control, const std::string &listPath, const M3URefusedCallback &refused);
