#pragma once
// OrvekISONodeFile: a file of the image tree. Its bytes come from a data
// provider, a disk file (SourcePath) or the opened image (its sectors, or its
// UDF extents), in that order of precedence; ReadData serves a range of them
// to the writers and builders, ExtractToDisk writes them to a disk file.
#include <cstdint>
#include <string>

#include "engine/image/image_node.h"
#include "platform/file_times.h"
#include "platform/sector_geometry.h"

class OrvekISONodeFile;
class ExtractOutput;

// A data provider: (node, offset or code, buffer, count, out value) -> 0 ok.
// Null buffer with code 0: open, store the size in *out; code 1: close;
// code 3: the node is being destroyed. With a buffer: copy up to count bytes
// from the offset, store the number copied in *out.
using NodeDataCallback = int (*)(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out);

// Provider codes (with a null buffer).
enum : uint32_t { PROVIDER_OPEN = 0, PROVIDER_CLOSE = 1, PROVIDER_DESTROY = 3 };

// What a provider-fed file is made from: its name, size and date.
struct _FIND_DATA {
  std::string FileName;      // the text after its last '/' names the file
  uint32_t FileSizeHigh = 0; // nonzero for 4 GiB or more (refused)
  uint32_t FileSizeLow = 0;
  platform::FileTime LastWriteTime;
};

class OrvekISONodeFile : public OrvekISONodeObject {
public:
  // Extraction copies in chunks of 64 sectors.
  static constexpr uint32_t kChunkBytes = 64 * kSectorBytes;

  OrvekISONodeFile(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name);
  // Tells a provider that the node goes (code 3). Sectors are given back by
  // the folder before.
  ~OrvekISONodeFile() override;

  int LoadXboxEntry(const uint8_t *entry, int flag) override;
  int LoadUdfEntry(const uint8_t *descriptor, int rootFlag) override;
  int LoadIsoRecord(const uint8_t *record, int flag) override;
  int LoadFromDisk(const char *path, const platform::PathInfo *known = nullptr) override;
  // Copies a file node, its provider included; 1 for a folder.
  int CopyFrom(OrvekISONodeObject *source) override;
  int Rename(const char *name) override;
  // Places and writes this file's data and its ISO 9660 / Joliet records.
  int WriteIsoRecords(OrvekOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  // Writes this node's UDF file entry (a folder: its directory stream and
  // subtree) and fills its file identifier into slot when slot is not null.
  int WriteUdfEntries(OrvekOuputControl *control, uint8_t *slot) override;
  // Writes this node's Xbox directory entry into slot (a folder: its whole
  // directory tree; a file: places its data).
  int WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) override;
  // The same three writers into the virtual disc image of a burn (through a DiscTarget).
  int WriteIsoRecordsToDisc(OrvekCDOuputControl *control, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  int WriteUdfToDisc(OrvekCDOuputControl *control, uint8_t *slot) override;
  int WriteXboxToDisc(OrvekCDOuputControl *control, uint8_t *slot) override;
  // Writes the file into target under its name. 0 (also when an existing
  // file is kept), 1 (refused or failed), or a read error of the source;
  // a failure leaves the destination as it was.
  int ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress, uintptr_t user) override;
  int ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                  uintptr_t user) override;
  // Fills the node from a find-data record for a provider. 0, 14 or 16.
  virtual int InitFromFindData(const _FIND_DATA *record);

  // Reads count bytes at offset into buffer. 0; 5 when the range passes the
  // size, the disk file cannot be read whole, or a provider fails to open;
  // other read errors as they come. The range is computed in 64 bits.
  int ReadData(void *buffer, uint64_t offset, uint32_t count);

  uint8_t ProviderTag = 0; // first: it fits behind the base's last bytes
  OrvekISONodeTree *Parent;
  NodeDataCallback Provider = nullptr;
  uintptr_t ProviderData = 0;

private:
  int ReadProviderData(void *buffer, uint64_t offset, uint32_t count);
  int ReadDiskData(void *buffer, uint64_t offset, uint32_t count);
  int ReadUdfData(void *buffer, uint64_t offset, uint32_t count);
  int ReadImageData(void *buffer, uint64_t offset, uint32_t count);
  // count bytes from offset of the data that starts at firstSector.
  int ReadImageRun(uint8_t *out, uint32_t firstSector, uint32_t offset, uint32_t count);
  // The kinds of extraction into an output already made.
  int ExtractFromProvider(ExtractOutput &out);
  int ExtractFromUdf(ExtractOutput &out);
  int ExtractFromImage(ExtractOutput &out);
  // One extent's bytes (of a file stored in one or several) into the output.
  int ExtractImageRun(ExtractOutput &out, uint32_t sector, uint32_t bytes);
  // A file whose record marks it Mode 2 Form 2: 2324 bytes from each of its
  // sectors, as the container's whole sectors hold them.
  int ExtractForm2FromImage(ExtractOutput &out);
  // Whether the container can give this Form 2 file's sectors; when not,
  // LastErrorText says so, naming the file.
  bool Form2SectorsReadable();
  // The extracted file's times from Date (UTC), set on the open output.
  void SetExtractedTimes(ExtractOutput &out) const;
};
