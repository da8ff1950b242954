#pragma once
// The questions asked before a road leaves a CD's audio tracks behind: an
// ISO file or a BIN of one data track holds data sectors alone, and an
// edited image is burnt as one data track made from its files. Each names
// the image and its audio tracks, so that no sound is dropped without a word.
#include <QString>
#include <vector>

class OrvekISOControl;
class QWidget;

struct SectorsBeyondData;

// "'source' holds audio tracks (2, 3) ... Convert anyway?" for a
// conversion into an ISO, which cuts each audio sector behind the data
// track to 2048 bytes of data and leaves a BIN's music before it out (lost
// tells which tracks are which), and into one Mode 1 track of a BIN.
QString AudioIntoIsoQuestion(const QString &source, const SectorsBeyondData &lost);
QString AudioIntoBinQuestion(const QString &source, const std::vector<int> &tracks);

// Asks over owner whether the open image may be saved as an ISO file
// without its audio tracks, which its reader holds whatever kind of image
// it was opened from: the save lays the ISO out from the image's files, so
// the tracks are left out whole, and the question says so. True when it
// has none or the user said Yes; false for No, and when the image could
// not be read to tell (the error is shown).
bool AskToDropAudioTracks(QWidget *owner, const OrvekISOControl *image);

// Asks over owner whether the edited open image may be burnt without its
// audio tracks (numbered tracks). True for Yes.
bool AskToBurnWithoutAudio(QWidget *owner, const OrvekISOControl *image, const std::vector<int> &tracks);
