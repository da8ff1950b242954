/*
 * Builds the warnings shown before an operation would lose an image's audio tracks and asks the
 * user to go on or stop. Each question fills a message text, through vcl::FillIn, with the shown
 * image path followed by comma-separated track lists. AskToDropAudioTracks first measures what the
 * laid-out save would drop, under a wait cursor. It reports an engine error and refuses, and asks
 * only when audio tracks were found. AskToBurnWithoutAudio asks straight away with tracks the
 * caller has already gathered.
 */
#include "gui/dialogs/audio_loss_questions.h"

#include <QStringList>

#include "engine/device/image_loss.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// Example: {2, 3, 5} becomes "2, 3, 5"; an empty list becomes an empty string.
QString TrackNumbers(const std::vector<int> &tracks) {
  QStringList numbers;
  for (const int track : tracks)
    numbers << QString::number(track);
  return numbers.join(", ");
}

QString ShownPathOf(const OrvekISOControl *image) {
  // A null path buffer is treated as an empty path before it is shortened for display.
  return ShownImagePath(QString::fromUtf8(image->ImagePath.GetData() ? image->ImagePath.GetData() : ""));
}

bool AskYesNo(QWidget *owner, const QString &question) {
  // True only for Yes; any other answer counts as No.
  return vcl::MessageBox(owner, question, vcl::MessageText(23, "Query"), vcl::Buttons::YesNo) == vcl::IDYES;
}

// A save lays the image out anew from its files: the audio tracks are no
// files, so nothing of them is cut into the ISO, they are simply not in it.
QString AudioLeftOutOfIsoQuestion(const QString &source, const std::vector<int> &tracks) {
  // The placeholders are filled in order: the path first, then the track list.
  return vcl::FillIn(vcl::MessageText(360, "'%s' holds audio tracks (%s). The saved ISO image is made of the image's "
                                           "files and holds data sectors alone, so it would hold none of their "
                                           "sound. To keep them, save each of them as a WAV file first with the "
                                           "Extract Audio button of the session list, which is shown when a CUE "
                                           "sheet, a CCD, MDS or NRG image or a disc is opened, not a BIN on its "
                                           "own. Save anyway?"),
                     {source, TrackNumbers(tracks)});
}

} // namespace

// Audio sectors in a Mode 1 track become data sectors, and the sound is lost.
QString AudioIntoBinQuestion(const QString &source, const std::vector<int> &tracks) {
  return vcl::FillIn(vcl::MessageText(214, "'%s' holds audio tracks (%s). The BIN image is one Mode 1 data track, so "
                                           "their sound would be turned into data sectors and lost. Convert anyway?"),
                     {source, TrackNumbers(tracks)});
}

// A conversion into an ISO copies 2048 bytes of each audio sector behind
// the data track as data; a BIN's music before it is left out, as the ISO
// starts at the volume. The session list, shown at the open of every image
// kind but a BIN, saves a track whole as a WAV file.
QString AudioIntoIsoQuestion(const QString &source, const SectorsBeyondData &lost) {
  // Three cases: nothing left out gives message 266 with the cut tracks; nothing cut gives 361
  // with the left-out tracks; both give 362 with the left-out tracks first, then the cut ones.
  const std::vector<int> cut = lost.CutTracks();
  if (lost.LeftOutTracks.empty())
    return vcl::FillIn(vcl::MessageText(266, "'%s' holds audio tracks (%s). An ISO image holds data sectors alone, so "
                                             "each of their sectors would be cut to 2048 bytes of data and their "
                                             "sound lost. To keep them, save each of them as a WAV file first with "
                                             "the Extract Audio button of the session list, which is shown when a "
                                             "CUE sheet, a CCD, MDS or NRG image or a disc is opened, not a BIN on "
                                             "its own. Convert anyway?"),
                       {source, TrackNumbers(cut)});
  if (cut.empty())
    return vcl::FillIn(vcl::MessageText(361, "'%s' holds audio tracks (%s) before its data track. An ISO image holds "
                                             "the data track alone, so they would be left out and their sound lost. "
                                             "To keep them, save each of them as a WAV file first with the Extract "
                                             "Audio button of the session list, which is shown when a CUE sheet, a "
                                             "CCD, MDS or NRG image or a disc is opened, not a BIN on its own. "
                                             "Convert anyway?"),
                       {source, TrackNumbers(lost.LeftOutTracks)});
  return vcl::FillIn(vcl::MessageText(362, "'%s' holds audio tracks before its data track (%s) and behind it (%s). "
                                           "An ISO image starts at the data track and holds data sectors alone, so "
                                           "the tracks before it would be left out, each sector of those behind it "
                                           "would be cut to 2048 bytes of data, and the sound of all of them lost. "
                                           "To keep them, save each of them as a WAV file first with the Extract "
                                           "Audio button of the session list, which is shown when a CUE sheet, a "
                                           "CCD, MDS or NRG image or a disc is opened, not a BIN on its own. Convert "
                                           "anyway?"),
                     {source, TrackNumbers(lost.LeftOutTracks), TrackNumbers(cut)});
}

// With no image there is nothing to lose, so the save may go on.
bool AskToDropAudioTracks(QWidget *owner, const OrvekISOControl *image) {
  if (image == nullptr)
    return true;
  SectorsBeyondData lost;
  {
    // The wait cursor covers only the measuring and is restored before any message box opens.
    vcl::WaitCursor wait;
    lost = WhatRoadDrops(*image, ImageRoad::LaidOut);
  }
  // After a failed measurement the error is shown and the save is refused, not asked about.
  if (lost.Error) {
    vcl::MessageBox(owner, EngineFailureText(uint32_t(lost.Error), lost.Failure), vcl::MessageText(2, "ERROR"));
    return false;
  }
  // With no audio tracks the save goes on without asking.
  return lost.AudioTracks.empty() || AskYesNo(owner, AudioLeftOutOfIsoQuestion(ShownPathOf(image), lost.AudioTracks));
}

bool AskToBurnWithoutAudio(QWidget *owner, const OrvekISOControl *image, const std::vector<int> &tracks) {
  // The caller supplies the track list, so no measuring is done here.
  return AskYesNo(owner, vcl::FillIn(vcl::MessageText(290, "'%s' holds audio tracks (%s). The edited image is burnt "
                                                           "as one data track made from its files, so the disc "
                                                           "would hold none of their sound. Burn anyway?"),
                                     {ShownPathOf(image), TrackNumbers(tracks)}));
}
