// The boot-menu script and the menu screen built from a menu, and the names
// of hot keys.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "authoring/diskimage/multiboot_image.h"
#include "authoring/diskimage/multiboot_keys.h"

namespace {

// Builds an item on the heap with the given kind, title and hot key, adds it to the menu's Items
// and returns it, so a test can then set BiosDrive or make it the DefaultItem.
_ORVEK_BOOT_ITEM *AddItem(OrvekMultiBootImage &menu, uint32_t kind, const char *title, uint32_t key) {
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Kind = kind;
  item->Title.Assign(title);
  item->HotKey = key;
  menu.Items.Add(item);
  return item;
}

// The text's lines (split at CR LF); a text not ending in CR LF fails.
std::vector<std::string> Lines(const _bufferPtr<char> &text, int length) {
  // The builders' length counts the closing zero, so dropping one byte leaves just the text; the
  // next check fails if a zero sits inside the text or the length is off.
  const std::string all(text.GetData(), size_t(length - 1));
  EXPECT_EQ(all.size(), std::strlen(text.GetData()));
  std::vector<std::string> lines;
  size_t at = 0;
  // Each CR LF ends a line and moves at past it. For "a\r\nb" this gives {"a"} with at = 3 against
  // a size of 4, so the check below reports the unbroken tail.
  for (size_t end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(all.substr(at, end - at));
  EXPECT_EQ(at, all.size()) << "text does not end in CR LF";
  return lines;
}

// Builds the script with 1 as the third argument; EmptyMenu shows that 0 gives an empty text of
// length 1 instead.
std::vector<std::string> Script(OrvekMultiBootImage &menu) {
  _bufferPtr<char> text(0);
  int length = 0;
  EXPECT_EQ(menu.BuildBootScript(text, length, 1), 0);
  return Lines(text, length);
}

// The lines from the one after ":mainkey" on.
std::vector<std::string> AfterMainKey(const std::vector<std::string> &lines) {
  // Only the first ":mainkey" counts. With none, it records a failure and returns nothing, so
  // callers compare against an empty list instead of reading past the end.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == ":mainkey")
      return std::vector<std::string>(lines.begin() + long(i) + 1, lines.end());
  ADD_FAILURE() << "no :mainkey";
  return {};
}

// Hot keys become their lower-case names ('A' is "a", 0x74 is "f5"), and labels count items from
// 1. The default item swaps the last two indent spaces for "* ". "getkey 20 2" is the default
// Timeout followed by the default item's key name. An image item runs "N.bin", where N is its
// position in Items counting from 0: this Image item is first, so it runs 0.bin.
TEST(BootScript, ImageDriveAndRebootItems) {
  OrvekMultiBootImage menu;
  AddItem(menu, BOOT_ITEM_IMAGE, "Image", 'A');
  menu.DefaultItem = AddItem(menu, BOOT_ITEM_DRIVE, "Disk", '2');
  menu.DefaultItem->BiosDrive = 0x80;
  AddItem(menu, BOOT_ITEM_REBOOT, "Reboot", 0x74);
  const std::vector<std::string> expected = {":start",
                                             "cls",
                                             "print",
                                             "print",
                                             "print",
                                             "print                     Image",
                                             "print                   * Disk",
                                             "print                     Reboot",
                                             "print",
                                             "print Hit the key of choice:",
                                             "print",
                                             "print",
                                             "",
                                             ":mainkey",
                                             "getkey 20 2",
                                             "onkey a goto label_1",
                                             "onkey 2 goto label_2",
                                             "onkey f5 goto label_3",
                                             "goto mainkey",
                                             ":label_1",
                                             "print Image",
                                             "cd mboot",
                                             "run 0.bin",
                                             "getkey",
                                             "goto start",
                                             ":label_2",
                                             "print Disk",
                                             "boot 80",
                                             "getkey",
                                             "goto start",
                                             ":label_3",
                                             "print Reboot",
                                             "reboot",
                                             "getkey",
                                             "goto start",
                                             ""};
  EXPECT_EQ(Script(menu), expected);
}

// The information lines come from NewImage, and help adds an "F1=Help" line. Help is bound to f1
// and takes label_0, so item labels still start at 1. With WaitForKey 0, getkey has no timeout or
// key. The image item is second in Items, so it runs 1.bin, although it is the only image.
TEST(BootScript, HelpInformationAndWaitLines) {
  OrvekMultiBootImage menu;
  menu.NewImage();
  menu.HelpLines.Add(CopyMenuLine("Press a key", 11));
  menu.WaitForKey = 0;
  AddItem(menu, BOOT_ITEM_DRIVE, "Floppy", 'F')->BiosDrive = 0;
  AddItem(menu, BOOT_ITEM_IMAGE, "Second image", 'Q');
  const std::vector<std::string> lines = Script(menu);
  EXPECT_EQ(lines[2], "print " + std::string(78, '-'));
  EXPECT_EQ(lines[3], "print  Multi-boot CD Main Menu");
  EXPECT_EQ(lines[5], "print F1=Help");
  const std::vector<std::string> tail = AfterMainKey(lines);
  const std::vector<std::string> expected = {"getkey",
                                             "onkey f1 goto label_0",
                                             "onkey f goto label_1",
                                             "onkey q goto label_2",
                                             "goto mainkey",
                                             ":label_0",
                                             "cls",
                                             "print Press a key",
                                             "getkey",
                                             "goto start",
                                             ":label_1",
                                             "print Floppy",
                                             "boot 0",
                                             "getkey",
                                             "goto start",
                                             ":label_2",
                                             "print Second image",
                                             "cd mboot",
                                             "run 1.bin",
                                             "getkey",
                                             "goto start",
                                             ""};
  EXPECT_EQ(tail, expected);
}

// The default key 0x4041 has no name, so the timed getkey falls back to esc. The shift bit 0x2000
// on key 0x71 gives the name "sf2".
TEST(BootScript, DefaultKeyWithoutNameWaitsForEsc) {
  OrvekMultiBootImage menu;
  menu.DefaultItem = AddItem(menu, BOOT_ITEM_REBOOT, "Ctrl", 0x4041);
  AddItem(menu, BOOT_ITEM_REBOOT, "Shift F2", 0x2071);
  const std::vector<std::string> tail = AfterMainKey(Script(menu));
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[0], "getkey 20 esc");
  EXPECT_EQ(tail[1], "onkey a goto label_1"); // no name: "a"
  EXPECT_EQ(tail[2], "onkey sf2 goto label_2");
}

// With no items there are no onkey lines, and the loop goes straight back to mainkey.
TEST(BootScript, EmptyMenu) {
  OrvekMultiBootImage menu;
  const std::vector<std::string> expected = {
      ":start", "cls",   "print", "print",    "print",         "print",        "print Hit the key of choice:",
      "print",  "print", "",      ":mainkey", "getkey 20 esc", "goto mainkey", ""};
  EXPECT_EQ(Script(menu), expected);
  _bufferPtr<char> text(0);
  int length = 0;
  // With 0 as the third argument the script is just its closing zero: length 1, text "".
  EXPECT_EQ(menu.BuildBootScript(text, length, 0), 0);
  EXPECT_EQ(length, 1);
  EXPECT_STREQ(text.GetData(), "");
}

// Each CR, LF and tab becomes one space. "info\r\nreboot" prints as "info  reboot" on a single
// print line, so no line of the script can be a bare "reboot". The menu screen cleans titles the
// same way.
TEST(BootScript, ControlCharactersCannotAddCommands) {
  OrvekMultiBootImage menu;
  menu.InfoLines.Add(CopyMenuLine("info\r\nreboot", 12));
  menu.HelpLines.Add(CopyMenuLine("help\ngoto x", 11));
  AddItem(menu, BOOT_ITEM_DRIVE, "title\r\nreboot\tx", 'a');
  const std::vector<std::string> lines = Script(menu);
  for (const std::string &line : lines)
    EXPECT_NE(line, "reboot");
  EXPECT_EQ(lines[2], "print info  reboot");
  _bufferPtr<char> screen(0);
  int length = 0;
  menu.BuildMenuScreen(screen, length);
  EXPECT_EQ(Lines(screen, length)[4], std::string(20, ' ') + "title  reboot x");
}

// The screen is the script's printed text without "print ". It has the three default information
// lines, then three empty rows before the items, then the prompt. A help text turns the first of
// those empty rows into "F1=Help".
TEST(MenuScreen, LinesAsTheScriptPrintsThem) {
  OrvekMultiBootImage menu;
  menu.NewImage();
  AddItem(menu, BOOT_ITEM_REBOOT, "One", 'o');
  menu.DefaultItem = AddItem(menu, BOOT_ITEM_REBOOT, "Two", 't');
  _bufferPtr<char> text(0);
  int length = 0;
  EXPECT_EQ(menu.BuildMenuScreen(text, length), 0);
  const std::vector<std::string> expected = {std::string(78, '-'),
                                             " Multi-boot CD Main Menu",
                                             std::string(78, '-'),
                                             "",
                                             "",
                                             "",
                                             std::string(20, ' ') + "One",
                                             std::string(18, ' ') + "* Two",
                                             "",
                                             "Hit the key of choice:",
                                             "",
                                             ""};
  EXPECT_EQ(Lines(text, length), expected);
  menu.HelpLines.Add(CopyMenuLine("h", 1));
  menu.BuildMenuScreen(text, length);
  EXPECT_EQ(Lines(text, length)[3], "F1=Help");
}

// The preview shows what the boot screen holds once the menu is printed on
// it: an 80 x 25 text screen on which a long line goes on in the next row
// and the rows scroll up, so no text makes it more than a screen.
TEST(MenuScreen, ShowingIsWhatTheScreenHolds) {
  std::string thirty, million;
  for (int i = 1; i <= 30; ++i)
    thirty += std::to_string(i) + "\r\n";
  std::string lastTwentyFour = "7";
  for (int i = 8; i <= 30; ++i)
    lastTwentyFour += "\n" + std::to_string(i);
  for (int i = 0; i < 1000000; ++i)
    million += "\r\n";
  struct Case {
    const char *name;
    std::string text, shown;
  };
  // Trailing spaces are dropped, and the empty row the cursor ends on is not shown. 85 x's wrap,
  // leaving 5 on the next row. Exactly 80 fills the row, so the wrap and the CR LF leave one empty
  // row. A lone CR returns to column 0, so "X" overwrites "a". Thirty lines plus the cursor's row
  // need 31 rows; on 25 rows the first 6 scroll off, so the text starts at "7". A million CR LF
  // leave 24 empty rows, which is 23 newlines.
  const Case cases[] = {
      {"lines as printed", "one\r\ntwo\r\n", "one\ntwo"},
      {"a last line without a break", "one\r\ntwo", "one\ntwo"},
      {"empty rows up to the cursor's", "one  \r\n\r\n\r\n", "one\n\n"},
      {"a line past the last column", std::string(85, 'x') + "\r\n", std::string(80, 'x') + "\nxxxxx"},
      {"a line of every column", std::string(80, 'x') + "\r\n", std::string(80, 'x') + "\n"},
      {"a CR alone starts the row again", "abc\rX\r\n", "Xbc"},
      {"more rows than the screen", thirty, lastTwentyFour},
      {"a million empty rows", million, std::string(23, '\n')},
      {"a zero ends the text", std::string("one\0two", 7), "one"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ScreenShowing(c.text.data(), int(c.text.size())), c.shown) << c.name;
}

// GetKeyName returns true only when it writes a name; otherwise the buffer keeps "unchanged".
// Upper-case letters are named but 0x61 is not. 0x70 to 0x7B are f1 to f12, so 0x7A is "f11". The
// 0x2000 bit adds "s" and 0x8000 adds "a", but only on function keys. No key carrying 0x4000 is
// named.
TEST(BootKeyNames, NamesOfHotKeys) {
  struct Case {
    uint32_t key;
    const char *name; // null: no name
  } cases[] = {{'A', "a"},        {'Z', "z"},        {0x7A, "f11"},     {0x61, nullptr},   {'7', "7"},
               {0x21, "pgup"},    {0x26, "up"},      {0x2D, "-"},       {0x2E, "."},       {0x1B, "esc"},
               {0x0D, "entr"},    {0x70, "f1"},      {0x7B, "f12"},     {0x2071, "sf2"},   {0x807B, "af12"},
               {0x4041, nullptr}, {0x2041, nullptr}, {0x8031, nullptr}, {0x4070, nullptr}, {0x13, nullptr}};
  for (const Case &c : cases) {
    _bufferPtr<char> text(16);
    text.Assign("unchanged");
    EXPECT_EQ(GetKeyName(c.key, text), c.name != nullptr) << std::hex << c.key;
    EXPECT_STREQ(text.GetData(), c.name ? c.name : "unchanged") << std::hex << c.key;
  }
}

} // namespace
