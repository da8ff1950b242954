#pragma once
// Pieces shared by the burn routines: the write parameters page, the
// console's own WRITE(10), the image reader and the frame every burn runs in.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/device/burn_pages.h"
#include "engine/device/cdc_records.h"
#include "engine/device/disc_room.h"
#include "engine/image/container_base.h"

// Bytes one WRITE(10) may carry, whatever the drive allows.
inline constexpr uint32_t kBurnChunkCap = 65536;

// The write parameters page (mode page 5) of one burn flavour. Session at
// once closes the disc; SessionAtOnceOpen leaves it open for another session.
enum class WritePage { TrackAtOnce, SessionAtOnce, SessionAtOnceOpen, DvdMinusIncremental, DvdPlus };
// MODE SELECT(10) with that page; true when the drive took it.
bool SelectWritePage(_CDC_HANDLE1 *drive, WritePage page);

// WriteBurnBlocks (the WRITE(10) with a bounded wait for a busy drive) is
// shared with the window's burns.
#include "engine/device/checked_commands.h"
#include "platform/sector_geometry.h"

// The image opened as 2048-byte sectors.
struct BurnImage {
  std::unique_ptr<OrvekFile> reader;
  uint32_t sectors = 0;
};
// Opens path with the reader factory (OpenImageFileReader); 0 on success,
// else the result code (26 no reader, 2 the reader does not open).
int OpenBurnImage(const char *path, BurnImage &image);

// The frame around every burn: StartBurn prints "Burning <path> : ";
// FinishBurn ejects the disc, reports a nonzero code in red and records it
// in ConsoleError; true when the code is 0.
void StartBurn(const char *path);
bool FinishBurn(_CDC_HANDLE1 *drive, int code);
// The words that say where a burn failed (a file and its sector that could
// not be read), printed by FinishBurn under the code's text; StartBurn
// forgets them.
void NoteBurnFailure(const std::string &text);
// Where the engine's room checks leave the room of an image that does not
// fit, for FinishBurn to say how large the image and the free space are;
// StartBurn clears it.
DiscRoom *RefusedRoom();
// CheckDiscRoom of one burn, the room noted for FinishBurn when refused.
int CheckBurnRoom(const DiscRoom &room);
// BurnImageRefusal of the image file at path, with the reason of a read
// that failed noted for FinishBurn.
int RefuseBurnImage(const char *path, bool dvdMedia);
// The steps of one burn routine: 0, or the result code that ended them.
using BurnSteps = int (*)(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
// StartBurn, the steps, FinishBurn.
bool RunBurn(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, BurnSteps steps);

// Writes n sectors of the image from LBA 0 in chunks of chunk sectors,
// then zero sectors up to total (total >= n), the image read ahead by the
// burn's read-ahead cache in a thread of its own. Progress after every chunk,
// or only at multiples of 64 sectors when sparse is set. Then SYNCHRONIZE
// CACHE. 0 when everything was written, else the result code (5 a short
// read, 1 a refused write or cache flush), the percentage already removed.
int WriteImageSectors(_CDC_HANDLE1 *drive, BurnImage &image, uint32_t chunk, uint32_t total, bool sparse);
// The sectors per WRITE(10) for a drive: its maximum transfer capped at
// 64 KiB, in sectors of size bytes; 0 when not even one sector fits.
uint32_t ChunkSectors(uint32_t maxTransfer, uint32_t size);

// Blocks before the last possible lead-out of the CD in the drive, from its
// MSF address; 0 when the disc information does not say, or when the drive
// reports a DVD+R (which a CD burn must not touch).
uint32_t WritableCdBlocks(_CDC_HANDLE1 *drive);

// The texts around closing a complete burn.
void PrintClosing();
void PrintBurnOk();
