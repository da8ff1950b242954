/*
 * Decides from node and image flags whether a record carries a CD-XA field and whether a file's
 * identifier carries a version suffix, and builds that field. AppendNodeXaField takes one of two
 * paths. A node with no XaForm but with a form read from its record keeps the read field. Any
 * other node gets a field composed from XaForm, with the file's ProviderTag as the file number.
 */
#include "engine/writer/xa_field.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/writer/directory_record.h"
#include "engine/writer/record_fit.h"
#include "platform/byte_order.h"

namespace {

// Attribute bits of the sector form (CD-XA): Mode 2 Form 1, Mode 2 Form 2,
// interleaved, CD-DA.
constexpr uint16_t kXaFormBits = 0x0800 | 0x1000 | 0x2000 | 0x4000;
constexpr uint16_t kXaForm1Bit = 0x0800;

} // namespace

bool CarriesXaField(const OrvekISONodeObject *node) {
  return node->XaForm != 0 || node->Image->Psp != 0 || node->Image->XaRecords != 0;
}

bool CarriesVersionSuffix(const OrvekISONodeObject *node) {
  // A PSP layout turns the suffix off, unless the node has its own XaForm.
  return node->XaForm != 0 || (node->Image->XaRecords != 0 && node->Image->Psp == 0);
}

uint32_t AppendNodeXaField(uint8_t *record, const OrvekISONodeObject *node, bool plainData) {
  const bool folder = node->IsFolder();
  // A Video CD layout sets the forms of its nodes itself.
  if (node->XaForm == 0 && node->RecordXaForm != 0) {
    uint8_t field[kXaFieldBytes];
    // All four form bits are cleared and Form 1 alone is set, keeping the other attribute bits.
    // For example, 0x1000 | other becomes 0x0800 | other.
    if (plainData)
      FillXaField(field, uint16_t((node->RecordXaAttributes & ~kXaFormBits) | kXaForm1Bit), 0);
    else
      FillXaField(field, node->RecordXaAttributes, node->RecordXaFileNumber);
    // The read owner id is written big-endian over the field's first four bytes after FillXaField.
    put_be32(field, node->RecordXaOwner);
    return AppendSystemUse(record, field, sizeof field);
  }
  const uint8_t fileNumber = folder ? 0 : static_cast<const OrvekISONodeFile *>(node)->ProviderTag;
  return AppendXaField(record, XaAttributes(node->XaForm, folder), fileNumber);
}
