#pragma once
// The disk-image layer: one open floppy-style image file (OrvekDIControl) and
// its tree of folder and file nodes (OrvekDIObject). The bases are generic:
// most of their virtual operations answer 1 ("not supported"); the FAT
// classes (Torvekfatimage.h) give them their meaning. The main window, the
// save and extract dialogs and the properties dialog work through these
// operations only.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/image/Torvekisoobject.h" // SaveCallback
#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"
#include "platform/file_stamp.h"

class OrvekRAWFile;
class OrvekDIObject;
class OrvekDIOuputControl;

// Disk-image error codes; 0 is success and 1 a generic failure throughout
// the layer, engine codes pass through where an engine routine is called.
enum DI_ERROR : int {
  DI_ERR_OPEN = 0x40002,
  DI_ERR_NOT_FAT = 0x40003,
  DI_ERR_BAD_FOLDER = 0x40004,
  DI_ERR_BAD_CLUSTER = 0x40005,
  DI_ERR_CHAIN_ZERO = 0x40006,
  DI_ERR_CHAIN_END = 0x40007,
  DI_ERR_FOLDER_READ = 0x40008,
  DI_ERR_NO_SPACE = 0x40009,
  DI_ERR_ADD_FAILED = 0x4000A,
  DI_ERR_TOO_LARGE = 0x4000B,
  DI_ERR_NOT_FOUND = 0x4000C,
  // A multi-boot container has more items than a boot menu offers.
  DI_ERR_TOO_MANY_BOOT_ITEMS = 0x4000D,
  // A multi-boot container's information or help text is longer than a
  // container holds (a screen's worth: 25 lines of 80 characters).
  DI_ERR_TEXT_TOO_LONG = 0x4000E,
  // A multi-boot container would be saved over a boot image it reads.
  DI_ERR_SAVE_OVER_ITEM_SOURCE = 0x4000F,
};

// The fixed English text of a disk-image error code; null for any other code.
const char *GetDiskImageErrorText(uint32_t code);

// Node flags.
enum : uint32_t {
  DI_READONLY = 0x1,
  DI_HIDDEN = 0x2,
  DI_FOLDER = 0x4,
  DI_SYSTEM = 0x10,
  DI_NEW = 0x1000, // content not in the image file yet (added from disk or made new)
};

// A broken-down local time, as FAT entries hold it.
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// Progress of extraction: (user data, node, bytes done); done is 0 when a node starts.
using DIExtractCallback = void (*)(uintptr_t user, OrvekDIObject *node, uint64_t done);

// The file under a disk image, with its length measured when it was opened.
class OrvekDIRawFile {
public:
  OrvekDIRawFile() = default;
  OrvekDIRawFile(const OrvekDIRawFile &) = delete;
  OrvekDIRawFile &operator=(const OrvekDIRawFile &) = delete;
  virtual ~OrvekDIRawFile();
  // Opens path with an OpenRawFile mode and measures its length.
  virtual bool Open(const char *path, const char *mode);
  // Bytes transferred.
  virtual size_t Read(void *buffer, size_t n);
  virtual size_t Write(const void *buffer, size_t n);
  // whence 0 from the start, 2 from the end; 0 when done.
  virtual int Seek(uint32_t offsetLow, int32_t offsetHigh, int whence);
  virtual int64_t Tell();
  virtual void Close();
  virtual bool IsOpen();
  // Creates or empties path for writing ("wb"); the length is not measured.
  virtual bool Create(const char *path);
  // The open file's descriptor; -1 while none is open.
  int Descriptor() const;

  OrvekRAWFile *File = nullptr;
  uint64_t Length = 0;
};

// One open disk image.
class OrvekDIControl {
public:
  OrvekDIControl();
  OrvekDIControl(const OrvekDIControl &) = delete;
  OrvekDIControl &operator=(const OrvekDIControl &) = delete;

  virtual ~OrvekDIControl();
  // A new empty image of a kind the subclass knows; 1 in the base.
  virtual int NewImage(unsigned type);
  // Clear, then open path for update; 0 or DI_ERR_OPEN.
  virtual int Open(const char *path);
  // 1 in the base.
  virtual int SaveAs(const char *path, SaveCallback callback, uintptr_t user);
  virtual int Save(SaveCallback callback, uintptr_t user);
  // Clear; 0.
  virtual int Close();
  virtual uint8_t IsOpen();
  // Back to the empty state (Untitled and TempImagePath stay).
  virtual void Clear();
  // 1 in the base, outputs untouched.
  virtual int GetSpace(uint64_t &used, uint64_t &total);
  virtual uint8_t IsNewImage();

  void SetModified(uint8_t flag) { Modified = flag; }

  uint8_t Modified = 0;
  _bufferPtr<char> VolumeLabel;
  _bufferPtr<char> ImagePath;
  OrvekDIRawFile *ImageFile = nullptr;
  uint8_t Opened = 0;
  OrvekDIObject *Root = nullptr;
  // Set by the extract dialog, polled between children of a folder extraction.
  std::atomic<uint8_t> Cancelled{0};
  int32_t UnitSize = 512;
  int32_t UnitMask = 511;
  uint8_t Untitled = 0;
  _bufferPtr<char> TempImagePath;
  // The file ImageFile holds as Open found it (or the last save in place
  // left it); invalid while none is open. A save in place compares it with
  // that file and with what the image's name leads to now.
  platform::FileStamp OpenedFile;
  // After a failed open, save or extraction: the file that could not be
  // read (and where), so that the user learns which one failed. Each open
  // and save starts it empty; an extraction's caller empties it first.
  std::string LastErrorText;
};

// One node of a disk image's tree.
class OrvekDIObject {
public:
  OrvekDIObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name);
  OrvekDIObject(const OrvekDIObject &) = delete;
  OrvekDIObject &operator=(const OrvekDIObject &) = delete;

  virtual ~OrvekDIObject();
  // Takes the node from a 32-byte directory entry and its long name (or null).
  virtual int LoadFromEntry(const uint8_t *entry, const char *longName);
  // Takes the node from a disk file or folder.
  virtual int LoadFromDisk(const char *path);
  virtual int Reserved3();
  // Frees the node's clusters and has the parent remove and destroy it.
  virtual int Delete();
  virtual int Reserved5();
  virtual int Rename(const char *name);
  // Writes the node while saving.
  virtual int WriteData(OrvekDIOuputControl *output);
  // Copies the node to disk under target (a folder); 0 or 1.
  virtual int Extract(const char *target, uint8_t overwrite, DIExtractCallback callback, uintptr_t user);
  // 1 new folder, 2 has a child named, 3 add a disk path, 4 move a node here.
  virtual int FolderOperation(int code, const void *argument, OrvekDIObject **out);
  virtual uint8_t Reserved10();
  // Destroys every child and empties Children.
  virtual void FreeChildren();

  // Case-insensitive long-name lookups among the children; false/null for a null name.
  bool HasChild(const char *name) const;
  OrvekDIObject *FindChild(const char *name) const;
  // The node's path from the root, each component after '\'; the root gives
  // "\". shortNames 1 uses the 8.3 names. The buffer holds bytes bytes.
  int GetFullPath(char *out, size_t bytes, uint8_t shortNames) const;

  bool IsFolder() const { return Kind == 1; }

  OrvekDIControl *Control;
  _bufferPtr<char> LongName;
  _bufferPtr<char> SourcePath;
  uint8_t Kind = 0; // 1 folder, 2 file
  uint64_t Size = 0;
  uint64_t FirstCluster = 0;
  uint32_t Flags = 0;
  SYSTEMTIME Time;
  _bufferPtr<char> Extension;
  char DateText[32] = {};
  OrvekDIObject *Parent;
  _Array<OrvekDIObject *> Children{8};
  uintptr_t TreeNode = 0;
  intptr_t IconIndex = 0;
  _bufferPtr<char> ShortName{13};
  _bufferPtr<unsigned short> TailSet{0};

protected:
  // Extension and DateText from LongName and Time.
  void SetDisplayFields();
};

// Carries one save: the callback, progress in bytes and the target file.
class OrvekDIOuputControl {
public:
  OrvekDIOuputControl(OrvekDIControl *control, SaveCallback callback, uintptr_t user);
  OrvekDIOuputControl(const OrvekDIOuputControl &) = delete;
  OrvekDIOuputControl &operator=(const OrvekDIOuputControl &) = delete;
  virtual ~OrvekDIOuputControl();
  // Writes length bytes at the offset of the target; 1 without a target or
  // when the write falls short (the first failure is also kept in Failure,
  // ISO_ERR_DISK_FULL for a full disk).
  virtual int Write(const void *buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t length);
  // The same with a 64-bit offset.
  int WriteAt(const void *buffer, uint64_t offset, uint32_t length);
  void ReportStage(OrvekDIObject *object);
  // done = min(done + bytes, total), then SAVE_PROGRESS.
  void Advance(uint32_t bytes);
  // Opens path for update as the target; 0 or 1.
  int OpenTarget(const char *path);
  // Keeps the first failure of the save (a short write, a lost source).
  void NoteFailure(int code) {
    if (Failure == 0)
      Failure = code;
  }

  SaveCallback Callback;
  uintptr_t User;
  uint32_t Done = 0;
  uint32_t Total = 0;
  OrvekDIControl *Control;
  OrvekDIRawFile *Target;
  int Failure = 0;
};

// Deletes a control on a tracked background thread; true when one started.
bool DeleteDiskImageInBackground(OrvekDIControl *control);
