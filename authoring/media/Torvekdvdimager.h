#pragma once
// TOrvekDVDControl: a DVD-Video image. Its tree holds AUDIO_TS and VIDEO_TS
// with the video manager and title set files, and every save or disc layout
// puts those files at the sectors their IFO headers declare (players find the
// title sets by those sectors, not through the file systems). The ISO 9660
// and UDF structures and any other file are left to the engine's writers,
// which ask this object for each file's place through the save callback.
#include <cstdint>
#include <string>

#include "Torvekisoobject.h"
#include "growable_array.h"

class OrvekISONodeFile;
class OrvekISONodeObject;
class OrvekISONodeTree;

// One planned place: a file (Node) or a reserved gap (Node null) at Start for
// Count sectors. Extent is the run's allocator record once reserved (an
// _SECTOR_EXTENT of a save, a _CD_SECTOR_EXTENT of a disc layout), null
// until then and when the reservation failed.
struct _OBJ_FIX_BLOCK {
  OrvekISONodeObject *Node = nullptr;
  void *Extent = nullptr;
  uint32_t Start = 0;
  uint32_t Count = 0;
};

class TOrvekDVDControl : public OrvekISOControl {
public:
  // The video manager's IFO always starts here: the sectors in front of it
  // hold the volume descriptors and the directories of both file systems.
  static constexpr uint32_t kVideoManagerSector = 284;

  TOrvekDVDControl() = default;
  ~TOrvekDVDControl() override;

  // Saves with every IFO, VOB and BUP at its planned place. As the base, or
  // ISO_ERR_DVD_BAD_IFO / _DVD_LENGTH / _DVD_MISSING before anything is written.
  int SaveAs(const char *path, SaveCallback callback, uintptr_t user) override;
  // Always 1: the planned places cannot be kept when other files move, so a
  // DVD-Video image is only ever saved whole.
  int SaveInPlace(SaveCallback callback, uintptr_t user) override;
  // As the base, or 43, 44, 46, and ISO_ERR_DVD_MULTISESSION for a disc whose
  // layout does not start at sector 0 (the IFO places are absolute).
  int WriteDiscLayout(OrvekCDMemMgr *disc, SaveCallback callback, uintptr_t user) override;

  // Makes a new image of the DVD-Video folder whose VIDEO_TS.IFO is at path:
  // 0; ISO_ERR_NOT_OPENED when the IFO cannot be opened; ISO_ERR_FAILED when
  // it is not a video manager IFO; else the error of adding the IFO.
  int ImportDVDVideoFolder(const char *path);
  // Opens an image file that holds a DVD-Video tree (arguments as OpenImage):
  // 0; ISO_ERR_FAILED when the image does not open or its VIDEO_TS.IFO is
  // unreadable or no video manager; ISO_ERR_DVD_MISSING for another tree.
  int OpenDVDVideoImage(const char *path, int generic, OpenTimeCallback callback, void *userData);

  // The plan of the last save or layout, in planning order. The extents
  // belong to that run's allocator and are forgotten when it ends; the
  // places stay for whoever wants to know where the files went.
  _Array<_OBJ_FIX_BLOCK> FixBlocks{128};

private:
  // The video manager's IFO of the tree (VIDEO_TS.IFO in VIDEO_TS, with
  // AUDIO_TS beside it), unread; null when the tree is not there.
  OrvekISONodeFile *ManagerIfo();
  // Fills FixBlocks from the IFO headers of the tree. 0 or 43, 44, 46.
  int PlanFixedBlocks();
  // Adds one row and returns the sector after it.
  uint32_t PlanRow(OrvekISONodeObject *node, uint32_t start, uint32_t count);
  // The code for an IFO the plan cannot use: readError (naming the file in
  // LastErrorText) when it failed to read, else ISO_ERR_DVD_BAD_IFO.
  int IfoFailure(const OrvekISONodeFile *ifo, int readError);
  // Drops the extents of a finished run (its allocator owns and frees them).
  void ForgetReservations();
};

// True when image is open, its root holds the folders AUDIO_TS and VIDEO_TS,
// and VIDEO_TS holds a VIDEO_TS.IFO whose first bytes read "DVDVIDEO-VMG"
// in any case.
bool IsDVDVideo(OrvekISOControl *image);
