#include "gui/dialogs/extract_thread.h"

#include <QString>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/media/audio_control.h"
#include "authoring/media/audio_track.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "gui/dialogs/extract_notify_form.h"

namespace {

const char *TextOf(const char *text) { return text ? text : ""; }

// One progress report: the test hook, then the display step on the GUI
// thread while this worker waits.
void Report(TISOExtractNotifyForm *form, const char *name, uint64_t size, uint64_t done) {
  if (TISOExtractNotifyForm::ProgressHook)
    TISOExtractNotifyForm::ProgressHook(name, done);
  const QString shown = QString::fromUtf8(name);
  vcl::TThread::Synchronize([form, shown, size, done] { form->ShowProgress(shown, size, done); });
}

void NodeProgress(uintptr_t user, OrvekISONodeObject *node, uint64_t done) {
  Report(reinterpret_cast<TISOExtractNotifyForm *>(user), TextOf(node->Name.GetData()), node->Size, done);
}

void ObjectProgress(uintptr_t user, OrvekDIObject *object, uint64_t done) {
  Report(reinterpret_cast<TISOExtractNotifyForm *>(user), TextOf(object->LongName.GetData()), object->Size, done);
}

void TrackProgress(uintptr_t user, TOrvekAudioTrack *track, uint64_t done) {
  Report(reinterpret_cast<TISOExtractNotifyForm *>(user), TextOf(track->Title.GetData()),
         uint64_t(track->DataSectors()), done);
}

} // namespace

void TISOExtractThread::Execute() {
  TISOExtractNotifyForm *form = Form;
  const uintptr_t user = reinterpret_cast<uintptr_t>(form);
  const char *target = form->TargetFolder.GetData();
  if (form->SourceImage) {
    const int count = form->NodeList.GetCount();
    for (int i = 0; i < count; ++i) {
      form->ISOResult = form->NodeList[i]->ExtractToDisk(target, form->Overwrite, NodeProgress, user);
      if (form->ISOResult != 0 || form->CancelFlag())
        break;
    }
  } else if (form->SourceAudioControl) {
    const int count = form->TrackList.GetCount();
    for (int i = 0; i < count; ++i) {
      TOrvekAudioTrack *track = form->TrackList[i];
      track->ReadFailure.clear();
      form->AudioResult = form->UseMP3 ? track->ExtractToMP3(target, form->Overwrite, TrackProgress, user)
                                       : track->ExtractToWAV(target, form->Overwrite, TrackProgress, user);
      if (form->AudioResult != 0)
        form->AudioFailure = track->ReadFailure;
      if (form->AudioResult != 0 || form->CancelFlag())
        break;
    }
  } else {
    const int count = form->DIObjectList.GetCount();
    for (int i = 0; i < count; ++i) {
      form->DIResult = form->DIObjectList[i]->Extract(target, form->Overwrite, ObjectProgress, user);
      if (form->DIResult != 0 || form->CancelFlag())
        break;
    }
  }
}
