/*
 * Sets or clears the hidden attribute on the matching children of a folder, printing each name.
 * Each matched entry is marked as modified, and the image too when anything matched, so that a
 * save writes the changes.
 */
#include <cstdio>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "console/image_commands.h"
#include "console/messages.h"
#include "platform/text.h"

void SetHidden(const char *pattern, OrvekISONodeTree *folder, int hide) {
  const std::vector<OrvekISONodeObject *> entries = MatchingEntries(folder, pattern, true);
  for (OrvekISONodeObject *entry : entries) {
    std::printf(hide ? kMsgHiding : kMsgUnhiding, platform::ShownText(entry->Name.GetData()).c_str());
    if (hide)
      entry->Attributes |= NODE_ATTR_HIDDEN;
    else
      entry->Attributes &= ~uint32_t(NODE_ATTR_HIDDEN);
    // The entry's record changes, so a save in place must write it again.
    entry->SetModified(1);
  }
  if (!entries.empty())
    folder->Image->SetModified(1);
}
