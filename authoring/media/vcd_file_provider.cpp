// VCDFileProvider: the data of every generated file of a Video CD image. The
// writers open a node, read it and close it; the contents are built on the
// open from the track list as it stands then.
#include <cstring>
#include <string>

#include "Torvekvcdimager.h"
#include "engine/image/Torvekisoobjfile.h"
#include "platform/text.h"
#include "resources/resource_lookup.h"

namespace {

// The CD-i player files and their resource ids.
struct ResourceFile {
  const char *tag;
  uint32_t id;
};
constexpr ResourceFile kResourceFiles[] = {
    {"CDI_VCD.CFG", 146}, {"CDI_TEXT.FNT", 147}, {"CDI_VCD.APP", 148}, {"CDI_IMAG.RTF", 149}};

// The buffer and builder of a descriptor tag; null for other tags.
std::vector<uint8_t> *BufferOf(TOrvekVCDControl *control, const std::string &tag,
                               std::vector<uint8_t> (TOrvekVCDControl::**build)() const) {
  struct Row {
    const char *tag;
    std::vector<uint8_t> TOrvekVCDControl::*buffer;
    std::vector<uint8_t> (TOrvekVCDControl::*build)() const;
  };
  static const Row kRows[] = {
      {"info", &TOrvekVCDControl::InfoBuffer, &TOrvekVCDControl::BuildInfo},
      {"entries", &TOrvekVCDControl::EntriesBuffer, &TOrvekVCDControl::BuildEntries},
      {"lot", &TOrvekVCDControl::LotBuffer, &TOrvekVCDControl::BuildLot},
      {"lot_x", &TOrvekVCDControl::LotBuffer, &TOrvekVCDControl::BuildLot},
      {"psd", &TOrvekVCDControl::PsdBuffer, &TOrvekVCDControl::BuildPsd},
      {"psd_x", &TOrvekVCDControl::PsdBuffer, &TOrvekVCDControl::BuildPsd},
      {"tracks", &TOrvekVCDControl::TracksBuffer, &TOrvekVCDControl::BuildTracks},
      {"search", &TOrvekVCDControl::SearchBuffer, &TOrvekVCDControl::BuildSearch},
      {"scandata", &TOrvekVCDControl::ScanDataBuffer, &TOrvekVCDControl::BuildScanData},
  };
  for (const Row &row : kRows)
    if (platform::AsciiEqualNoCase(tag, row.tag)) {
      *build = row.build;
      return &(control->*row.buffer);
    }
  return nullptr;
}

// Copies count bytes at offset of contents (cut at its end) into buffer.
int ServeBytes(const uint8_t *contents, size_t size, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  const uint32_t left = offset < size ? uint32_t(size - offset) : 0;
  const uint32_t copied = count < left ? count : left;
  if (copied)
    std::memcpy(buffer, contents + offset, copied);
  *out = copied;
  return 0;
}

} // namespace

int VCDFileProvider(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  uint32_t scratch = 0;
  if (!out)
    out = &scratch;
  auto *control = node ? dynamic_cast<TOrvekVCDControl *>(node->Image) : nullptr;
  const char *tag = node ? reinterpret_cast<const char *>(node->ProviderData) : nullptr;
  if (!control || !tag)
    return 1;
  if (!buffer && offset == PROVIDER_DESTROY)
    return 0;

  for (const ResourceFile &file : kResourceFiles)
    if (platform::AsciiEqualNoCase(tag, file.tag)) {
      const ResourceBytes resource = LookupResource(nullptr, "DRIVER_RES", file.id);
      if (!resource.data)
        return 1;
      if (!buffer) {
        *out = offset == PROVIDER_OPEN ? uint32_t(resource.size) : 0;
        if (offset == PROVIDER_OPEN)
          node->Size = uint32_t(resource.size);
        return 0;
      }
      return ServeBytes(resource.data, resource.size, offset, buffer, count, out);
    }

  std::vector<uint8_t> (TOrvekVCDControl::*build)() const = nullptr;
  std::vector<uint8_t> *contents = BufferOf(control, tag, &build);
  if (!contents)
    return 1;
  if (!buffer) {
    if (offset == PROVIDER_OPEN) {
      *contents = (control->*build)();
      *out = uint32_t(contents->size());
    } else {
      contents->clear();
      contents->shrink_to_fit();
      *out = 0;
    }
    return 0;
  }
  if (contents->empty())
    return 1; // read without an open
  return ServeBytes(contents->data(), contents->size(), offset, buffer, count, out);
}
