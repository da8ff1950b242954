#pragma once
// The generators that feed file data to a burn from the virtual disc image.
// Nothing is copied when the layout is made: each extent of file data gets
// one of these with a small context, and the bytes are fetched from the
// opened image, a node, the boot file or a data provider when the drive
// reads them. Every generator serves its data up to its size and zeros to
// the end of the extent, and fails (nonzero) rather than inventing bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/writer/extent_source.h"

class OrvekCDMemMgr;
class OrvekISOControl;
class OrvekISONodeFile;

// Data in contiguous sectors of the opened image.
struct ImageSectorContext {
  OrvekISOControl *Image = nullptr;
  uint32_t FirstSector = 0; // in the opened image
  uint32_t SectorCount = 0; // sectors of the source; later ones read as zeros
  uint64_t ByteSize = 0;    // bytes of data; the rest of the last sector reads as zeros
  uint8_t BootInfo = 0;     // a boot image: its boot information table gets the new place
};

// A boot image set from a disk file.
struct BootFileContext {
  std::string Path;
  uint64_t Size = 0; // measured when the layout was made; a shorter file is a read error
};

// Context: ImageSectorContext.
int ImageSectorGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count);
// Context: ImageSectorContext over Mode 2 Form 2 sectors of the opened
// image's container: their 2324-byte payloads one after another, ByteSize
// bytes of them.
int Form2PayloadGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count);
// Context: the OrvekISONodeFile; its data through ReadData.
int NodeDataGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count);
// Context: BootFileContext.
int BootFileGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count);
// Context: the OrvekISONodeFile whose NodeDataCallback provides the data.
int ProviderDataGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count);

// Attach a generator to extent, the context kept by the disc. 0, or 1 when
// the source is refused.
int AttachImageSectors(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const ImageSectorContext &context);
int AttachForm2Payloads(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const ImageSectorContext &context);
int AttachNodeData(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, OrvekISONodeFile *node);
int AttachBootFile(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const BootFileContext &context);
int AttachProviderData(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, OrvekISONodeFile *node);
