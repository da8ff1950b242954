#include "multiboot_image.h"

#include <cstring>
#include <string>
#include <vector>

#include "Torvekdiskimage.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/file.h"
#include "platform/work_file.h"

namespace {

constexpr int kNameBytes = 32;
constexpr int kSectionOffsetsAt = 36;
// Bytes of an item record behind its length field, before the title.
constexpr uint32_t kItemFixedBytes = 16;

// The fields of a container header.
struct ContainerHeader {
  uint32_t InfoOffset = 0;
  uint32_t HelpOffset = 0;
  uint32_t ItemOffset = 0;
  uint32_t ImageOffset = 0;
  uint32_t WaitFlag = 0;
  int32_t Timeout = 0;
};

uint32_t GetLE32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE16(std::vector<uint8_t> &out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutLE32(std::vector<uint8_t> &out, uint32_t value) {
  PutLE16(out, value & 0xFFFF);
  PutLE16(out, value >> 16);
}

void PutBytes(std::vector<uint8_t> &out, const char *text, size_t length) {
  out.insert(out.end(), reinterpret_cast<const uint8_t *>(text), reinterpret_cast<const uint8_t *>(text) + length);
}

// Reads a container through its file, never past the file's end: every
// length and offset taken from the file is checked against what is left, so
// a hostile container cannot ask for more memory than it occupies.
class ContainerReader {
public:
  explicit ContainerReader(OrvekRAWFile *file) : file_(file) {
    if (SeekRawFile(file_, int64_t(0), 2) == 0)
      size_ = GetRawFilePos(file_);
    if (size_ < 0)
      size_ = 0;
    SeekRawFile(file_, int64_t(0), 0);
  }

  int64_t Remaining() const { return size_ - position_; }

  bool Seek(uint64_t offset) {
    if (offset > uint64_t(size_) || SeekRawFile(file_, int64_t(offset), 0) != 0)
      return false;
    position_ = int64_t(offset);
    return true;
  }

  bool Skip(uint64_t count) { return Seek(uint64_t(position_) + count); }

  bool Bytes(void *out, uint64_t count) {
    if (count > uint64_t(Remaining()) || ReadRawFile(out, 1, size_t(count), file_) != count)
      return false;
    position_ += int64_t(count);
    return true;
  }

  bool U8(uint8_t &value) { return Bytes(&value, 1); }
  bool U16(uint16_t &value) {
    uint8_t b[2];
    if (!Bytes(b, 2))
      return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t &value) {
    uint8_t b[4];
    if (!Bytes(b, 4))
      return false;
    value = GetLE32(b);
    return true;
  }

private:
  OrvekRAWFile *file_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// Reads and checks the 60-byte header.
bool ReadHeader(ContainerReader &reader, ContainerHeader &header) {
  uint8_t bytes[OrvekMultiBootImage::kHeaderBytes];
  if (!reader.Bytes(bytes, sizeof bytes))
    return false;
  if (strnlen(reinterpret_cast<const char *>(bytes), kNameBytes) != std::strlen(OrvekMultiBootImage::kFileName) ||
      std::memcmp(bytes, OrvekMultiBootImage::kFileName, std::strlen(OrvekMultiBootImage::kFileName)) != 0)
    return false;
  if (GetLE32(bytes + kNameBytes) > OrvekMultiBootImage::kFormatValue)
    return false;
  header.InfoOffset = GetLE32(bytes + kSectionOffsetsAt);
  header.HelpOffset = GetLE32(bytes + kSectionOffsetsAt + 4);
  header.ItemOffset = GetLE32(bytes + kSectionOffsetsAt + 8);
  header.ImageOffset = GetLE32(bytes + kSectionOffsetsAt + 12);
  header.WaitFlag = GetLE32(bytes + 52);
  header.Timeout = int32_t(GetLE32(bytes + 56));
  return true;
}

std::vector<uint8_t> BuildHeader(const OrvekMultiBootImage &menu, const ContainerHeader &offsets) {
  std::vector<uint8_t> out(kNameBytes, 0);
  std::memcpy(out.data(), OrvekMultiBootImage::kFileName, std::strlen(OrvekMultiBootImage::kFileName));
  PutLE32(out, OrvekMultiBootImage::kFormatValue);
  PutLE32(out, offsets.InfoOffset);
  PutLE32(out, offsets.HelpOffset);
  PutLE32(out, offsets.ItemOffset);
  PutLE32(out, offsets.ImageOffset);
  PutLE32(out, menu.WaitForKey ? 1 : 0);
  PutLE32(out, uint32_t(menu.Timeout));
  return out;
}

// A line section at offset into lines: 0, ISO_ERR_BAD_MBI on a short read
// or a count the rest of the file cannot hold (every line takes at least its
// 4-byte length), or DI_ERR_TEXT_TOO_LONG for a text the boot screen cannot
// show; both are refused before anything is made for them, so a container
// of a million lines takes no memory for them.
int ReadLines(ContainerReader &reader, uint32_t offset, _Array<char *> &lines) {
  uint32_t count = 0;
  if (!reader.Seek(offset) || !reader.U32(count) || count > reader.Remaining() / 4)
    return ISO_ERR_BAD_MBI;
  if (count > OrvekMultiBootImage::kScreenRows)
    return DI_ERR_TEXT_TOO_LONG;
  _Array<char *> read(count > 0 ? int(count) : 1);
  int result = 0;
  for (uint32_t i = 0; i < count && result == 0; ++i) {
    uint32_t length = 0;
    if (!reader.U32(length) || length > reader.Remaining())
      result = ISO_ERR_BAD_MBI;
    else if (length > OrvekMultiBootImage::kScreenColumns)
      result = DI_ERR_TEXT_TOO_LONG;
    if (result)
      break;
    char *line = new char[size_t(length) + 1];
    const bool whole = reader.Bytes(line, length);
    line[whole ? length : 0] = '\0';
    if (whole)
      read.Add(line);
    else
      delete[] line;
    result = whole ? 0 : ISO_ERR_BAD_MBI;
  }
  // What was read stays, also after a failure (Load starts from empty lists).
  lines = std::move(read);
  return result;
}

void AppendLines(std::vector<uint8_t> &out, const _Array<char *> &lines) {
  PutLE32(out, uint32_t(lines.GetCount()));
  for (const char *line : lines) {
    const size_t length = std::strlen(line);
    PutLE32(out, uint32_t(length));
    PutBytes(out, line, length);
  }
}

void DeleteLines(_Array<char *> &lines) {
  for (char *line : lines)
    delete[] line;
  lines.Clear();
}

// Reads a whole disk file of at most the container's image limit.
int ReadDiskImage(const char *path, _bufferPtr<char> &buffer, uint32_t &length) {
  platform::File file;
  if (!path || !file.Open(path, platform::OpenMode::Read))
    return ISO_ERR_OPEN_FILE;
  const int64_t size = file.Size();
  if (size < 0)
    return ISO_ERR_OPEN_FILE;
  if (size > int64_t(OrvekMultiBootImage::kMaxImageBytes))
    return ISO_ERR_FILE_TOO_LARGE;
  buffer = _bufferPtr<char>(int(size));
  length = uint32_t(size);
  if (size > 0 && file.Read(buffer.GetData(), size_t(size)) != size_t(size))
    return ISO_ERR_READ;
  return 0;
}

int ReadNodeImage(OrvekISONodeFile *node, _bufferPtr<char> &buffer, uint32_t &length) {
  if (!node)
    return ISO_ERR_OPEN_FILE;
  if (node->Size > OrvekMultiBootImage::kMaxImageBytes)
    return ISO_ERR_FILE_TOO_LARGE;
  buffer = _bufferPtr<char>(int(node->Size));
  length = node->Size;
  return length ? node->ReadData(buffer.GetData(), 0, length) : 0;
}

// Writes the whole container into file. 0 or the first failure.
int WriteContainer(OrvekMultiBootImage &menu, OrvekRAWFile *file) {
  ContainerHeader offsets;
  std::vector<uint8_t> out = BuildHeader(menu, offsets);
  offsets.InfoOffset = uint32_t(out.size());
  AppendLines(out, menu.InfoLines);
  offsets.HelpOffset = uint32_t(out.size());
  AppendLines(out, menu.HelpLines);
  offsets.ItemOffset = uint32_t(out.size());
  PutLE32(out, uint32_t(menu.Items.GetCount()));
  std::vector<_ORVEK_BOOT_ITEM *> images;
  for (_ORVEK_BOOT_ITEM *item : menu.Items) {
    const char *title = item->Title.GetData() ? item->Title.GetData() : "";
    const size_t length = std::strlen(title);
    const bool image = item->Kind == BOOT_ITEM_IMAGE;
    PutLE32(out, uint32_t(length + kItemFixedBytes));
    out.push_back(item == menu.DefaultItem ? 1 : 0);
    out.push_back(uint8_t(item->BiosDrive));
    PutLE32(out, image ? uint32_t(images.size()) : UINT32_MAX);
    PutLE32(out, item->Kind);
    PutLE16(out, item->HotKey & 0xFFFF);
    PutLE32(out, uint32_t(length));
    PutBytes(out, title, length);
    if (image)
      images.push_back(item);
  }
  offsets.ImageOffset = uint32_t(out.size());
  PutLE32(out, uint32_t(images.size()));
  out.resize(out.size() + 4 * images.size(), 0);
  if (WriteRawFile(out.data(), 1, out.size(), file) != out.size())
    return ISO_ERR_CREATE_FILE;

  std::vector<uint8_t> table;
  for (_ORVEK_BOOT_ITEM *item : images) {
    _bufferPtr<char> bytes(0);
    uint32_t length = 0;
    int result;
    if (item->ImageIndex != -1)
      result = menu.ReadItemImage(item->ImageIndex, bytes, length);
    else if (item->SourceKind == 1)
      result = ReadDiskImage(item->SourcePath.GetData(), bytes, length);
    else
      result = ReadNodeImage(item->ImageNode, bytes, length);
    if (result) {
      // Which of the items' files failed, so that the user can mend or
      // replace that one.
      const std::string source = item->ImageIndex != -1  ? menu.Path.GetData()
                                 : item->SourceKind == 1 ? item->SourcePath.GetData()
                                 : item->ImageNode       ? GetNodePath(item->ImageNode, false)
                                                         : std::string();
      menu.LastErrorText = "The boot image of '" + std::string(item->Title.GetData() ? item->Title.GetData() : "") +
                           "' could not be read from '" + source + "'";
      return result;
    }
    const int64_t at = GetRawFilePos(file);
    if (at < 0 || at > int64_t(UINT32_MAX))
      return ISO_ERR_CREATE_FILE;
    PutLE32(table, uint32_t(at));
    std::vector<uint8_t> prefix;
    PutLE32(prefix, length);
    if (WriteRawFile(prefix.data(), 1, 4, file) != 4 ||
        (length && WriteRawFile(bytes.GetData(), 1, length, file) != length))
      return ISO_ERR_CREATE_FILE;
  }
  const std::vector<uint8_t> header = BuildHeader(menu, offsets);
  if ((!table.empty() && (SeekRawFile(file, int64_t(offsets.ImageOffset) + 4, 0) != 0 ||
                          WriteRawFile(table.data(), 1, table.size(), file) != table.size())) ||
      SeekRawFile(file, int64_t(0), 0) != 0 || WriteRawFile(header.data(), 1, header.size(), file) != header.size())
    return ISO_ERR_CREATE_FILE;
  return 0;
}

} // namespace

char *CopyMenuLine(const char *text, uint32_t length) {
  char *line = new char[size_t(length) + 1];
  if (length)
    std::memcpy(line, text, length);
  line[length] = '\0';
  return line;
}

// Empty texts of one byte each; every writer of them puts in a buffer of
// its own size.
_ORVEK_BOOT_ITEM::_ORVEK_BOOT_ITEM() : Title(1), SourcePath(1) {}

void _ORVEK_BOOT_ITEM::CopyFrom(const _ORVEK_BOOT_ITEM &other) {
  if (this == &other)
    return;
  Kind = other.Kind;
  HotKey = other.HotKey;
  Title = other.Title;
  SourcePath = other.SourcePath;
  SourceKind = other.SourceKind;
  ImageIndex = other.ImageIndex;
  BiosDrive = other.BiosDrive;
  ImageNode = other.ImageNode;
}

OrvekMultiBootImage::OrvekMultiBootImage() : Path(1024) { Clear(); }

OrvekMultiBootImage::~OrvekMultiBootImage() { Clear(); }

void OrvekMultiBootImage::Clear() {
  Path.Assign("");
  HasHelp = 0;
  DefaultItem = nullptr;
  WaitForKey = 1;
  Timeout = 20;
  DeleteLines(InfoLines);
  DeleteLines(HelpLines);
  for (_ORVEK_BOOT_ITEM *item : Items)
    delete item;
  Items.Clear();
}

int OrvekMultiBootImage::NewImage() {
  Clear();
  const std::string rule(78, '-');
  const char *title = " Multi-boot CD Main Menu";
  InfoLines.Add(CopyMenuLine(rule.data(), uint32_t(rule.size())));
  InfoLines.Add(CopyMenuLine(title, uint32_t(std::strlen(title))));
  InfoLines.Add(CopyMenuLine(rule.data(), uint32_t(rule.size())));
  return 0;
}

int OrvekMultiBootImage::Load(const char *path) {
  // Path is only replaced on success, and Clear empties it: keep it.
  const _bufferPtr<char> previous = Path;
  Clear();
  Path = previous;
  OrvekRAWFile *file = path ? OpenRawFile(path, "rb") : nullptr;
  if (!file)
    return ISO_ERR_OPEN_FILE;
  ContainerReader reader(file);
  const int result = [&]() -> int {
    ContainerHeader header;
    if (!ReadHeader(reader, header))
      return ISO_ERR_BAD_MBI;
    WaitForKey = header.WaitFlag != 0;
    Timeout = header.Timeout;
    if (const int info = ReadLines(reader, header.InfoOffset, InfoLines); info != 0)
      return info;
    const int help = ReadLines(reader, header.HelpOffset, HelpLines);
    HasHelp = HelpLines.GetCount() > 0;
    if (help != 0)
      return help;
    uint32_t count = 0;
    if (!reader.Seek(header.ItemOffset) || !reader.U32(count))
      return ISO_ERR_BAD_MBI;
    if (count > kMaxItems)
      return DI_ERR_TOO_MANY_BOOT_ITEMS;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t recordLength = 0, index = 0, kind = 0, titleLength = 0;
      uint8_t isDefault = 0, drive = 0;
      uint16_t hotKey = 0;
      if (!reader.U32(recordLength) || !reader.U8(isDefault) || !reader.U8(drive) || !reader.U32(index) ||
          !reader.U32(kind) || !reader.U16(hotKey) || !reader.U32(titleLength) || titleLength > reader.Remaining())
        return ISO_ERR_BAD_MBI;
      // A longer title is cut, and the rest of it is passed over so that it
      // is not read as the next item. The title's buffer is as long as what
      // is kept, read straight into it.
      const uint32_t kept = titleLength < kMaxTitleLength ? titleLength : kMaxTitleLength;
      _bufferPtr<char> title(int(kept) + 1);
      if (!reader.Bytes(title.GetData(), kept) || !reader.Skip(titleLength - kept))
        return ISO_ERR_BAD_MBI;
      auto *item = new _ORVEK_BOOT_ITEM;
      item->Kind = kind;
      item->HotKey = hotKey;
      item->BiosDrive = drive;
      item->ImageIndex = int32_t(index);
      item->Title = std::move(title);
      item->SourceKind = 0;
      Items.Add(item);
      if (isDefault)
        DefaultItem = item;
    }
    return 0;
  }();
  CloseRawFile(file);
  if (result == 0)
    Path.Assign(path);
  return result;
}

int OrvekMultiBootImage::ReadItemImage(int n, _bufferPtr<char> &buffer, uint32_t &length) {
  OrvekRAWFile *file = OpenRawFile(Path.GetData() ? Path.GetData() : "", "rb");
  if (!file)
    return ISO_ERR_OPEN_FILE;
  ContainerReader reader(file);
  const int result = [&]() -> int {
    ContainerHeader header;
    uint32_t count = 0, offset = 0, size = 0;
    if (!ReadHeader(reader, header) || !reader.Seek(header.ImageOffset) || !reader.U32(count))
      return ISO_ERR_BAD_MBI;
    if (n < 0 || uint32_t(n) >= count)
      return ISO_ERR_NO_MBI_ITEM;
    if (!reader.Seek(uint64_t(header.ImageOffset) + 4 + 4 * uint64_t(n)) || !reader.U32(offset) ||
        !reader.Seek(offset) || !reader.U32(size) || size > kMaxImageBytes || size > reader.Remaining())
      return ISO_ERR_BAD_MBI;
    _bufferPtr<char> bytes{int(size)};
    if (size && !reader.Bytes(bytes.GetData(), size))
      return ISO_ERR_BAD_MBI;
    buffer = bytes;
    length = size;
    return 0;
  }();
  CloseRawFile(file);
  return result;
}

namespace {

// True when there are at most `rows` lines, of at most `columns` bytes each.
bool LinesWithin(const _Array<char *> &lines, uint32_t rows, uint32_t columns) {
  if (uint32_t(lines.GetCount()) > rows)
    return false;
  for (const char *line : lines)
    if (strnlen(line, columns + 1) > columns)
      return false;
  return true;
}

} // namespace

bool OrvekMultiBootImage::FitsOnScreen(const _Array<char *> &lines) {
  return LinesWithin(lines, kScreenRows, kScreenColumns);
}

bool OrvekMultiBootImage::ShownWhole(const _Array<char *> &lines, uint32_t rows) {
  return LinesWithin(lines, rows, kShownColumns);
}

int OrvekMultiBootImage::Save(const char *path) {
  LastErrorText.clear();
  if (!path || !*path)
    return ISO_ERR_CREATE_FILE;
  // What Load would refuse is not written.
  if (!FitsOnScreen(InfoLines) || !FitsOnScreen(HelpLines))
    return DI_ERR_TEXT_TOO_LONG;
  // A container put in place of an item's disk file would leave that item
  // without its image (and the next save would read the container as it).
  // The loaded container itself may be the target: its images are read
  // from the old file, which stays whole until the work file replaces it.
  const platform::FileIdentity target = platform::IdentityOf(path);
  for (const _ORVEK_BOOT_ITEM *item : Items)
    if (item->Kind == BOOT_ITEM_IMAGE && item->ImageIndex == -1 && item->SourceKind == 1 &&
        item->SourcePath.GetData() && platform::IdentityOf(item->SourcePath.GetData()) == target)
      return DI_ERR_SAVE_OVER_ITEM_SOURCE;
  // Every save is built beside the target and takes its place when
  // complete: a failed or killed save leaves what stood there, and a link
  // at the target is replaced, never written through.
  platform::RemoveStaleWorkFilesBeside(path);
  platform::WorkFile work;
  if (!work.Create(path))
    return ISO_ERR_CREATE_FILE;
  OrvekRAWFile *file = OpenRawFile(work.OpenPath().c_str(), "wb");
  if (!file)
    return ISO_ERR_CREATE_FILE;
  int result = WriteContainer(*this, file);
  CloseRawFile(file);
  // The work file's destructor removes it when it was not put in place.
  if (result == 0 && !(work.Handle().Sync() && work.PutInPlace()))
    result = ISO_ERR_CREATE_FILE;
  return result;
}
