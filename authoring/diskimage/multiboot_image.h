#pragma once
// A multi-boot menu (information text, help text, items, default item,
// time-out) and its ".mbi" container file, which keeps the menu together
// with the boot images of its items. The boot-menu script and the menu
// screen built from it are in multiboot_script.cpp.
#include <cstdint>
#include <string>

#include "engine/image/buffer_ptr.h"
#include "engine/image/growable_array.h"

class OrvekISONodeFile;

// What a menu item does.
enum : uint32_t {
  BOOT_ITEM_IMAGE = 0,  // start the item's boot image
  BOOT_ITEM_DRIVE = 1,  // boot a BIOS drive
  BOOT_ITEM_REBOOT = 3, // restart the machine
};

// One menu item.
struct _ORVEK_BOOT_ITEM {
  _ORVEK_BOOT_ITEM();

  // Copies every field; the two texts are shared, not duplicated.
  void CopyFrom(const _ORVEK_BOOT_ITEM &other);

  uint32_t Kind = BOOT_ITEM_IMAGE;
  uint32_t HotKey = 0; // virtual-key code, + 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
  // Both texts hold what they say, no more: a loaded container has an item
  // per 20-odd bytes of file.
  _bufferPtr<char> Title;                // the menu text
  _bufferPtr<char> SourcePath;           // the disk file of the image, or the node path shown
  uint32_t SourceKind = 0;               // 1: the image is the disk file at SourcePath; 0: ImageNode
  int32_t ImageIndex = -1;               // the image's number in the loaded container; -1 elsewhere
  uint32_t BiosDrive = 0;                // BOOT_ITEM_DRIVE: 0 A:, 1 B:, 0x80 first hard disk, ...
  OrvekISONodeFile *ImageNode = nullptr; // not owned
};

class OrvekMultiBootImage {
public:
  // The name at the head of every container, spelled as the format has it.
  static constexpr const char *kFileName = "OrvekISO Mulit-Boot Image";
  // The newest format value; containers with a larger one are refused.
  static constexpr uint32_t kFormatValue = 262495;
  static constexpr int kHeaderBytes = 60;
  // Largest boot image a container stores.
  static constexpr uint32_t kMaxImageBytes = 0x1400000;
  // Longest title kept when a container is loaded.
  static constexpr uint32_t kMaxTitleLength = 1023;
  // Most items a boot menu offers: the menu program picks an item by its
  // key, and its script names 90 keys (26 letters, 10 digits, 18 other keys
  // and 36 function keys with and without Shift and Alt). A container with
  // more items is refused with DI_ERR_TOO_MANY_BOOT_ITEMS.
  static constexpr uint32_t kMaxItems = 90;
  // The menu program prints on the BIOS text screen of 80 columns by 25
  // rows. An information or help text of more lines or wider ones than that
  // screen is refused with DI_ERR_TEXT_TOO_LONG (loaded or saved), so no
  // text takes more memory than a screen's worth; the editor holds typed
  // texts to what the screen shows whole (below).
  static constexpr uint32_t kScreenColumns = 80;
  static constexpr uint32_t kScreenRows = 25;

  // True when a text of these lines is a screen's worth at most:
  // kScreenRows lines of at most kScreenColumns bytes each.
  static bool FitsOnScreen(const _Array<char *> &lines);

  // What the boot screen shows whole, a text being printed line by line: a
  // line of kScreenColumns bytes fills its row and its line break takes the
  // next, and the cursor's row, below the last line, is the last row
  // before the screen scrolls. So kShownRows lines of at most kShownColumns
  // bytes each, one row each.
  static constexpr uint32_t kShownColumns = kScreenColumns - 1;
  static constexpr uint32_t kShownRows = kScreenRows - 1;
  // True when there are at most `rows` lines, of at most kShownColumns bytes each.
  static bool ShownWhole(const _Array<char *> &lines, uint32_t rows);
  // The rows the boot screen shows the information text in, beside the
  // menu of Items below it (0 when the menu fills the screen).
  uint32_t InfoRowsBesideMenu() const;

  OrvekMultiBootImage();
  ~OrvekMultiBootImage();
  OrvekMultiBootImage(const OrvekMultiBootImage &) = delete;
  OrvekMultiBootImage &operator=(const OrvekMultiBootImage &) = delete;

  // Empties the menu: no path, lines or items, no help, WaitForKey 1, Timeout 20.
  void Clear();
  // Clear, then the default three-line information text. Returns 0.
  int NewImage();
  // Reads the menu of a container (not its images). 0, ISO_ERR_OPEN_FILE,
  // ISO_ERR_BAD_MBI, DI_ERR_TEXT_TOO_LONG or DI_ERR_TOO_MANY_BOOT_ITEMS; after a failure the menu
  // holds what was read before it and Path is unchanged. Memory follows
  // what the file holds, never the counts it claims.
  int Load(const char *path);
  // Writes the menu and every image item's boot image into a new container,
  // built in a work file that takes path's place only when complete. 0 or
  // ISO_ERR_OPEN_FILE, _READ, _FILE_TOO_LARGE, _CREATE_FILE, _BAD_MBI,
  // _NO_MBI_ITEM, a node's read error, DI_ERR_TEXT_TOO_LONG, or
  // DI_ERR_SAVE_OVER_ITEM_SOURCE when path is the disk file an item's image
  // is read from (written to nothing); a failure leaves what stood at path.
  // When an item's image could not be had, LastErrorText names the item
  // and the file it is read from.
  int Save(const char *path);
  // The bytes of image n of the container at Path. 0, ISO_ERR_OPEN_FILE,
  // ISO_ERR_BAD_MBI or ISO_ERR_NO_MBI_ITEM.
  int ReadItemImage(int n, _bufferPtr<char> &buffer, uint32_t &length);
  // The boot-menu script "mboot.mbt" when flag is 1, else an empty text;
  // length counts the terminating zero. Returns 0.
  int BuildBootScript(_bufferPtr<char> &text, int &length, int flag);
  // The menu screen as the menu program shows it, lines ending in CR LF;
  // length counts the terminating zero. Returns 0.
  int BuildMenuScreen(_bufferPtr<char> &text, int &length);

  _bufferPtr<char> Path; // container last loaded through Load; "" when new
  uint8_t HasHelp = 0;
  _Array<char *> InfoLines{512};           // owned, zero-terminated
  _Array<char *> HelpLines{512};           // owned, zero-terminated
  _Array<_ORVEK_BOOT_ITEM *> Items{512};   // owned, in menu order
  _ORVEK_BOOT_ITEM *DefaultItem = nullptr; // one of Items or null
  uint8_t WaitForKey = 1;                  // pick the default item after Timeout seconds
  int32_t Timeout = 20;
  // Set by a failed Save (see there); empty otherwise.
  std::string LastErrorText;
};

// A new zero-terminated copy of text (length bytes) for the line lists,
// freed with delete[].
char *CopyMenuLine(const char *text, uint32_t length);

// What the boot screen holds once text (length bytes, a zero ending it
// sooner) has been printed on it as the menu program prints: a CR goes to
// the row's start, an LF one row down, a character past the last column
// goes on in the next row, and past the last row the screen scrolls up.
// Its rows up to the cursor's (left off when empty), blanks at their ends
// left off, each ending in LF but the last. At most a screen's worth,
// whatever the text's length.
std::string ScreenShowing(const char *text, int length);
