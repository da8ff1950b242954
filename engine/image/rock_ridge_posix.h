#pragma once
// The POSIX facts a Rock Ridge record carries beyond the name: the file
// mode of its "PX" entry and the target of a symbolic link that its "SL"
// entries spell out component by component (RRIP 4.1.1 and 4.1.3).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image/sector_reader.h"

class OrvekISONodeObject;

// The longest link target read: what Linux takes for a path.
inline constexpr size_t kMaxLinkTargetBytes = 4095;

enum class LinkRead { None, Found, Damaged };

struct RockRidgePosix {
  bool HasMode = false;
  uint32_t Mode = 0; // st_mode as recorded, type bits included
  LinkRead Link = LinkRead::None;
  std::string LinkTarget; // when Found: never empty, no NUL byte
};

// Reads both from a directory record and its continuation areas (the first
// "PX" of 12 bytes or more counts). A target is Damaged when a component
// runs past its entry, a component kind is not one a link can hold here
// (the volume root, the host), it holds a NUL byte, it is empty, or it
// passes kMaxLinkTargetBytes.
RockRidgePosix ReadRockRidgePosix(const uint8_t *record, const SectorReader &read);

// The same for a node read from an image with Rock Ridge (its SystemUse);
// nothing for any other node.
RockRidgePosix ReadRockRidgePosix(OrvekISONodeObject &node);

// The permission bits an extracted file or folder gets from its recorded
// mode: the recorded ones without set-user-ID, set-group-ID and sticky
// bits, which an image has no business handing out, and without those the
// process's umask takes away, as for any file the user makes; the owner is
// always able to write it (a folder also to list and enter it), so that
// what was extracted can be extracted over, changed or removed again.
uint32_t ExtractedPermissions(uint32_t recordedMode, bool folder);
