#pragma once
// Where a BIN/CUE save of an audio CD or a Video CD goes, settled before
// anything is written.
#include <QString>
#include <functional>
#include <string>

class QWidget;

// The track (from 0) read from the file at a path, -1 for none; the opened
// image's own BIN counts only with imageFile set (see the models'
// TrackReadingFrom).
using TrackReadingFromPath = std::function<int(const std::string &path, bool imageFile)>;

// The sheet's path for the name the save dialog gave (chosen): ".cue" is
// added to a name without it, so that a name typed with another extension
// never has the sheet written over that file. Refused with a message
// naming the file and its track when the sheet or its BIN is a file a
// track is read from; otherwise the files it would replace are named in one
// question (the dialog asked already about the name it gave, when nothing
// else is replaced). False when the save must not go on.
bool SettleSheetSaveTarget(QWidget *owner, const QString &chosen, const TrackReadingFromPath &trackReadingFrom,
                           QString &sheet);
