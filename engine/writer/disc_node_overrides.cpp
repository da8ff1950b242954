// The node operations that lay a tree out into the virtual disc image of a
// burn: the ISO 9660, UDF and Xbox writers over the disc's target.
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/disc_target.h"
#include "engine/writer/udf_entries.h"
#include "engine/writer/xbox_entries.h"

namespace {

// Without a virtual disc there is nowhere to lay anything out.
bool HasDisc(const OrvekCDOuputControl *control) { return control && control->Disc; }

} // namespace

int OrvekISONodeTree::WriteIsoRecordsToDisc(OrvekCDOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteFolderRecords(this, target, isoSlot, jolietSlot);
}

int OrvekISONodeFile::WriteIsoRecordsToDisc(OrvekCDOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteFileRecords(this, target, isoSlot, jolietSlot);
}

int OrvekISONodeTree::WriteUdfToDisc(OrvekCDOuputControl *control, uint8_t *slot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteUdfFolder(this, target, slot, nullptr);
}

int OrvekISONodeFile::WriteUdfToDisc(OrvekCDOuputControl *control, uint8_t *slot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteUdfFile(this, target, slot);
}

int OrvekISONodeTree::WriteXboxToDisc(OrvekCDOuputControl *control, uint8_t *slot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteXboxFolder(this, target, slot);
}

int OrvekISONodeFile::WriteXboxToDisc(OrvekCDOuputControl *control, uint8_t *slot) {
  if (!HasDisc(control))
    return ISO_ERR_FAILED;
  DiscTarget target(control);
  return WriteXboxFile(this, target, slot);
}
