#pragma once
// The UDF node writers: a folder writes its children, its directory stream
// and its file entry, a file its file entry; each fills the file identifier
// that names it in its parent's stream. They run over a RecordTarget so that
// the image file and the virtual disc share one path.
#include <cstdint>
#include <vector>

#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/record_target.h"

class OrvekISONodeObject;
class OrvekISONodeTree;
class OrvekISONodeFile;

// Room a caller gives for a node's file identifier descriptor (or the root's
// 16-byte ICB record).
inline constexpr uint32_t kUdfIdentifierSlotBytes = 296;

// What a folder being written offers its child folders: the directory stack
// record, and the first logical block of each child stream listed in
// Dir.UdfLinks, so that the folder can write the children's parent entries
// once its own file entry is final.
struct UdfFolderFrame {
  _PARENT_DIR_CONTROL Dir;
  std::vector<uint32_t> ChildStreamBlocks;
};

// Writes folder (its subtree first). slot gets its file identifier, or the
// root ICB (a long allocation descriptor) when it is the root; may be null.
// parent is the frame of the folder above (null for the root). 0 or an
// ISO_ERROR; every folder on a failing path reports SAVE_ERROR.
int WriteUdfFolder(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *slot, UdfFolderFrame *parent);
// Writes a file's entry (placing its data first when this run has not).
int WriteUdfFile(OrvekISONodeFile *file, RecordTarget &target, uint8_t *slot);
// Either of the two by the node's kind.
int WriteUdfNode(OrvekISONodeObject *node, RecordTarget &target, uint8_t *slot, UdfFolderFrame *parent);

// The node's date as a UDF timestamp.
void NodeUdfTimestamp(const OrvekISONodeObject *node, uint8_t *out);
