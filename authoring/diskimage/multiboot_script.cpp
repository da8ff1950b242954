// The boot-menu script "mboot.mbt" that the menu program runs, and the menu
// screen that script draws (for the preview).
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "multiboot_image.h"
#include "multiboot_keys.h"

namespace {

// The script is line-based: a title or help line holding a line break would
// become commands of its own. Every control character is shown as a blank.
std::string ShownText(const char *text) {
  std::string shown = text ? text : "";
  for (char &c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  return shown;
}

// Lines are appended to a string that grows by doubling, and the buffer is
// made once at the end: appending to the buffer itself measured the whole
// text at every line and grew it by a fixed step, so a large menu took
// minutes.
class TextBuilder {
public:
  // A buffer's size is an int: lines that would pass it are left off.
  void Line(const std::string &line) {
    if (text_.size() + line.size() + 3 > size_t(INT_MAX))
      return;
    text_ += line;
    text_ += "\r\n";
  }
  void Finish(_bufferPtr<char> &text, int &length) {
    _bufferPtr<char> out = _bufferPtr<char>::Unfilled(int(text_.size()) + 1);
    std::memcpy(out.GetData(), text_.c_str(), text_.size() + 1);
    text = std::move(out);
    length = int(text_.size()) + 1;
  }

private:
  std::string text_;
};

std::string KeyName(uint32_t hotKey, const char *fallback) {
  _bufferPtr<char> name(16);
  return GetKeyName(hotKey, name) ? name.GetData() : fallback;
}

std::string ItemLine(const OrvekMultiBootImage &menu, const _ORVEK_BOOT_ITEM *item) {
  return std::string(item == menu.DefaultItem ? std::string(18, ' ') + "* " : std::string(20, ' ')) +
         ShownText(item->Title.GetData());
}

// The lines of the screen below the information text.
template <typename Emit> void MenuBody(const OrvekMultiBootImage &menu, Emit emit) {
  emit(menu.HelpLines.GetCount() > 0 ? "F1=Help" : "");
  emit("");
  emit("");
  for (const _ORVEK_BOOT_ITEM *item : menu.Items)
    emit(ItemLine(menu, item));
  emit("");
  emit("Hit the key of choice:");
  emit("");
  emit("");
}

// The commands that start an item's action.
void ItemCommands(TextBuilder &out, const _ORVEK_BOOT_ITEM *item, int position) {
  char line[64];
  switch (item->Kind) {
  case BOOT_ITEM_REBOOT: out.Line("reboot"); break;
  case BOOT_ITEM_DRIVE:
    std::snprintf(line, sizeof line, "boot %x", item->BiosDrive);
    out.Line(line);
    break;
  case BOOT_ITEM_IMAGE: {
    // "\mboot\<p>.bin": every folder of the path is a "cd", the file a "run".
    std::snprintf(line, sizeof line, "\\mboot\\%d.bin", position);
    std::string path = line + 1;
    for (size_t slash; (slash = path.find('\\')) != std::string::npos; path.erase(0, slash + 1))
      out.Line("cd " + path.substr(0, slash));
    out.Line("run " + path);
    break;
  }
  default: break;
  }
}

} // namespace

int OrvekMultiBootImage::BuildBootScript(_bufferPtr<char> &text, int &length, int flag) {
  TextBuilder out;
  if (flag != 1) {
    out.Finish(text, length);
    return 0;
  }
  const bool help = HelpLines.GetCount() > 0;
  out.Line(":start");
  out.Line("cls");
  for (const char *line : InfoLines)
    out.Line("print " + ShownText(line));
  MenuBody(*this, [&](const std::string &line) { out.Line(line.empty() ? "print" : "print " + line); });
  out.Line("");
  out.Line(":mainkey");
  if (WaitForKey == 1)
    out.Line("getkey " + std::to_string(Timeout) + " " +
             (DefaultItem ? KeyName(DefaultItem->HotKey, "esc") : std::string("esc")));
  else
    out.Line("getkey");
  if (help)
    out.Line("onkey f1 goto label_0");
  for (int i = 0; i < Items.GetCount(); ++i)
    out.Line("onkey " + KeyName(Items[i]->HotKey, "a") + " goto label_" + std::to_string(i + 1));
  out.Line("goto mainkey");
  if (help) {
    out.Line(":label_0");
    out.Line("cls");
    for (const char *line : HelpLines)
      out.Line("print " + ShownText(line));
    out.Line("getkey");
    out.Line("goto start");
  }
  for (int i = 0; i < Items.GetCount(); ++i) {
    out.Line(":label_" + std::to_string(i + 1));
    out.Line("print " + ShownText(Items[i]->Title.GetData()));
    ItemCommands(out, Items[i], i);
    out.Line("getkey");
    out.Line("goto start");
  }
  out.Line("");
  out.Finish(text, length);
  return 0;
}

int OrvekMultiBootImage::BuildMenuScreen(_bufferPtr<char> &text, int &length) {
  TextBuilder out;
  for (const char *line : InfoLines)
    out.Line(ShownText(line));
  MenuBody(*this, [&](const std::string &line) { out.Line(line); });
  out.Finish(text, length);
  return 0;
}

uint32_t OrvekMultiBootImage::InfoRowsBesideMenu() const {
  // A line takes a row for every full row of its characters, and one for
  // the rest with its line break.
  uint32_t menuRows = 0;
  MenuBody(*this, [&](const std::string &line) { menuRows += uint32_t(line.size() / kScreenColumns) + 1; });
  return menuRows < kShownRows ? kShownRows - menuRows : 0;
}

std::string ScreenShowing(const char *text, int length) {
  constexpr size_t kColumns = OrvekMultiBootImage::kScreenColumns, kRows = OrvekMultiBootImage::kScreenRows;
  std::vector<std::string> rows(1, std::string(kColumns, ' ')); // the cursor's row last
  size_t column = 0;
  const auto down = [&] {
    if (rows.size() == kRows)
      rows.erase(rows.begin());
    rows.emplace_back(kColumns, ' ');
  };
  for (int i = 0; text && i < length && text[i]; ++i) {
    switch (text[i]) {
    case '\r': column = 0; break;
    case '\n': down(); break;
    default:
      rows.back()[column] = text[i];
      if (++column == kColumns) {
        column = 0;
        down();
      }
    }
  }
  std::string shown;
  for (size_t row = 0; row < rows.size(); ++row) {
    const size_t end = rows[row].find_last_not_of(' ');
    if (row + 1 == rows.size() && end == std::string::npos && column == 0)
      break;
    if (row > 0)
      shown += '\n';
    shown += rows[row].substr(0, end == std::string::npos ? 0 : end + 1);
  }
  return shown;
}
