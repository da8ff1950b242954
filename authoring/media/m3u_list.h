#pragma once
// M3U play lists as a source of audio tracks.
#include <functional>
#include <string>
#include <vector>

class TOrvekAudioControl;

// Called for each path of a list that the model refused, with the model's
// result (1 not audio it takes, 4 the disc is full).
using M3URefusedCallback = std::function<void(const std::string &path, int result)>;

// The file paths the text of an M3U list names, one a line, in order. A
// UTF-8 byte-order mark in front is passed over; lines are cut at 1023
// bytes and trimmed of blanks and control characters; empty lines and lines
// starting with '#' (#EXTM3U, #EXTINF ...) are passed over. "file://" URIs
// give their percent-decoded local path; other lines have '\' read as '/'.
// A relative path is taken as written when exists() finds it there (the
// current folder), else from listFolder (ending in '/', or empty).
std::vector<std::string> M3UListPaths(const std::string &text, const std::string &listFolder,
                                      const std::function<bool(const std::string &)> &exists);

// Adds the files the M3U list at listPath names (M3UListPaths), going on
// after a refused one. False when the list cannot be read (nothing added).
bool AddTracksFromM3U(TOrvekAudioControl &control, const std::string &listPath, const M3URefusedCallback &refused);
