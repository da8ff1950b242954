#include "engine/writer/disc_target.h"

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/writer/disc_generators.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "platform/sector_geometry.h"

namespace {

_CD_SECTOR_EXTENT *ExtentOf(const PlacedSectors &run) { return static_cast<_CD_SECTOR_EXTENT *>(run.Extent); }

} // namespace

DiscTarget::DiscTarget(OrvekCDOuputControl *control) : RecordTarget(*control), control_(control), disc_(control->Disc) {
  // The run's identity for the writers that reuse a file's place within a
  // run; only ever compared, never used as a control.
  PlacedFor = reinterpret_cast<OrvekOuputControl *>(control);
}

int DiscTarget::WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) {
  return child->WriteIsoRecordsToDisc(control_, isoSlot, jolietSlot);
}

int DiscTarget::BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName, _bufferPtr<char> &area,
                               uint32_t &length) {
  return BuildSystemUseForDisc(node, control_, recordOffset, area, length, withName, kSystemUseRecordLimit);
}

int DiscTarget::Allocate(uint32_t sectors, PlacedSectors &out) {
  _CD_SECTOR_EXTENT *extent = nullptr;
  uint32_t start = 0;
  if (!disc_)
    return ISO_ERR_NO_SPACE;
  const int taken = disc_->Allocate(&extent, &start, sectors);
  if (taken != 0)
    return taken;
  out = PlacedSectors{extent, start, sectors};
  return 0;
}

void DiscTarget::Release(const PlacedSectors &run) {
  if (disc_ && run.Extent)
    disc_->Release(ExtentOf(run));
}

int DiscTarget::StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) {
  return disc_ ? disc_->SetSource(ExtentOf(run), CopiedBlock{bytes, run.Count * kSectorBytes}) : ISO_ERR_FAILED;
}

// A ".." record is found again by its offset inside its directory's block.
ParentLink DiscTarget::LinkInto(const PlacedSectors &run, uint32_t offset) { return ParentLink{offset, run.Extent}; }

int DiscTarget::PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) {
  auto *extent = static_cast<_CD_SECTOR_EXTENT *>(link.Extent);
  if (!disc_ || !extent || link.Position > UINT32_MAX)
    return ISO_ERR_FAILED;
  return disc_->PatchExtent(extent, uint32_t(link.Position), record, length);
}

int DiscTarget::Placed(int result, uint64_t size) {
  if (result == 0)
    control_->ReportProgress(SectorsFor(size));
  return result;
}

int DiscTarget::StoreProviderData(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t size) {
  return Placed(disc_ ? AttachProviderData(*disc_, ExtentOf(run), node) : ISO_ERR_FAILED, size);
}

int DiscTarget::StoreDiskFile(OrvekISONodeFile *node, OrvekRAWFile *, const PlacedSectors &run, uint32_t size) {
  const char *path = node->SourcePath.GetData();
  if (!disc_ || !path)
    return ISO_ERR_FAILED;
  return Placed(disc_->SetSource(ExtentOf(run), FileSource{path, size}), size);
}

int DiscTarget::StoreImageSectors(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint64_t size) {
  if (!disc_)
    return ISO_ERR_FAILED;
  const ImageSectorContext context{node->Image, first, SectorsFor(size), size, 0};
  return Placed(AttachImageSectors(*disc_, ExtentOf(run), context), size);
}

int DiscTarget::StoreForm2Payloads(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint32_t size) {
  if (!disc_)
    return ISO_ERR_FAILED;
  const ImageSectorContext context{node->Image, first, node->SectorCount, size, 0};
  return Placed(AttachForm2Payloads(*disc_, ExtentOf(run), context), size);
}

int DiscTarget::StoreNodeData(OrvekISONodeFile *node, const PlacedSectors &run, uint64_t size) {
  return Placed(disc_ ? AttachNodeData(*disc_, ExtentOf(run), node) : ISO_ERR_FAILED, size);
}

// A file of an earlier session whose UDF data lies in pieces: one run of
// the new session gets its data, read through the node when burnt. The
// node is read through its UDF extents, so its new first sector does not
// change what it reads.
int DiscTarget::JoinKeptData(OrvekISONodeFile *node) {
  PlacedSectors joined;
  int result = Allocate(SectorsFor(node->Size), joined);
  if (result != 0)
    return result;
  if ((result = AttachNodeData(*disc_, ExtentOf(joined), node)) != 0) {
    Release(joined);
    return result;
  }
  node->StartSector = joined.Start;
  return 0;
}
