// Fixed English texts of the disk-image error codes (not translated).
#include "Torvekdiskimage.h"

// Some codes share one text: DI_ERR_BAD_FOLDER with DI_ERR_FOLDER_READ, and the three
// cluster-chain codes with each other.
const char *GetDiskImageErrorText(uint32_t code) {
  switch (code) {
  case DI_ERR_OPEN: return "Failed to open disk image file!";
  case DI_ERR_NOT_FAT:
    return "Invalid the disk image file(At present,OrvekISO only supports disk image with FAT12/FAT16 format)!";
  case DI_ERR_BAD_FOLDER:
  case DI_ERR_FOLDER_READ: return "Found the invalid folder in disk image file.";
  case DI_ERR_BAD_CLUSTER:
  case DI_ERR_CHAIN_ZERO:
  case DI_ERR_CHAIN_END: return "Found an invalid clust number.";
  case DI_ERR_NO_SPACE: return "No enough space to add files and folders.";
  case DI_ERR_ADD_FAILED: return "Failed to add files or folders into the specified folders.";
  case DI_ERR_TOO_LARGE: return "The files you added is too large.";
  case DI_ERR_NOT_FOUND: return "Can't found the specified file.";
  case DI_ERR_TOO_MANY_BOOT_ITEMS:
    return "The multi-boot image has more than 90 items; a boot menu offers at most 90, one key each.";
  case DI_ERR_TEXT_TOO_LONG:
    return "The multi-boot image's information or help text is longer than a multi-boot image holds: at most 25 "
           "lines of 80 characters.";
  case DI_ERR_SAVE_OVER_ITEM_SOURCE:
    return "The multi-boot image can't be saved over the boot image file of one of its items; please choose another "
           "file.";
  // Any code not listed above, such as an engine code passed through the layer, gives null, so a
  // caller needs some other source of text for it.
  default: return nullptr;
  }
}
