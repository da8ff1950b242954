#include "gui/main/sheet_save_target.h"

#include <QStringList>
#include <utility>

#include "authoring/media/audio_control.h"
#include "gui/main/replace_question.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

bool SettleSheetSaveTarget(QWidget *owner, const QString &chosen, const TrackReadingFromPath &trackReadingFrom,
                           QString &sheet) {
  sheet = chosen.endsWith(".cue", Qt::CaseInsensitive) ? chosen : chosen + ".cue";
  const std::string cue = sheet.toStdString();
  const std::string bin = BinPathForCue(cue);
  // A track's own file in place of the sheet or the BIN would lose that
  // track; only the opened image's BIN may be replaced by the new one.
  for (const auto &[path, imageFile] : {std::pair{cue, true}, std::pair{bin, false}})
    if (const int track = trackReadingFrom(path, imageFile); track >= 0) {
      vcl::MessageBox(owner,
                      vcl::MessageText(223, "'%s' is the source file of track %d of this image: saving would destroy "
                                            "it. Please choose another name.")
                          .replace("%d", QString::number(track + 1))
                          .replace("%s", QString::fromStdString(path)),
                      vcl::MessageText(2, "ERROR"));
      return false;
    }
  QStringList replaced;
  if (NameTaken(bin))
    replaced << QString::fromStdString(bin);
  if (NameTaken(cue) && (sheet != chosen || !replaced.isEmpty()))
    replaced << sheet;
  return replaced.isEmpty() || AskToReplaceFiles(owner, replaced);
}
