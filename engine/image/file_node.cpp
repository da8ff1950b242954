// The file node: construction, the provider's life, and the operations that
// only add the file's own steps to the node base.
#include <cerrno>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/left_out_entries.h"
#include "platform/file.h"

OrvekISONodeFile::OrvekISONodeFile(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name)
    : OrvekISONodeObject(image), Parent(parent) {
  Kind = NODE_KIND_FILE;
  Name = MakeText(name ? name : "");
}

OrvekISONodeFile::~OrvekISONodeFile() {
  if ((State & NODE_STATE_PROVIDER) && Provider) {
    uint32_t scratch = 0;
    Provider(this, PROVIDER_DESTROY, nullptr, 0, &scratch);
  }
}

int OrvekISONodeFile::LoadXboxEntry(const uint8_t *entry, int flag) {
  return OrvekISONodeObject::LoadXboxEntry(entry, uint8_t(flag));
}

int OrvekISONodeFile::LoadUdfEntry(const uint8_t *descriptor, int rootFlag) {
  return OrvekISONodeObject::LoadUdfEntry(descriptor, rootFlag);
}

int OrvekISONodeFile::LoadIsoRecord(const uint8_t *record, int flag) {
  return OrvekISONodeObject::LoadIsoRecord(record, uint8_t(flag));
}

int OrvekISONodeFile::LoadFromDisk(const char *path, const platform::PathInfo *known) {
  const int loaded = OrvekISONodeObject::LoadFromDisk(path, known);
  if (loaded != 0)
    return loaded;
  // A file that cannot be read now would fail the save much later, without
  // its name: it is left out, and named, while the user still knows why.
  // Asked without opening it: an open and its close cost a build of many
  // small files a third more time, and the save opens each file anyway.
  errno = 0;
  if (!platform::MayRead(path)) {
    const int error = errno;
    OrvekISONodeObject::ReleaseExtents();
    LeftOutCollector::NoteUnreadable(path, false, error);
    return ISO_ERR_OPEN_FILE;
  }
  if (Parent)
    Parent->SetModified(1);
  return 0;
}

int OrvekISONodeFile::CopyFrom(OrvekISONodeObject *source) {
  if (!source || source->Kind != NODE_KIND_FILE)
    return ISO_ERR_FAILED;
  const int copied = OrvekISONodeObject::CopyFrom(source);
  if (copied != 0)
    return copied;
  const OrvekISONodeFile *file = static_cast<const OrvekISONodeFile *>(source);
  Provider = file->Provider;
  ProviderData = file->ProviderData;
  ProviderTag = file->ProviderTag;
  if (Parent)
    Parent->SetModified(1);
  SetModified(1);
  return 0;
}

int OrvekISONodeFile::Rename(const char *name) { return RenameThroughParent(name); }

int OrvekISONodeFile::InitFromFindData(const _FIND_DATA *record) {
  if (!record)
    return ISO_ERR_FAILED;
  if (record->FileSizeHigh != 0)
    return ISO_ERR_FILE_TOO_LARGE;
  State = NODE_STATE_NEW | NODE_STATE_PROVIDER;
  const std::string::size_type slash = record->FileName.find_last_of('/');
  SetName(slash == std::string::npos ? record->FileName.c_str() : record->FileName.c_str() + slash + 1);
  SourcePath = MakeText("");
  Attributes = 0;
  Size = record->FileSizeLow;
  const int counted = Image->AddUsedBytes(Size);
  if (counted != 0)
    return counted;
  ConvertFileTimeToIsoDate(record->LastWriteTime, Date);
  std::memset(IsoRecord, 0, sizeof IsoRecord);
  StartSector = 0;
  SectorCount = 0;
  UpdateTypeName();
  Image->SetModified(1);
  if (Parent)
    Parent->SetModified(1);
  return 0;
}
