#include "engine/writer/in_place_journal.h"

#include <algorithm>
#include <cstring>

#include "engine/image/container_base.h"
#include "engine/image/udf_tag.h"
#include "platform/byte_order.h"
#include "platform/file.h"

InPlaceJournal::InPlaceJournal(OrvekFile &file, uint64_t length, std::string path, int64_t physicalLength)
    : file_(file), length_(length), path_(std::move(path)), physical_length_(physicalLength), end_(length) {}

void InPlaceJournal::SetAnchor(const uint8_t *anchor) {
  std::memcpy(anchor_, anchor, kSectorBytes);
  has_anchor_ = true;
}

// The anchors behind a volume's end are written as one run ending in an
// anchor of its own: no copy is needed behind it.
bool InPlaceJournal::EndsInAnchor(const uint8_t *bytes, uint64_t offset, uint64_t length) const {
  if (length < kSectorBytes || (offset + length) % kSectorBytes != 0)
    return false;
  const uint8_t *last = bytes + length - kSectorBytes;
  return get_le16(last) == UDF_TAG_ANCHOR && get_le32(last + 12) == (offset + length) / kSectorBytes - 1;
}

int InPlaceJournal::BeforeWrite(const void *bytes, uint64_t offset, uint64_t length) {
  const auto *in = static_cast<const uint8_t *>(bytes);
  if (offset < length_ && !committed_) {
    const uint64_t count = std::min(length, length_ - offset);
    if (keep_everything_ || kept_bytes_ + count <= kKeptBytes) {
      Kept kept{offset, std::vector<uint8_t>(size_t(count))};
      if (file_.Seek(int64_t(offset), 0) != 0 || file_.Read(kept.bytes.data(), kept.bytes.size()) != count)
        complete_ = false;
      else {
        kept_bytes_ += count;
        kept_.push_back(std::move(kept));
      }
    } else {
      complete_ = false;
    }
  }
  const uint64_t end = offset + length;
  // The file's last sector is about to be overwritten, or the file to grow:
  // the anchor goes behind the write first.
  if (has_anchor_ && end + kSectorBytes > end_ && !EndsInAnchor(in, offset, length)) {
    const uint64_t sector = (end + kSectorBytes - 1) / kSectorBytes;
    uint8_t guard[kSectorBytes];
    std::memcpy(guard, anchor_, kSectorBytes);
    put_le32(guard + 12, uint32_t(sector));
    guard[4] = UdfTagChecksum(guard);
    if (file_.Seek(int64_t(sector * kSectorBytes), 0) != 0 || file_.Write(guard, kSectorBytes) != kSectorBytes)
      return 1;
    end_ = std::max(end_, (sector + 1) * kSectorBytes);
  }
  end_ = std::max(end_, end);
  return 0;
}

bool InPlaceJournal::WriteBack() {
  bool back = true;
  for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept)
    back &= file_.Seek(int64_t(kept->offset), 0) == 0 &&
            file_.Write(kept->bytes.data(), kept->bytes.size()) == kept->bytes.size();
  return back;
}

bool InPlaceJournal::CutToOldLength() {
  if (end_ <= length_ || physical_length_ < 0)
    return true;
  platform::File file;
  return file.Open(path_, platform::OpenMode::ReadWrite) && file.Truncate(physical_length_);
}

bool InPlaceJournal::Restore() {
  if (committed_ || !WriteBack())
    return false;
  // The cut only follows a complete write-back: what the failed write left
  // is a readable volume, and the new one may already be in force over
  // sectors behind the old end.
  if (complete_)
    CutToOldLength();
  return true;
}
