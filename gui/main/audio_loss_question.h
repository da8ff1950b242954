#pragma once
// The question asked before the open image is saved as an ISO file, which
// holds data sectors alone: the one the conversion to ISO asks of an image
// with audio tracks, so that their sound is never dropped without a word.
class OrvekISOControl;
class QWidget;

// Asks over owner whether the audio tracks of image (a track table's,
// named) may be left out. True when it has none or the user said Yes.
bool AskToDropAudioTracks(QWidget *owner, OrvekISOControl *image);
