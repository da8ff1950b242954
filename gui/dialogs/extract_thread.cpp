#include "gui/dialogs/extract_thread.h"

#include <QString>
#include <string>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/media/audio_control.h"
#include "authoring/media/audio_track.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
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

// Extracts every item of items in turn with extract, going on past one that
// fails: one unreadable file must not cost the user the files after it. A
// full disk ends the run, since nothing after it could be written either;
// the items not tried are named. errorText is where the source object puts
// its words on a failure. Returns the first failure's code, or 0.
template <class Item, class Extract, class PathOf>
int32_t ExtractEach(TISOExtractNotifyForm *form, const _Array<Item *> &items, std::string &errorText, Extract extract,
                    PathOf pathOf) {
  int32_t result = 0;
  const int count = items.GetCount();
  for (int i = 0; i < count; ++i) {
    errorText.clear();
    const int32_t code = extract(items[i]);
    if (code != 0) {
      if (result == 0)
        result = code;
      form->Failures.push_back({pathOf(items[i]), code, errorText});
      if (code == ISO_ERR_DISK_FULL) {
        for (int k = i + 1; k < count; ++k)
          form->NotTried.push_back(pathOf(items[k]));
        break;
      }
    }
    if (form->CancelFlag())
      break;
  }
  return result;
}

std::string ObjectPath(const OrvekDIObject *object) {
  char path[1024] = {};
  object->GetFullPath(path, sizeof path, 0);
  return path;
}

} // namespace

void TISOExtractThread::Execute() {
  TISOExtractNotifyForm *form = Form;
  const uintptr_t user = reinterpret_cast<uintptr_t>(form);
  const char *target = form->TargetFolder.GetData();
  if (form->SourceImage) {
    form->ISOResult = ExtractEach(
        form, form->NodeList, form->SourceImage->LastErrorText,
        [&](OrvekISONodeObject *node) { return node->ExtractToDisk(target, form->Overwrite, NodeProgress, user); },
        [](const OrvekISONodeObject *node) { return GetNodePath(node, false); });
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
    form->DIResult = ExtractEach(
        form, form->DIObjectList, form->SourceDIControl->LastErrorText,
        [&](OrvekDIObject *object) { return object->Extract(target, form->Overwrite, ObjectProgress, user); },
        ObjectPath);
  }
}
