// The save question every road asks before the shown image is replaced or
// the window closes: one question, about the image of the mode the window
// is in (data, Video CD, DVD-Video, disk or audio CD image), naming it.
#include "authoring/media/audio_control.h"
#include "authoring/media/Torvekdvdimager.h"
#include "authoring/media/Torvekvcdimager.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// The question about a never-saved image names its kind, which is all the
// user knows it by.
QString NewImageQuestion(TISOMakerForm::SavedKind kind) {
  switch (kind) {
  case TISOMakerForm::SavedKind::DiskImage: return vcl::MessageText(180, "Do you want to save the new disk image?");
  case TISOMakerForm::SavedKind::VideoCD: return vcl::MessageText(181, "Do you want to save the new Video CD?");
  case TISOMakerForm::SavedKind::SuperVideoCD:
    return vcl::MessageText(182, "Do you want to save the new Super Video CD?");
  case TISOMakerForm::SavedKind::AudioCD: return vcl::MessageText(183, "Do you want to save the new audio CD?");
  case TISOMakerForm::SavedKind::DVDVideo: return vcl::MessageText(184, "Do you want to save the new DVD-Video image?");
  case TISOMakerForm::SavedKind::DataImage: break;
  }
  return vcl::MessageText(22, "Do you want to save new image file?");
}

} // namespace

int TISOMakerForm::QuerySaveImage() { return Dialogs().RunSaveQuery(this); }

bool TISOMakerForm::CloseQuery() { return QuerySaveImage() != vcl::mrCancel; }

int TISOMakerForm::AskToSaveImage() {
  // The other image objects the window holds are empty ones behind the
  // shown image, or ones the user left and can no longer see: asking about
  // them would be a question about nothing the user knows.
  switch (GetImageMode()) {
  case vcl::kDiskImageMode: return QuerySaveDiskImage();
  case vcl::kAudioCDMode: return QuerySaveAudioImage();
  default: return QuerySaveDataImage();
  }
}

TISOMakerForm::SavedKind TISOMakerForm::ShownDataImageKind() const {
  if (const auto *video = dynamic_cast<const TOrvekVCDControl *>(ImageControl))
    return video->Kind == VCD_KIND_SVCD ? SavedKind::SuperVideoCD : SavedKind::VideoCD;
  if (dynamic_cast<const TOrvekDVDControl *>(ImageControl))
    return SavedKind::DVDVideo;
  return SavedKind::DataImage;
}

int TISOMakerForm::AskSaveQuestion(const QString &path, SavedKind kind) {
  const QString text = !path.isEmpty()
                           ? vcl::MessageText(21, "Do you want to save %s?").replace("%s", ShownImagePath(path))
                           : NewImageQuestion(kind);
  const int answer = vcl::MessageBox(this, text, vcl::MessageText(23, "Query"), vcl::Buttons::YesNoCancel);
  if (answer == vcl::IDNO)
    return vcl::mrNo;
  return answer == vcl::IDYES ? vcl::mrYes : vcl::mrCancel;
}

int TISOMakerForm::QuerySaveAudioImage() {
  // An audio CD without tracks has nothing worth saving.
  if (AudioControl == nullptr || !AudioControl->Modified || AudioControl->Tracks.GetCount() == 0)
    return vcl::mrYes;
  if (const int answer = AskSaveQuestion(audioImagePath_, SavedKind::AudioCD); answer != vcl::mrYes)
    return answer;
  // The audio image is always written as a new BIN/CUE pair; a cancelled or
  // failed save keeps the model, and the command that asked does not go on.
  return SaveAudioImageAs() ? vcl::mrYes : vcl::mrCancel;
}
