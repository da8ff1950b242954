/*
 * Reads Rock Ridge POSIX facts from a directory record's system-use area: the mode from the first
 * PX entry and a symbolic link target built from every SL entry. SuspForEachEntry walks the
 * entries through the given SectorReader, and LinkBuilder joins SL components across entries into
 * one path. The node overload first rebuilds the record from the node's system-use copy.
 * ExtractedPermissions turns a recorded mode into the permissions an extracted entry gets.
 */
#include "engine/image/rock_ridge_posix.h"

#include <array>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "engine/image/susp.h"
#include "engine/image/system_use_copy.h"
#include "platform/byte_order.h"
#include "platform/umask.h"

namespace {

// SL component flags (RRIP 4.1.3.1).
constexpr uint8_t kComponentContinues = 0x01;
constexpr uint8_t kComponentCurrent = 0x02;
constexpr uint8_t kComponentParent = 0x04;
constexpr uint8_t kComponentRoot = 0x08;
constexpr uint8_t kComponentVolumeRoot = 0x10;
constexpr uint8_t kComponentHost = 0x20;
// An SL entry: header, flags, then the component records.
constexpr size_t kSlComponentsOffset = 5;

// Appends the components of one SL entry to the target being built.
class LinkBuilder {
public:
  // Each component needs two header bytes plus its stated length inside the entry: entry length 10
  // with a component at 5 claiming 4 bytes leaves only 3, so the entry is refused.
  bool Add(const uint8_t *entry, size_t length) {
    size_t pos = kSlComponentsOffset;
    while (pos < length) {
      if (length - pos < 2 || entry[pos + 1] > length - pos - 2)
        return false;
      const uint8_t flags = entry[pos];
      const uint8_t bytes = entry[pos + 1];
      const char *content = reinterpret_cast<const char *>(entry + pos + 2);
      pos += 2 + size_t(bytes);
      // Volume-root and host components are refused, which marks the whole link damaged.
      if (flags & (kComponentVolumeRoot | kComponentHost))
        return false;
      // A component flagged to continue joins the next with no separator: "a" flagged to continue,
      // then "b", gives "ab"; without the flag, "a/b".
      if (!continuing_ && separatorDue_)
        target_ += '/';
      if (flags & kComponentRoot) {
        // Only the first component can be the root: "/" then follows.
        if (!target_.empty())
          return false;
        target_ = "/";
        separatorDue_ = false;
        continuing_ = false;
        continue;
      }
      if (flags & kComponentCurrent)
        target_ += '.';
      else if (flags & kComponentParent)
        target_ += "..";
      else
        target_.append(content, bytes);
      continuing_ = (flags & kComponentContinues) != 0;
      separatorDue_ = true;
      // Checked after every component, so the target never grows past kMaxLinkTargetBytes and
      // never keeps an embedded NUL.
      if (target_.size() > kMaxLinkTargetBytes || target_.find('\0') != std::string::npos)
        return false;
    }
    return true;
  }
  bool Finish(std::string &target) const {
    if (target_.empty())
      return false;
    target = target_;
    return true;
  }

private:
  std::string target_;
  bool continuing_ = false;   // the last component goes on in the next one
  bool separatorDue_ = false; // a '/' comes before the next component
};

} // namespace

RockRidgePosix ReadRockRidgePosix(const uint8_t *record, const SectorReader &read) {
  RockRidgePosix facts;
  LinkBuilder link;
  bool sawLink = false, damaged = false;
  const int walked = SuspForEachEntry(record, read, [&](const uint8_t *entry, size_t length) {
    // Only the first PX entry of at least 12 bytes sets the mode; later ones are ignored.
    if (SuspEntryIs(entry, "PX") && length >= 12 && !facts.HasMode) {
      facts.HasMode = true;
      facts.Mode = get_le32(entry + 4);
    } else if (SuspEntryIs(entry, "SL") && !damaged) {
      sawLink = true;
      damaged = length < kSlComponentsOffset || !link.Add(entry, length);
    }
    return true;
  });
  if (sawLink) {
    // A walk that did not finish cleanly damages the link too, while a mode already read stays;
    // without any SL entry Link keeps its default.
    damaged = damaged || walked != 0 || !link.Finish(facts.LinkTarget);
    facts.Link = damaged ? LinkRead::Damaged : LinkRead::Found;
    if (damaged)
      facts.LinkTarget.clear();
  }
  return facts;
}

// Gives empty facts when the image was not read with Rock Ridge, the node has no system-use copy,
// or the copy cannot be turned back into a record.
RockRidgePosix ReadRockRidgePosix(OrvekISONodeObject &node) {
  const _bufferPtr<unsigned char> &copy = node.SystemUse;
  std::array<uint8_t, kSystemUseRecordBytes> record;
  if (!node.Image->RockRidgeRead || copy.GetSize() <= 0 ||
      !RecordOfSystemUseCopy(copy.GetData(), size_t(copy.GetSize()), record.data()))
    return {};
  return ReadRockRidgePosix(record.data(), node.Image->MakeSectorReader());
}

// Keeps the recorded permission bits the umask allows, then always grants owner write, and owner
// read and execute too for folders: a file recorded 0444 under umask 022 gives 0644, and a folder
// recorded 0555 gives 0755.
uint32_t ExtractedPermissions(uint32_t recordedMode, bool folder) {
  return (recordedMode & 0777 & ~platform::ProcessUmask()) | (folder ? uint32_t(S_IRWXU) : uint32_t(S_IWUSR));
}
