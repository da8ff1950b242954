/*
 * Produces the bytes of a burn's extents on request, from the opened image's sectors, Mode 2 Form
 * 2 payloads, a node's ReadData, a boot file on disk or a node's provider callback. Each generator
 * gets the extent, its context, a destination, a byte offset within the extent and a count; it
 * copies the bytes that lie inside its data and zeroes the rest of the request. Boot sources also
 * lay a patched boot information table over the first 64 bytes. The Attach functions bind a
 * generator to an extent: copied contexts go to the disc through AttachKept, while node sources
 * use the node pointer itself.
 */
#include "engine/writer/disc_generators.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/boot_records.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"

namespace {

// Reads from the opened image go at most 64 sectors at a time, which bounds the staging buffer.
constexpr uint32_t kChunkSectors = 64;
// The span of a boot image's start that PatchBootInfoTable may rewrite.
constexpr size_t kBootHeaderBytes = 64;

// A request is refused when there is no extent, when it asks for nothing, or when its end passes
// the extent's Length sectors: for a 2-sector extent, a request ending one byte past 2 *
// kSectorBytes fails.
bool PassesExtent(const _CD_SECTOR_EXTENT *extent, uint64_t offset, size_t count) {
  return !extent || count == 0 || offset + count > uint64_t(extent->Length) * kSectorBytes;
}

// Copies the patched bytes [offset, 64) of a boot header over the start of
// the delivered bytes.
void LayHeaderOver(const uint8_t *header, uint64_t offset, uint8_t *out, size_t count) {
  // Requests starting at byte 64 or later never touch the header; from offset 10 with count 100,
  // header bytes 10 to 63 (54 bytes) cover out[0..54).
  if (offset >= kBootHeaderBytes)
    return;
  std::memcpy(out, header + offset, std::min<size_t>(count, kBootHeaderBytes - size_t(offset)));
}

// The generators' contexts are owned by the disc.
template <typename Context>
int AttachKept(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, ExtentDataCallback callback,
               std::unique_ptr<Context> context) {
  // On this early return the unique_ptr still owns the context and frees it.
  if (!extent)
    return ISO_ERR_FAILED;
  // From here on, the disc holds the context; the generator is handed this kept pointer, not the
  // caller's copy.
  Context *kept = disc.KeepBuffer(std::move(context));
  return disc.SetSource(extent, GeneratorSource{callback, kept});
}

} // namespace

int ImageSectorGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count) {
  const auto *source = static_cast<const ImageSectorContext *>(context);
  if (!source || !source->Image || PassesExtent(extent, offset, count))
    return ISO_ERR_FAILED;
  auto *out = static_cast<uint8_t *>(destination);
  // Only bytes of the data itself come from the image: past ByteSize (the
  // rest of the last sector, later sectors) the disc gets zeros, as a saved
  // image file does.
  const uint64_t dataEnd = std::min<uint64_t>(source->ByteSize, uint64_t(source->SectorCount) * kSectorBytes);
  // inside is the part of the request that lies before dataEnd; it is zero when the request starts
  // at or past the end.
  const size_t inside = offset < dataEnd ? size_t(std::min<uint64_t>(count, dataEnd - offset)) : 0;
  std::vector<uint8_t> staged;
  for (size_t done = 0; done < inside;) {
    const uint64_t at = offset + done;
    const uint32_t sector = uint32_t(at / kSectorBytes);
    const uint32_t within = uint32_t(at % kSectorBytes);
    const uint64_t wanted = inside - done;
    // Enough sectors to cover the bytes from within to the end of the wanted range, capped at the
    // chunk size; later passes continue from the next unread byte.
    const uint32_t sectors = uint32_t(std::min<uint64_t>(kChunkSectors, SectorsForWide(within + wanted)));
    staged.resize(size_t(sectors) * kSectorBytes);
    const int read = source->Image->ReadSectors(source->FirstSector + sector, sectors, staged.data());
    if (read != 0)
      return read;
    // A capped chunk delivers fewer bytes than wanted, and the loop reads on from there.
    const size_t take = size_t(std::min<uint64_t>(wanted, staged.size() - within));
    std::memcpy(out + done, staged.data() + within, take);
    done += take;
  }
  std::memset(out + inside, 0, count - inside);

  // The first sector is read again and patched with this extent's start and the source's sector
  // count; if that read or the patch fails, the bytes go out unpatched and the call still
  // succeeds.
  if (source->BootInfo && offset < kBootHeaderBytes) {
    uint8_t first[kSectorBytes];
    if (source->Image->ReadSectors(source->FirstSector, 1, first) == 0 &&
        PatchBootInfoTable(first, extent->Start, source->SectorCount))
      LayHeaderOver(first, offset, out, count);
  }
  return 0;
}

int Form2PayloadGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count) {
  const auto *source = static_cast<const ImageSectorContext *>(context);
  if (!source || !source->Image || !source->Image->Reader || PassesExtent(extent, offset, count))
    return ISO_ERR_FAILED;
  auto *out = static_cast<uint8_t *>(destination);
  // Unlike ImageSectorGenerator, only ByteSize bounds the payload data here.
  const size_t inside = offset < source->ByteSize ? size_t(std::min<uint64_t>(count, source->ByteSize - offset)) : 0;
  std::vector<uint8_t> staged;
  for (size_t done = 0; done < inside;) {
    const uint64_t at = offset + done;
    // Payloads lie back to back, so with 2324-byte payloads offset 5000 is payload sector 2, byte
    // 352.
    const uint64_t sector = at / kForm2SectorBytes;
    const uint32_t within = uint32_t(at % kForm2SectorBytes);
    const uint64_t wanted = inside - done;
    // Rounded up: from byte 352 with 3000 bytes wanted, (352 + 3000 + 2323) / 2324 gives 2
    // sectors.
    const uint32_t sectors =
        uint32_t(std::min<uint64_t>(kChunkSectors, (within + wanted + kForm2SectorBytes - 1) / kForm2SectorBytes));
    staged.resize(size_t(sectors) * kForm2SectorBytes);
    // Sector numbers that would pass 32 bits are refused before the read, as a read error.
    if (source->FirstSector + sector + sectors > UINT32_MAX ||
        !source->Image->Reader->ReadForm2Sectors(uint32_t(source->FirstSector + sector), sectors, staged.data()))
      return ISO_ERR_READ;
    const size_t take = size_t(std::min<uint64_t>(wanted, staged.size() - within));
    std::memcpy(out + done, staged.data() + within, take);
    done += take;
  }
  std::memset(out + inside, 0, count - inside);
  return 0;
}

int NodeDataGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count) {
  auto *node = static_cast<OrvekISONodeFile *>(context);
  if (!node || PassesExtent(extent, offset, count))
    return ISO_ERR_FAILED;
  auto *out = static_cast<uint8_t *>(destination);
  // The last sector's tail past the file's size is part of the extent the
  // burn reads; it is zeros, not a failure.
  const size_t inside = offset < node->Size ? size_t(std::min<uint64_t>(count, node->Size - offset)) : 0;
  // The whole request is zeroed first, so ReadData only fills the bytes inside the file and the
  // tail stays zero.
  std::memset(out, 0, count);
  return inside == 0 ? 0 : node->ReadData(out, offset, uint32_t(inside));
}

int BootFileGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count) {
  const auto *boot = static_cast<const BootFileContext *>(context);
  if (!boot || boot->Path.empty() || PassesExtent(extent, offset, count))
    return ISO_ERR_FAILED;
  // The boot file is opened again on every call.
  platform::File file;
  if (!file.Open(boot->Path, platform::OpenMode::Read))
    return ISO_ERR_FAILED;
  auto *out = static_cast<uint8_t *>(destination);
  const size_t inside = offset < boot->Size ? size_t(std::min<uint64_t>(count, boot->Size - offset)) : 0;
  // A boot file that shrank since the layout must not reach the disc padded.
  if (inside > 0 && file.ReadAt(int64_t(offset), out, inside) != inside)
    return ISO_ERR_READ;
  std::memset(out + inside, 0, count - inside);
  // The header is read from the file's start even when the request starts later, because the patch
  // depends on the whole table; a file shorter than 24 bytes is left unpatched.
  if (offset < kBootHeaderBytes) {
    uint8_t header[kBootHeaderBytes] = {};
    const size_t got = file.ReadAt(0, header, sizeof header);
    if (got >= 24 && PatchBootInfoTable(header, extent->Start, uint32_t(SectorsForWide(boot->Size))))
      LayHeaderOver(header, offset, out, count);
  }
  return 0;
}

int ProviderDataGenerator(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset, size_t count) {
  auto *node = static_cast<OrvekISONodeFile *>(context);
  if (!node || !node->Provider)
    return ISO_ERR_FAILED;
  if (PassesExtent(extent, offset, count))
    return ISO_ERR_FAILED;
  uint32_t size = 0;
  // The size comes from the provider when it is opened, not from the node, and bounds what is
  // read.
  if (node->Provider(node, PROVIDER_OPEN, nullptr, 0, &size) != 0)
    return ISO_ERR_FAILED;
  auto *out = static_cast<uint8_t *>(destination);
  const size_t inside = offset < size ? size_t(std::min<uint64_t>(count, size - offset)) : 0;
  int result = 0;
  if (inside > 0) {
    uint32_t copied = 0;
    // A short copy is a read error, but the tail is still zeroed and the provider is still closed.
    if (node->Provider(node, uint32_t(offset), out, uint32_t(inside), &copied) != 0 || copied < inside)
      result = ISO_ERR_READ;
  }
  std::memset(out + inside, 0, count - inside);
  // An opened provider is always closed, also after a failed read.
  uint32_t ignored = 0;
  node->Provider(node, PROVIDER_CLOSE, nullptr, 0, &ignored);
  return result;
}

int AttachImageSectors(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const ImageSectorContext &context) {
  return AttachKept(disc, extent, ImageSectorGenerator, std::make_unique<ImageSectorContext>(context));
}

int AttachForm2Payloads(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const ImageSectorContext &context) {
  return AttachKept(disc, extent, Form2PayloadGenerator, std::make_unique<ImageSectorContext>(context));
}

// The node is the context itself, so the disc does not keep a copy; a null node is refused.
int AttachNodeData(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, OrvekISONodeFile *node) {
  if (!node)
    return ISO_ERR_FAILED;
  return disc.SetSource(extent, GeneratorSource{NodeDataGenerator, node});
}

int AttachBootFile(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, const BootFileContext &context) {
  return AttachKept(disc, extent, BootFileGenerator, std::make_unique<BootFileContext>(context));
}

int AttachProviderData(OrvekCDMemMgr &disc, _CD_SECTOR_EXTENT *extent, OrvekISONodeFile *node) {
  if (!node || !node->Provider)
    return ISO_ERR_FAILED;
  return disc.SetSource(extent, GeneratorSource{ProviderDataGenerator, node});
}
