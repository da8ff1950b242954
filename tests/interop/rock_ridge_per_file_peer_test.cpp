// An image whose files each have their own Rock Ridge attributes (modes,
// owners, times that differ from file to file, as files collected over years
// have) is opened, given one more file and saved again: xorriso then
// restores every file with the attributes it had in the original image, and
// the saved records carry the original PX and TF entries byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "engine/image/susp.h"
#include "platform/byte_order.h"
#include "support/peer_tools.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunPeer;
using testsupport::ShellQuote;

struct Attributes {
  unsigned mode, uid, gid;
  long atime, mtime;
  std::string content;
  bool operator==(const Attributes &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Attributes &a) {
  return out << std::oct << a.mode << std::dec << " " << a.uid << ":" << a.gid << " a" << a.atime << " m" << a.mtime
             << " " << a.content.size() << " bytes";
}

// What xorriso restores of the image: every entry below / by its path.
std::map<std::string, Attributes> RestoredBy(const std::string &iso, const std::string &folder) {
  RunPeer("xorriso -osirrox on -indev " + ShellQuote(iso) + " -extract / " + ShellQuote(folder) + " >/dev/null 2>&1");
  std::map<std::string, Attributes> found;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    Attributes a{unsigned(st.st_mode & 07777), st.st_uid, st.st_gid, st.st_atime, st.st_mtime, ""};
    if (entry.is_regular_file())
      a.content = testsupport::ReadWholeFile(entry.path().string());
    else
      a.atime = 0; // reading the folder's entries moves its access time
    found["/" + fs::relative(entry.path(), folder).string()] = a;
  }
  return found;
}

// The PX and TF entries of every entry below the root, by path, read from
// the directory records of the image file itself (not through what an
// opened tree keeps of them).
class RecordEntries {
public:
  explicit RecordEntries(const std::string &iso) : bytes_(testsupport::ReadWholeFile(iso)) {
    read_ = [this](uint32_t first, uint32_t count, uint8_t *out) {
      const size_t at = size_t(first) * 2048, length = size_t(count) * 2048;
      if (at + length > bytes_.size())
        return 5;
      std::memcpy(out, bytes_.data() + at, length);
      return 0;
    };
    const uint8_t *root = Bytes(16 * 2048 + 156);
    Directory(get_le32(root + 2), get_le32(root + 10), "", 0);
  }
  const std::map<std::string, std::string> &ByPath() const { return entries_; }

private:
  const uint8_t *Bytes(size_t at) const { return reinterpret_cast<const uint8_t *>(bytes_.data()) + at; }

  void Directory(uint32_t sector, uint32_t size, const std::string &path, int depth) {
    ASSERT_LE(size_t(sector) * 2048 + size, bytes_.size());
    ASSERT_LT(depth, 8);
    for (size_t pos = 0, records = 0; pos < size;) {
      const uint8_t *record = Bytes(size_t(sector) * 2048 + pos);
      if (record[0] == 0) {
        pos = (pos / 2048 + 1) * 2048;
        continue;
      }
      pos += record[0];
      if (++records <= 2)
        continue; // "." and ".."
      std::string name;
      ASSERT_EQ(SuspReadName(record, read_, name), 0);
      std::string &entries = entries_[path + "/" + name];
      SuspForEachEntry(record, read_, [&](const uint8_t *entry, size_t length) {
        if (SuspEntryIs(entry, "PX") || SuspEntryIs(entry, "TF"))
          entries.append(reinterpret_cast<const char *>(entry), length);
        return true;
      });
      if (record[25] & 2)
        Directory(get_le32(record + 2), get_le32(record + 10), path + "/" + name, depth + 1);
    }
  }

  std::string bytes_;
  SectorReader read_;
  std::map<std::string, std::string> entries_;
};

TEST(RockRidgePerFile, ASaveKeepsEachFilesOwnAttributes) {
  testsupport::RequirePeer("xorriso");
  testsupport::SourceTree tree;
  const bool root = ::geteuid() == 0; // owners are only given away by root
  const unsigned modes[] = {0600, 0640, 0644, 0700, 0755, 0444, 04755, 0751};
  std::map<std::string, Attributes> expected;
  for (int i = 0; i < 48; ++i) {
    const std::string path = "folder" + std::to_string(i % 3) + "/file_" + std::to_string(i) + ".dat";
    tree.File(path, testsupport::PseudoRandomBytes(size_t(i * 37 % 3000), uint32_t(i)));
    const std::string full = tree.Root() + "/" + path;
    const unsigned uid = root ? 1000 + unsigned(i) : ::geteuid(), gid = root ? 2000 + unsigned(i % 5) : ::getegid();
    if (root) {
      ASSERT_EQ(::chown(full.c_str(), uid, gid), 0);
    }
    ASSERT_EQ(::chmod(full.c_str(), modes[i % 8]), 0);
    // Every file its own times, and every third an access time of its own.
    const long mtime = 1500000000L + i * 7 + i * i * 86400L;
    const long atime = i % 3 == 0 ? mtime + 3600 + i : mtime;
    const struct timeval times[2] = {{atime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimes(full.c_str(), times), 0);
    expected["/" + path] = {modes[i % 8], uid, gid, atime, mtime, tree.Files().at(path)};
  }
  for (int f = 0; f < 3; ++f) {
    const std::string full = tree.Root() + "/folder" + std::to_string(f);
    ASSERT_EQ(::chmod(full.c_str(), 0700 | unsigned(f) * 011), 0);
    const struct timeval times[2] = {{1600000000L + f, 0}, {1600000000L + f * 1000, 0}};
    ASSERT_EQ(::utimes(full.c_str(), times), 0);
    expected["/folder" + std::to_string(f)] = {
        0700 | unsigned(f) * 011, root ? 0 : ::geteuid(), root ? 0 : ::getegid(), 0, 1600000000L + f * 1000, ""};
  }
  const std::string original = tree.Scratch("original.iso");
  RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(original) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");
  ASSERT_EQ(RestoredBy(original, tree.Scratch("from-original")), expected) << "the peer made what was asked";

  // One file added, so that the save lays out every directory anew rather
  // than keeping the image as it was.
  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, original.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  const std::string added = tree.Scratch("added.dat");
  testsupport::WriteWholeFile(added, "added");
  ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
  image.RockRidge = 1;
  image.Joliet = 1;
  const std::string saved = tree.Scratch("saved.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;
  std::map<std::string, Attributes> restored = RestoredBy(saved, tree.Scratch("from-saved"));
  ASSERT_EQ(restored.count("/added.dat"), 1u);
  EXPECT_EQ(restored["/added.dat"].content, "added");
  restored.erase("/added.dat");
  EXPECT_EQ(restored, expected);

  const std::map<std::string, std::string> before = RecordEntries(original).ByPath();
  const std::map<std::string, std::string> after = RecordEntries(saved).ByPath();
  ASSERT_EQ(before.size(), expected.size());
  for (const auto &[path, entries] : before) {
    EXPECT_GE(entries.size(), 36u + 26u) << path;
    EXPECT_EQ(after.count(path) ? after.at(path) : "(missing)", entries) << path;
  }
}

} // namespace
