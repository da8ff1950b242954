/*
 * Deletes every entry of one folder that matches a pattern, prints a line naming each one, and
 * marks the image modified only when at least one entry was removed.
 */
#include <cstdio>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "console/image_commands.h"
#include "console/messages.h"
#include "platform/text.h"

void DeleteMatching(const char *pattern, OrvekISONodeTree *folder) {
  // Collected first, so that removing entries does not disturb the walk.
  const std::vector<OrvekISONodeObject *> doomed = MatchingEntries(folder, pattern, true);
  for (OrvekISONodeObject *entry : doomed) {
    std::printf(entry->IsFolder() ? kMsgDeletingFolder : kMsgDeletingFile,
                platform::ShownText(entry->Name.GetData()).c_str());
    folder->RemoveChild(entry);
  }
  if (!doomed.empty())
    folder->Image->SetModified(1);
}
