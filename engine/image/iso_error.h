#pragma once
// The engine's error codes: 0 for success, otherwise one of the values below.
// Operations return them as plain integers; a few return values that have no
// name here (250 + a UDF tag-check kind).
#include <cstdint>
#include <string>

#include "engine/image/buffer_ptr.h"

enum ISO_ERROR : int {
  ISO_ERR_SUCCESS = 0,
  ISO_ERR_FAILED = 1,
  ISO_ERR_NOT_IMAGE = 2,
  ISO_ERR_SIZE_NOT_ALIGNED = 3,
  ISO_ERR_TOO_SMALL = 4,
  ISO_ERR_READ = 5,
  ISO_ERR_NO_PRIMARY = 6,
  ISO_ERR_NO_SUPPLEMENTARY = 7,
  ISO_ERR_NO_TERMINATOR = 8,
  ISO_ERR_OPEN_FILE = 9,
  ISO_ERR_NOT_OPENED = 10,
  ISO_ERR_BAD_DIRECTORY = 11,
  ISO_ERR_BAD_FILE_ENTRY = 12,
  ISO_ERR_LOAD_FILE = 13,
  ISO_ERR_FILE_TOO_LARGE = 14,
  ISO_ERR_FILE_EXISTS = 15,
  ISO_ERR_NO_SPACE = 16,
  ISO_ERR_NO_BOOT = 17,
  ISO_ERR_BOOT_RECORD_MISPLACED = 18,
  ISO_ERR_BAD_BOOT_CATALOG = 19,
  ISO_ERR_BAD_BOOT_IMAGE = 20,
  ISO_ERR_CREATE_FILE = 21,
  ISO_ERR_EMPTY_NAME = 22,
  ISO_ERR_NO_PARENT_CONTEXT = 23,
  ISO_ERR_DISK_FULL = 24,
  ISO_ERR_EXTENT_BUSY = 25,
  ISO_ERR_NO_READER = 26, // no reader takes a burn's image file; it has no text of its own
  ISO_ERR_BAD_DISK_FORMAT = 27,
  ISO_ERR_NO_DISC = 29,
  ISO_ERR_WRITE_IMAGE = 31,
  ISO_ERR_BAD_MULTIBOOT_FILE = 34,
  ISO_ERR_BAD_MBI = ISO_ERR_BAD_MULTIBOOT_FILE, // the name the multi-boot container code uses
  ISO_ERR_NO_BOOT_ITEM = 35,
  ISO_ERR_NO_MBI_ITEM = ISO_ERR_NO_BOOT_ITEM,
  ISO_ERR_WRONG_DISC = 36,
  ISO_ERR_CANNOT_CONTINUE = 37,
  ISO_ERR_CANNOT_EXPAND_VOLUME = 38,
  ISO_ERR_NOTHING_MODIFIED = 39,
  ISO_ERR_DISC_CLOSED = 40,
  ISO_ERR_NO_MEMORY = 41,
  ISO_ERR_DVD_BAD_IFO = 43,
  ISO_ERR_DVD_LENGTH = 44,
  ISO_ERR_DVD_MULTISESSION = 45,
  ISO_ERR_DVD_MISSING = 46,
  ISO_ERR_CANNOT_SAVE_DAMAGED = 47, // entries of the opened image could not be read: a save would drop them
  ISO_ERR_ADDING_OWN_IMAGE = 48,    // the file to add is the opened image's own file
  ISO_ERR_PAST_IMAGE_END = 49,      // an entry's sectors lie past the end of the image
  ISO_ERR_IMAGE_CUT_SHORT = 50,     // a track-table image's data file ends before its table does
  ISO_ERR_IMAGE_REPLACED = 51,      // the image's file was replaced or changed since it was opened
  ISO_ERR_CD_SECTORS_ON_DVD = 52,   // a BIN's Form 2 sectors or audio tracks, which a DVD cannot hold
  ISO_ERR_UDF_TAG_CRC = 201,
  ISO_ERR_UDF_UNEXPECTED_TAG = 211,
  ISO_ERR_UDF_WRONG_TAG = 212,
  ISO_ERR_UDF_NO_ANCHOR = 213,
  ISO_ERR_UDF_BAD_FILESET = 214,
  ISO_ERR_UDF_TOO_MANY_PARTITIONS = 215,
  ISO_ERR_UDF_NO_PARTITION = 216,
  ISO_ERR_UDF_VAT = 217,
  ISO_ERR_UDF_VAT_MEMORY = 218,
  ISO_ERR_UDF_BAD_ADDRESS = 219,
};

// The code of a write to disk that failed with the system's error `error`:
// ISO_ERR_DISK_FULL when the file system (or the user's quota) has no room
// left, so the message names the cause; otherwise ISO_ERR_FAILED.
int WriteFailureCode(int error);

// The line naming an entry (by its path) that an extraction never tried
// because the disk filled up before it: a run that stops there must not
// leave the user to guess which entries are missing.
std::string NotTriedForFullDiskText(const std::string &path);

// A new 1024-byte buffer holding the code's fixed English text, or
// "Unknown Error" for a code without one. The caller owns the buffer.
_bufferPtr<char> GetEngineErrorText(uint32_t code);
