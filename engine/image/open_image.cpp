#include "engine/image/open_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/boot_catalog_reader.h"
#include "platform/byte_order.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/text.h"
#include "engine/image/reader_factory.h"
#include "engine/image/susp.h"
#include "engine/image/unread_data.h"
#include "engine/image/volume_scan.h"
#include "engine/image/volume_serial.h"
#include "platform/sector_geometry.h"

namespace {

constexpr const char *kXboxLabel = "XBOX DVD";
// How a UDF tree that failed to load is named among the skipped entries.
constexpr const char *kUdfRootNote = "(the UDF file system's root folder)";
// How a damaged root of the ISO 9660 tree is named among them.
constexpr const char *kIsoRootNote = "(the ISO 9660 file system's root folder)";
constexpr uint32_t kXboxHeaderSector = 32;

// The label holds at most 32 bytes, cut on a character boundary.
void SetLabel(OrvekISOControl &image, const std::string &text) {
  size_t n = platform::Utf8PrefixLength(text, sizeof image.Label - 1);
  std::memset(image.Label, 0, sizeof image.Label);
  std::memcpy(image.Label, text.data(), n);
}

// A disc in a drive keeps its whole record: a save in place opens it again.
void SetImagePath(OrvekISOControl &image, const char *path) {
  if (IsDriveImagePath(path)) {
    _bufferPtr<char> record(1024);
    std::memset(record.GetData(), 0, 1024);
    std::memcpy(record.GetData(), path, sizeof(_DRIVE_IMAGE_PATH));
    image.ImagePath = record;
    return;
  }
  image.ImagePath.Assign(path);
  image.StampOpenedFile();
}

// An Xbox image: the root directory named by the header at sector 32.
int LoadXboxRoot(OrvekISOControl &image, const uint8_t *header) {
  image.Iso9660 = 0;
  image.Udf = 0;
  image.XboxRead = 1;
  image.Xbox = 1;
  uint8_t entry[15] = {};
  put_le32(entry + 4, get_le32(header + 20)); // root directory sector
  put_le32(entry + 8, get_le32(header + 24)); // and size
  entry[12] = 0x10;                           // a directory
  entry[13] = 1;                              // a one-byte name
  image.Root = new OrvekISONodeTree(&image, nullptr, kXboxLabel);
  int result = image.Root->LoadXboxEntry(entry, 1);
  image.Root->SetName(kXboxLabel);
  if (result == 0) {
    SetLabel(image, kXboxLabel);
    uint8_t primary[kSectorBytes], joliet[kSectorBytes];
    image.BuildDefaultPrimaryDescriptor(primary);
    image.BuildDefaultJolietDescriptor(joliet);
    CopyIdentifiersFromDescriptor(primary, image.Identifiers[0]);
    CopyIdentifiersFromDescriptor(joliet, image.Identifiers[1]);
  }
  return result;
}

// An image with an ISO 9660 primary descriptor: the tree of the file system
// that wins, with its boot record.
int LoadIsoVolume(OrvekISOControl &image, const SectorReader &read) {
  image.AddUsedSectors(int64_t(image.TerminatorSector) - 16);
  image.JolietPresent = 0;
  std::array<uint8_t, kSectorBytes> primary{}, supplementary{};
  if (read(image.PrimarySector, 1, primary.data()) != 0)
    return ISO_ERR_READ;
  CopyIdentifiersFromDescriptor(primary.data(), image.Identifiers[0]);
  image.PrimarySerial = ComputeVolumeSerial(primary.data(), kSectorBytes);
  const uint8_t *primary_root = primary.data() + kVolDescRootRecord;
  if (IsPspApplication(primary.data()))
    image.PspRead = image.Psp = 1;
  if (image.SupplementarySector != 0) {
    if (read(image.SupplementarySector, 1, supplementary.data()) != 0)
      return ISO_ERR_READ;
    image.JolietSerial = ComputeVolumeSerial(supplementary.data(), kSectorBytes);
    if (JolietLevel(supplementary.data()) != 0) {
      image.JolietPresent = 1;
      CopyIdentifiersFromDescriptor(supplementary.data(), image.Identifiers[1]);
    }
  }
  const uint8_t *in_use = image.JolietPresent ? supplementary.data() : primary.data();
  image.Joliet = image.JolietPresent;
  image.VolumeSpaceSize = get_le32(in_use + kVolDescSpaceSize);
  image.Allocator.AllocateAt(nullptr, 16, image.TerminatorSector - 15, false);
  SetLabel(image, image.ConvertImageText(in_use + kVolDescVolumeId, 32).GetData());

  // Rock Ridge is looked for in the primary tree, whatever tree is shown.
  RockRidgeForm form;
  RootRecordDamage root_damage = RootRecordDamage::None;
  bool rock_ridge = DetectRockRidgeAtRoot(primary_root, read, &form, &root_damage);
  image.RockRidgeRead = image.RockRidge = rock_ridge ? 1 : 0;
  image.RockRidgeExtensionId = form.ExtensionId;
  image.RockRidgeSerials = form.Serials ? 1 : 0;
  image.RockRidgeSerialsInUse.clear();

  int result = 1;
  bool from_udf = !rock_ridge && image.SupplementarySector == 0 && image.UdfRead;
  if (from_udf)
    result = image.ReadUdf();
  const bool primary_walked = (!from_udf || result != 0 || !image.Root) && (rock_ridge || !image.JolietPresent);
  // A damaged root of the primary tree hides what that tree holds: Rock
  // Ridge names, links and modes would be lost to the Joliet or UDF tree
  // shown instead, and a save would write the image without them. A walk
  // of the primary tree names a "." it cannot read itself; a "SP" that
  // fails its check in front of Rock Ridge no walk would see.
  if (root_damage == RootRecordDamage::BadSpCheck || (root_damage == RootRecordDamage::Unreadable && !primary_walked))
    image.NoteSkippedEntry(nullptr, kIsoRootNote, ISO_ERR_BAD_DIRECTORY);
  if (!from_udf || result != 0 || !image.Root) {
    // A root record is the 34 bytes at 156 of its descriptor. Its length
    // byte is not trusted: the loader reads as far as it says, and the
    // descriptor's next field is no part of the record.
    uint8_t root[34];
    std::memcpy(root, rock_ridge ? primary_root : in_use + kVolDescRootRecord, sizeof root);
    root[0] = std::min<uint8_t>(root[0], sizeof root);
    image.Root = new OrvekISONodeTree(&image, nullptr, image.Label);
    result = image.Root->LoadIsoRecord(root, 1);
  }
  image.Root->SetName(image.Label);
  // Only a boot record in its standard place is read; a bad one leaves the
  // image without a boot image but open.
  if (image.BootRecordSector == 17)
    image.ReadBootCatalog();
  return result;
}

} // namespace

SectorReader ContainerSectorReader(OrvekFile *reader) {
  return [reader](uint32_t first, uint32_t count, uint8_t *out) -> int {
    const uint64_t bytes = uint64_t(count) * kSectorBytes;
    if (!reader || reader->Seek(int64_t(uint64_t(first) * kSectorBytes), 0) != 0)
      return ISO_ERR_READ;
    return reader->Read(out, size_t(bytes)) == bytes ? 0 : ISO_ERR_READ;
  };
}

int OpenImageInto(OrvekISOControl &image, const char *path, int generic, OpenTimeCallback callback, void *userData) {
  std::string why;
  OrvekFile *reader = path ? CreateImageReader(path, generic, &why) : nullptr;
  if (!reader) {
    int closed = image.Close();
    image.LastErrorText = why;
    return closed != 0 ? closed : ISO_ERR_NOT_IMAGE;
  }
  return OpenImageFromReader(image, reader, path, callback, userData);
}

int OpenImageFromReader(OrvekISOControl &image, OrvekFile *reader, const char *path, OpenTimeCallback callback,
                        void *userData) {
  int closed = image.Close();
  if (closed != 0) {
    delete reader;
    return closed;
  }
  image.ResetAllocator();
  image.LastErrorText.clear();
  reader->OpenCallback = callback;
  reader->OpenCallbackData = userData;
  // Each read is tried once more; one that fails again is why the open
  // failed, whatever the layer that met it made of it (no descriptor, no
  // layout, a damaged tree), and is named with its file and sector.
  const RawReadRetry retry;

  // Every failure from here on gives the reader back and leaves no image.
  auto fail = [&](int code) {
    image.Reader = nullptr;
    delete reader;
    if (retry.Failed()) {
      code = ISO_ERR_READ;
      image.LastErrorText = UnreadReadText(retry.First());
    }
    std::string text = image.LastErrorText;
    image.Close();
    image.LastErrorText = text;
    return code;
  };

  if (!reader->Open(path, "rb")) {
    if (auto *cue = dynamic_cast<OrvekCUEFile *>(reader))
      image.LastErrorText = cue->ErrorText;
    return fail(ISO_ERR_NOT_IMAGE);
  }
  if (reader->Seek(0, 2) != 0)
    return fail(ISO_ERR_READ);
  const uint64_t size = reader->Tell();
  reader->Seek(0, 0);
  if (size <= 16 * kSectorBytes)
    return fail(ISO_ERR_TOO_SMALL);
  const uint64_t sectors = size / kSectorBytes;
  const SectorReader read = ContainerSectorReader(reader);

  int result;
  std::array<uint8_t, kSectorBytes> header{};
  if (sectors >= kXboxHeaderSector + 1 && read(kXboxHeaderSector, 1, header.data()) != 0)
    return fail(ISO_ERR_READ);
  if (sectors >= kXboxHeaderSector + 1 && IsXboxHeader(header.data())) {
    image.Reader = reader;
    SetImagePath(image, path);
    result = LoadXboxRoot(image, header.data());
  } else {
    VolumeDescriptorScan scan;
    if (ScanVolumeDescriptors(read, sectors, scan) != 0)
      return fail(ISO_ERR_READ);
    image.PrimarySector = scan.PrimarySector;
    image.SupplementarySector = scan.SupplementarySector;
    image.BootRecordSector = scan.BootRecordSector;
    image.TerminatorSector = scan.TerminatorSector;
    image.Bea01Sector = scan.Bea01Sector;
    image.NsrSector = scan.NsrSector;
    image.Boot2Sector = scan.Boot2Sector;
    image.Tea01Sector = scan.Tea01Sector;
    image.UdfRead = image.Udf = scan.Udf ? 1 : 0;
    if (scan.NsrVersionKnown) {
      image.UdfState.NsrVersion = scan.NsrVersion;
      image.UdfState.NsrVersionKnown = 1;
    }
    if (scan.PrimarySector == 0 && !scan.Udf)
      return fail(ISO_ERR_NO_PRIMARY);
    if (scan.PrimarySector != 0 && scan.TerminatorSector == 0)
      return fail(ISO_ERR_NO_TERMINATOR);

    image.Reader = reader;
    SetImagePath(image, path);
    if (scan.PrimarySector != 0) {
      result = LoadIsoVolume(image, read);
    } else {
      // A UDF-only image.
      image.Iso9660 = 0;
      result = image.ReadUdf();
      std::memset(image.Identifiers[0].VolumeId, 0, sizeof image.Identifiers[0].VolumeId);
      std::memcpy(image.Identifiers[0].VolumeId, image.Label, std::strlen(image.Label));
    }
  }
  if (result != 0)
    return fail(result);
  image.SetModified(0);
  return 0;
}

int OrvekISOControl::ReadUdf() {
  OrvekISOControl &image = *this;
  if (!image.Reader)
    return ISO_ERR_FAILED;
  const uint64_t sectors = image.Reader->Length / image.SectorSize;
  UdfVolumeInfo info;
  int result = image.UdfState.ReadVolume(ContainerSectorReader(image.Reader), sectors, info);
  if (result != 0)
    return result;
  SetLabel(image, info.Label);
  image.Root = new OrvekISONodeTree(&image, nullptr, image.Label);
  result = image.Root->LoadUdfEntry(info.RootIcb, 1);
  image.Root->SetName(image.Label);
  if (result != 0) {
    // A tree in a partition we can read that fails to load is damaged: the
    // caller may show the ISO 9660 tree instead, but a save would then put
    // that tree in the place of every UDF name and entry, so the loss is
    // recorded. (A partition of a kind we do not read is no damage.)
    const uint16_t rootPartition = get_le16(info.RootIcb + 8);
    if (rootPartition < image.UdfState.Partitions.size() &&
        image.UdfState.Partitions[rootPartition].Kind != UDF_PARTITION_UNKNOWN)
      image.NoteSkippedEntry(nullptr, kUdfRootNote, result);
    // A half-read UDF tree gives its sectors back.
    delete image.Root;
    image.Root = nullptr;
  }
  return result;
}

void OrvekISOControl::StampOpenedFile() {
  const OrvekRAWFile *file = Reader ? Reader->File : nullptr;
  OpenedFile = file && file->IsOpen() ? platform::StampOfDescriptor(file->Descriptor())
                                      : platform::StampOf(ImagePath.GetData() ? ImagePath.GetData() : "");
}

int OrvekISOControl::OpenImage(const char *path, int generic, OpenTimeCallback callback, void *userData) {
  return OpenImageInto(*this, path, generic, callback, userData);
}
