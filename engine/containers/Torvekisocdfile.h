#pragma once
// The track-table image readers: images whose source is a disc's table of
// contents rather than a CUE sheet. Each reader turns its source into a disc
// descriptor; OrvekImageFile fills the CUE container's track table from it,
// puts a sector server (OrvekRAWImage) in the place of the CUE data file and
// mounts a session as CUE sheets do. From then on reading, seeking and
// sector mapping are those of OrvekCUEFile.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/cue_file.h"
#include "engine/containers/disc_descriptor.h"

class OrvekRAWImage;
class OrvekRAWCD;
struct _CDC_HANDLE1;

class OrvekImageFile : public OrvekCUEFile {
public:
  OrvekImageFile() = default;
  ~OrvekImageFile() override;

  // Each reader opens its own format; the base opens nothing.
  bool Open(const char *path, const char *mode) override;
  // Forgets the server, then closes as a CUE container (which deletes the server).
  void Close() override;

  // Fills the track table from the block (read only), loads a new server
  // with it and mounts a session. True when a session was mounted. A
  // failure after the server loaded keeps the server open and the track
  // table filled (an audio-only disc ends this way).
  virtual bool LoadDescriptor(const uint8_t *block);
  // Copies the server's descriptor over a buffer whose first u32 holds its
  // capacity; false without a server or when it does not fit.
  virtual bool CopyDescriptor(void *buffer);
  // Bytes of the server's descriptor, 0 without a server.
  virtual uint32_t GetDescriptorSize();

  // The server of a mounted image; null otherwise.
  OrvekRAWImage *SectorServer() const { return server_; }
  // True when the data file ends before the sectors the table lists (a cut
  // copy); such an image opens, but a conversion or burn of it would not
  // hold the disc.
  bool DataCutShort() const;

protected:
  // Builds the block of a file-based image from rows and loads it.
  bool LoadRows(const std::string &dataPath, const std::string &descriptorPath,
                const std::vector<_ORVEK_TRACK_STRUCTURE> &rows);

private:
  OrvekRAWImage *server_ = nullptr; // the container's open file; not owned through here
};

// A .ccd text descriptor with its .img data file beside it.
class OrvekCCDImageFile : public OrvekImageFile {
public:
  ~OrvekCCDImageFile() override;
  bool Open(const char *path, const char *mode) override;
};

// A binary .mds descriptor and the data file it names (normally .mdf).
class OrvekMDSImageFile : public OrvekImageFile {
public:
  ~OrvekMDSImageFile() override;
  bool Open(const char *path, const char *mode) override;
};

// An .nrg file: sectors, then chunks found through its "NER5" footer.
class OrvekNRGImageFile : public OrvekImageFile {
public:
  ~OrvekNRGImageFile() override;
  bool Open(const char *path, const char *mode) override;
};

// The record handed where a path is expected to open the disc in a drive.
// It starts with "?*\" and a caption text, so it also reads as a title. The
// handle names a drive of the drive list; readers check it against the list
// before they use it, so only a record made in this process opens a drive.
struct _DRIVE_IMAGE_PATH {
  char Text[16];        // "?*\" then the caption with its NUL
  _CDC_HANDLE1 *Drive;  // 8 bytes at 16
  uint32_t MaxTransfer; // bytes per command
  uint32_t Reserved;
};
static_assert(sizeof(_DRIVE_IMAGE_PATH) == 32);

// A record for drive with caption ("CD/DVD Disc" in the main window), cut
// to what fits.
_DRIVE_IMAGE_PATH MakeDriveImagePath(_CDC_HANDLE1 *drive, uint32_t maxTransfer, const char *caption);
// True when path starts with the three characters of a drive record.
bool IsDriveImagePath(const char *path);

// The disc in a drive, as an image.
class OrvekRawCDImageFile : public OrvekImageFile {
public:
  ~OrvekRawCDImageFile() override;
  // path: a _DRIVE_IMAGE_PATH record. False for anything else.
  bool Open(const char *path, const char *mode) override;
  // Writes in place on a random-writable DVD+RW at the read position;
  // bytes written (0 on any other disc).
  size_t Write(const void *buffer, size_t count) override;
  void Close() override;
  // Reads the disc's table and loads it; true when a session was mounted.
  virtual bool OpenDevice(_CDC_HANDLE1 *drive, uint32_t maxTransfer);
  // The drive the disc is read through; null before OpenDevice succeeded.
  _CDC_HANDLE1 *GetDrive() const;

private:
  bool ReadPartialSector(uint32_t sector, uint8_t *user);
  OrvekRAWCD *disc_ = nullptr; // owned by the sector server
};
