/*
 * Turns engine error codes into fixed English messages, maps write errno values onto engine codes,
 * and builds the note for a file left unextracted after the disk filled. EngineErrorText picks a
 * message by code. GetEngineErrorText copies it into a fresh 1024-char buffer, which
 * NoteSkippedEntry reads through GetData after casting its int code to uint32_t.
 */
#include "engine/image/iso_error.h"

#include <cerrno>
#include <cstring>

namespace {

// The texts are shown and printed exactly as they stand, spelling included;
// translations elsewhere use them as their defaults.
const char *EngineErrorText(uint32_t code) {
  // Any code without a case here gets "Unknown Error", so a new ISO_ERR_ constant needs its own
  // case to show a real message.
  switch (code) {
  case ISO_ERR_SUCCESS: return "ISO action is succeed";
  case ISO_ERR_FAILED: return "ISO action is Failed";
  case ISO_ERR_NOT_IMAGE: return "Can't find the file or file isn't CD image file!";
  case ISO_ERR_SIZE_NOT_ALIGNED: return "The ISO file size doesn't align with 2048";
  case ISO_ERR_TOO_SMALL: return "The ISO file size must be large 32K";
  case ISO_ERR_READ: return "Fail to read the ISO file";
  case ISO_ERR_NO_PRIMARY: return "Missing primary volumn in the ISO file";
  case ISO_ERR_NO_SUPPLEMENTARY: return "Missing supplement volumn in the ISO file";
  case ISO_ERR_NO_TERMINATOR: return "Missing terminate volumn in the ISO file";
  case ISO_ERR_OPEN_FILE: return "Can't open file";
  case ISO_ERR_NOT_OPENED: return "No file has been opened!";
  case ISO_ERR_BAD_DIRECTORY: return "Found an invalid directory in the ISO file!";
  case ISO_ERR_BAD_FILE_ENTRY: return "Found an invalid file entry in the ISO file!";
  case ISO_ERR_LOAD_FILE: return "Can't load the specified file";
  case ISO_ERR_FILE_TOO_LARGE: return "Added file is too large";
  case ISO_ERR_FILE_EXISTS: return "Added file has already been existed";
  case ISO_ERR_NO_SPACE: return "No enough space to add file or directory!";
  case ISO_ERR_NO_BOOT: return "Not found bootable volume!";
  case ISO_ERR_BAD_BOOT_IMAGE: return "Invalid boot image file!";
  case ISO_ERR_DISK_FULL: return "No enough disk space!";
  case ISO_ERR_BAD_DISK_FORMAT: return "Invalid disk format!";
  case ISO_ERR_NO_DISC: return "No disk in driver";
  case ISO_ERR_WRITE_IMAGE: return "Can't write CD image file!";
  case ISO_ERR_WRONG_DISC: return "Can't continue session on incorrect disc!";
  case ISO_ERR_CANNOT_CONTINUE: return "Can't continue session on the current disc!";
  case ISO_ERR_CANNOT_EXPAND_VOLUME:
    return "You have added a new volume descriptor(Such as Joliet, UDF, Boot Record etc.). However, OrvekISO "
           "can't expand the original volume set on the current disc.";
  case ISO_ERR_NOTHING_MODIFIED: return "You haven't modified any files on the disc yet.";
  case ISO_ERR_DISC_CLOSED:
    return "It is no possibility of appending a new session as the disc has been already closed.";
  case ISO_ERR_NO_MEMORY: return "No enough memory!";
  case ISO_ERR_DVD_BAD_IFO: return "DVD Video error: Either VIDEO_TS.IFO or VTS_xx_0.IFO is an invalid IFO!";
  case ISO_ERR_DVD_LENGTH: return "DVD Video error: The video length doesn't match the length issued by IFO file!";
  case ISO_ERR_DVD_MULTISESSION: return "DVD Video error: You can't continue multi-session on DVD VIDEO Disc.";
  case ISO_ERR_DVD_MISSING: return "DVD Video error: Missing files or folders.";
  case ISO_ERR_CANNOT_SAVE_DAMAGED: return "The image has entries that could not be read; saving would lose them.";
  case ISO_ERR_ADDING_OWN_IMAGE: return "The file is the image being edited; it can't be added to itself.";
  case ISO_ERR_PAST_IMAGE_END: return "The entry's sectors lie past the end of the image.";
  case ISO_ERR_IMAGE_CUT_SHORT:
    return "The image is cut short: its data file ends before the last sector its track table lists.";
  case ISO_ERR_IMAGE_REPLACED: return "The image file has been replaced or changed since it was opened.";
  case ISO_ERR_CD_SECTORS_ON_DVD:
    return "The image holds Mode 2 Form 2 sectors (the MPEG files of a Video CD) or audio tracks, which a DVD cannot "
           "hold: burn it onto a CD.";
  case ISO_ERR_UDF_TAG_CRC: return "UDF error: TAG is damaged(CRC)!";
  // Both UDF tag codes share one message, so they can't be told apart by their text.
  case ISO_ERR_UDF_UNEXPECTED_TAG:
  case ISO_ERR_UDF_WRONG_TAG: return "UDF error: encountered an unexpected TAG!";
  case ISO_ERR_UDF_NO_ANCHOR: return "UDF error: can't found anchor volume descriptor!";
  case ISO_ERR_UDF_BAD_FILESET: return "UDF error: FileSet ID of the image was corrupt!";
  case ISO_ERR_UDF_TOO_MANY_PARTITIONS: return "UDF error: Too many partition!";
  case ISO_ERR_UDF_NO_PARTITION: return "UDF error: missing partition!";
  case ISO_ERR_UDF_VAT: return "UDF error: can't load virtual partition table!";
  case ISO_ERR_UDF_VAT_MEMORY: return "UDF error: can't load virtual partition table(memory)!";
  case ISO_ERR_UDF_BAD_ADDRESS: return "UDF error: invalid address!";
  default: return "Unknown Error";
  }
}

} // namespace

// ENOSPC (no space left on the device) and EDQUOT (quota exceeded) both become ISO_ERR_DISK_FULL.
// Any other errno, 0 and EACCES included, becomes ISO_ERR_FAILED.
int WriteFailureCode(int error) { return error == ENOSPC || error == EDQUOT ? ISO_ERR_DISK_FULL : ISO_ERR_FAILED; }

// The path is wrapped in single quotes exactly as given, with no escaping. A path a\b gives "'a\b'
// was not extracted: the disk was full before it".
std::string NotTriedForFullDiskText(const std::string &path) {
  return "'" + path + "' was not extracted: the disk was full before it";
}

// Copies strlen+1 bytes, so the terminator comes along. This relies on every message above being
// shorter than 1024 bytes; the longest is well under 200. Bytes past the terminator are left as
// the buffer held them, and each call returns its own buffer.
_bufferPtr<char> GetEngineErrorText(uint32_t code) {
  _bufferPtr<char> text(1024);
  const char *source = EngineErrorText(code);
  std::memcpy(text.GetData(), source, std::strlen(source) + 1);
  return text;
}
