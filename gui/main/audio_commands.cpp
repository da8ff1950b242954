// The audio CD mode's commands: a new or opened audio CD image installed as
// the window's model, adding files and M3U lists, deleting and moving
// tracks, extracting them, saving the image and burning it.
#include <QCheckBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "authoring/media/audio_control.h"
#include "authoring/media/m3u_list.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/burn/audio_burn_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/sheet_save_target.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// The refusal texts: the open dialog's, and that of list lines and drops.
QString DialogRefusal(const QString &path) {
  return QString("Can't recognise '%1' file.or The samples rate of the music file isn't 44.1KH").arg(path);
}
QString ListRefusal(const QString &path) {
  return QString("Can't recognise '%1' file. or The samples rate of the music file isn't 44.1KH").arg(path);
}

void ShowRefusal(QWidget *owner, const QString &text) { vcl::MessageBox(owner, text, "ERROR"); }

// The refusal of an added file: a file whose reads failed is named with the
// failure, for it may well be the audio it seems to be.
QString AddRefusal(const TOrvekAudioControl &model, int code, const QString &path, bool fromList) {
  if (code == kAudioFileUnreadable)
    return QString::fromStdString(model.LastError);
  return fromList ? ListRefusal(path) : DialogRefusal(path);
}

} // namespace

void TISOMakerForm::AudioCDImage1Click() {
  if (QuerySaveImage() == vcl::mrCancel)
    return;
  auto *model = new TOrvekAudioControl;
  model->Clear();
  InstallAudioControl(model, QString());
}

TOrvekAudioControl *TISOMakerForm::OpenAudioImage(const QString &path) {
  const QByteArray bytes = path.toUtf8();
  if (!IsAudioCDImage(bytes.constData()))
    return nullptr;
  auto model = std::make_unique<TOrvekAudioControl>();
  if (model->OpenImage(bytes.constData()) != 0)
    return nullptr;
  return model.release();
}

void TISOMakerForm::InstallAudioControl(TOrvekAudioControl *model, const QString &path) {
  if (model == nullptr)
    return;
  // The panel goes first: its player must not read the model it replaces.
  SetImageMode(vcl::kAudioCDMode);
  delete AudioControl;
  AudioControl = model;
  audioImagePath_ = path;
  CaptionMarked = false;
  ShowAudioCaption();
  FillAudioTrackList();
}

int TISOMakerForm::OpenAudioImageByName(const QString &path) {
  const QByteArray bytes = path.toUtf8();
  if (!IsAudioCDImage(bytes.constData()))
    return -1;
  auto model = std::make_unique<TOrvekAudioControl>();
  {
    vcl::WaitCursor wait;
    if (model->OpenImage(bytes.constData()) != 0) {
      vcl::MessageBox(this, QString::fromStdString(model->LastError), vcl::MessageText(2, "ERROR"));
      return 0;
    }
  }
  // The data image beneath the audio mode is an empty one.
  auto *image = new OrvekISOControl;
  image->NewImage();
  InstallImage(image);
  AddToRecentFiles(path);
  InstallAudioControl(model.release(), path);
  return 1;
}

bool TISOMakerForm::SaveAudioImageAs() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return false;
  vcl::TSaveDialog AudioSaveDialog;
  AudioSaveDialog.Title = "Save Audio CD image file ...";
  AudioSaveDialog.DefaultExt = "cue";
  AudioSaveDialog.Filter = "*.CUE(Cue/Bin File)|*.cue";
  if (!AudioSaveDialog.Execute(this))
    return false;
  QString path;
  if (!SettleSheetSaveTarget(
          this, AudioSaveDialog.FileName,
          [this](const std::string &file, bool imageFile) { return AudioControl->TrackReadingFrom(file, imageFile); },
          path))
    return false;
  AudioStopBtnClick();
  int result = 1;
  {
    std::unique_ptr<TISOSaveForm> form(vcl::CreateForm<TISOSaveForm>(this, AudioControl, path));
    form->ShowModal();
    result = form->AudioResult;
  }
  if (result != 0) {
    vcl::MessageBox(this, EngineFailureText(uint32_t(result), AudioControl->LastError), vcl::MessageText(2, "ERROR"));
    return false;
  }
  // The edits are in the file now, whether or not it opens again.
  AudioControl->Modified = 0;
  // The saved image replaces the edited model: its tracks are the image's.
  if (TOrvekAudioControl *saved = OpenAudioImage(path)) {
    AddToRecentFiles(path);
    InstallAudioControl(saved, path);
  }
  return true;
}

void TISOMakerForm::AddAudioFile1Click() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  vcl::TOpenDialog OpenMp3Dialog;
  OpenMp3Dialog.DefaultExt = "mp3";
  // Lists in UTF-8 are often named .m3u8; the reader takes both forms.
  OpenMp3Dialog.Filter = "*.mp3;*.wav|*.mp3;*.wav|*.m3u;*.m3u8|*.m3u;*.m3u8|All Files(*.*)|*.*";
  OpenMp3Dialog.MultiSelect = true;
  if (!OpenMp3Dialog.Execute(this))
    return;
  if (OpenMp3Dialog.FilterIndex == 2) {
    // A play list: the tracks it names, each refusal shown on its own.
    const QString list = OpenMp3Dialog.FileName;
    const bool read = AddTracksFromM3U(*AudioControl, list.toStdString(), [this](const std::string &path, int code) {
      ShowRefusal(this, AddRefusal(*AudioControl, code, QString::fromStdString(path), true));
    });
    if (!read)
      ShowRefusal(this, QString("Can't open %1 file!").arg(list));
  } else {
    vcl::WaitCursor wait;
    for (const QString &path : OpenMp3Dialog.Files)
      if (const int code = AudioControl->AddTrackFile(path.toUtf8().constData()))
        ShowRefusal(this, AddRefusal(*AudioControl, code, path, false));
  }
  FillAudioTrackList();
}

void TISOMakerForm::AddAudioFiles(const QStringList &paths, bool stopAtFirst) {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  {
    vcl::WaitCursor wait;
    for (const QString &path : paths)
      if (const int code = AudioControl->AddTrackFile(path.toUtf8().constData())) {
        ShowRefusal(this, AddRefusal(*AudioControl, code, path, true));
        if (stopAtFirst)
          break;
      }
  }
  FillAudioTrackList();
}

void TISOMakerForm::Delete4Click() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  // From the bottom, so the indices of the rows still to go stay valid.
  std::vector<int> rows = SelectedAudioRows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    StopIfQueued(*row);
    AudioControl->DeleteTrack(*row);
  }
  FillAudioTrackList();
}

namespace {

// Moves the chosen rows one place towards the end (down) or the start,
// leaving those already packed at that end; returns the moved rows' new
// places, empty when nothing moved.
std::vector<int> MoveRows(_Array<TOrvekAudioTrack *> &tracks, std::vector<int> rows, bool down) {
  const int count = tracks.GetCount();
  if (down) {
    for (int free = count - 1; !rows.empty() && rows.back() == free; --free)
      rows.pop_back();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      std::swap(tracks[*row], tracks[*row + 1]);
      ++*row;
    }
  } else {
    int free = 0;
    while (!rows.empty() && rows.front() == free) {
      rows.erase(rows.begin());
      ++free;
    }
    for (int &row : rows) {
      std::swap(tracks[row], tracks[row - 1]);
      --row;
    }
  }
  return rows;
}

} // namespace

void TISOMakerForm::MoveDownClick() { MoveSelectedTracks(true); }

void TISOMakerForm::MoveUpClick() { MoveSelectedTracks(false); }

void TISOMakerForm::MoveSelectedTracks(bool down) {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  const std::vector<int> moved = MoveRows(AudioControl->Tracks, SelectedAudioRows(), down);
  if (moved.empty())
    return;
  AudioControl->RecountSectors();
  FillAudioTrackList();
  for (int row : moved)
    AudioListView->topLevelItem(row)->setSelected(true);
  // The moved row farthest in the direction of the move takes the focus.
  QTreeWidgetItem *focus = AudioListView->topLevelItem(down ? moved.back() : moved.front());
  AudioListView->setCurrentItem(focus, 0, QItemSelectionModel::NoUpdate);
  AudioListView->scrollToItem(focus);
  AudioControl->Modified = 1;
  UpdateCapacityDisplay();
}

void TISOMakerForm::Extract3Click() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(this));
  if (form->ShowModal() != vcl::mrOk)
    return;
  const QString target = form->SelectedPathName();
  const uint8_t overwrite = form->OWCheckBox->isChecked() ? 1 : 0;
  const uint8_t mp3 = form->MP3CheckBox && form->MP3CheckBox->isChecked() ? 1 : 0;
  _Array<TOrvekAudioTrack *> tracks{512};
  if (form->AllRadioButton->isChecked()) {
    for (TOrvekAudioTrack *track : AudioControl->Tracks)
      tracks.Add(track);
  } else {
    for (int row : SelectedAudioRows())
      if (row < AudioControl->Tracks.GetCount())
        tracks.Add(AudioControl->Tracks[row]);
  }
  if (tracks.GetCount() == 0 || target.isEmpty())
    return;
  AudioStopBtnClick();
  const QByteArray folder = target.toUtf8();
  int result = 0;
  std::string failure;
  {
    std::unique_ptr<TISOExtractNotifyForm> progress(
        vcl::CreateForm<TISOExtractNotifyForm>(this, folder.constData(), overwrite, tracks, mp3));
    progress->ShowModal();
    result = progress->AudioResult;
    failure = progress->AudioFailure;
  }
  if (result != 0)
    vcl::MessageBox(this, EngineFailureText(uint32_t(result), failure), vcl::MessageText(2, "ERROR"));
  if (form->FolderCheckBox->isChecked())
    vcl::OpenDocumentOrSay(this, target);
}

void TISOMakerForm::Burnonthefly1Click() {
  if (AudioGroup == nullptr || AudioControl == nullptr)
    return;
  AudioStopBtnClick();
  std::unique_ptr<TAudioBurnForm> form(vcl::CreateForm<TAudioBurnForm>(this));
  form->ShowModal();
}
