// The strictest readers open what we write and what we edit in place:
// bsdtar lists the image without a complaint (it streams the image and
// refuses a continuation area that lies behind its file's data or in front
// of its directory), and pycdlib parses it (it refuses a second "SP" entry,
// a second continuation area per record, ';' inside an identifier and two
// records of one folder with the same identifier). An edit in place keeps
// every name the user did not touch, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Every path bsdtar lists, "./" and a folder's trailing '/' left off.
std::set<std::string> BsdtarPaths(const std::string &iso) {
  std::istringstream lines(RunPeer("LC_ALL=C.UTF-8 bsdtar -tf " + ShellQuote(iso)));
  std::set<std::string> paths;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("./", 0) == 0)
      line.erase(0, 2);
    if (!line.empty() && line.back() == '/')
      line.pop_back();
    if (!line.empty() && line != ".")
      paths.insert(line);
  }
  return paths;
}

// What pycdlib finds: every Rock Ridge path (or, without Rock Ridge, every
// ISO 9660 path) of the image, one a line, sorted. A refused image fails the
// test with pycdlib's complaint.
std::string PycdlibPaths(const std::string &iso, bool rockRidge) {
  const std::string script = "import pycdlib, sys\n"
                             "iso = pycdlib.PyCdlib()\n"
                             "iso.open(sys.argv[1])\n"
                             "key = 'rr_path' if sys.argv[2] == '1' else 'iso_path'\n"
                             "out = []\n"
                             "for top, dirs, files in iso.walk(**{key: '/'}):\n"
                             "    out += [top.rstrip('/') + '/' + n for n in dirs + files]\n"
                             "print('\\n'.join(sorted(out)))\n";
  return RunPeer("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(iso) + (rockRidge ? " 1" : " 0"));
}

// The paths of every node below folder, as our reader names them.
void TreePaths(OrvekISONodeTree *folder, const std::string &prefix, std::set<std::string> &paths) {
  for (OrvekISONodeObject *child : folder->Children) {
    const std::string path = prefix + child->Name.GetData();
    paths.insert(path);
    if (child->IsFolder())
      TreePaths(static_cast<OrvekISONodeTree *>(child), path + "/", paths);
  }
}

// All files and folders of the source tree, by their paths.
std::set<std::string> SourcePaths(const testsupport::SourceTree &tree) {
  std::set<std::string> paths;
  for (const auto &[path, bytes] : tree.Files())
    for (size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
      paths.insert(path.substr(0, slash));
      if (slash == std::string::npos)
        break;
    }
  return paths;
}

// Adds a failure naming every path one set has and the other lacks.
void ExpectSamePaths(const std::set<std::string> &got, const std::set<std::string> &want, const std::string &who) {
  for (const std::string &path : want)
    if (got.count(path) == 0)
      ADD_FAILURE() << who << " lacks " << path << " (" << path.size() << " bytes)";
  for (const std::string &path : got)
    if (want.count(path) == 0)
      ADD_FAILURE() << who << " has extra " << path << " (" << path.size() << " bytes)";
}

const std::string kLongest = std::string(251, 'n') + ".txt"; // 255 bytes, a Linux name at its limit
const std::string kCjk = [] {
  std::string name;
  for (int i = 0; i < 84; ++i)
    name += "\xE6\xBC\xA2"; // 252 bytes of three-byte characters
  return name;
}();

class StrictReaders : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"bsdtar", "xorriso", "genisoimage"})
      testsupport::RequirePeer(peer);
    tree.File(kLongest, "longest");
    tree.File("semi;colon", "semicolon");
    tree.File("zero1", "no extension");
    tree.File("data.bin", testsupport::PseudoRandomBytes(70000, 1));
    for (int i = 0; i < 24; ++i)
      tree.File("sub/" + std::string(150, char('a' + i)) + ".dat", testsupport::PseudoRandomBytes(3000 + i, 2 + i));
    tree.Stamp();
    iso = tree.Scratch("image.iso");
  }

  // Adds a folder, as a user would, and saves in place.
  void EditInPlace() {
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    OrvekISONodeTree *added = nullptr;
    ASSERT_EQ(image.Root->NewFolder(&added, "added"), 0);
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }

  testsupport::SourceTree tree;
  std::string iso;
};

TEST_F(StrictReaders, InPlaceEditOfAnXorrisoImageKeepsEveryName) {
  RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");
  EditInPlace();
  if (HasFatalFailure())
    return;
  std::set<std::string> want = SourcePaths(tree);
  want.insert("added");
  ExpectSamePaths(BsdtarPaths(iso), want, "bsdtar");
  std::string listed;
  for (const std::string &path : want)
    listed += "/" + path + "\n";
  EXPECT_EQ(PycdlibPaths(iso, true), listed);
}

// genisoimage writes the last piece of a name longer than about 250 bytes
// into a continuation area whose place it leaves at block 0, so that bsdtar
// refuses its image and no reader sees such a name whole; ours keeps what
// the first piece holds, on a character boundary. After an edit in place
// bsdtar and pycdlib read the image, with every name as we read it before.
TEST_F(StrictReaders, InPlaceEditOfAGenisoimageLevel4ImageKeepsEveryName) {
  tree.File(kCjk, "cjk");
  RunPeer("genisoimage -iso-level 4 -R -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");
  std::set<std::string> before;
  {
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    TreePaths(image.Root, "", before);
  }
  bool cjkSeen = false;
  for (const std::string &path : before)
    if (path.rfind("\xE6\xBC\xA2", 0) == 0) {
      cjkSeen = true;
      EXPECT_EQ(path.size() % 3, 0u) << path.size(); // whole characters only
    }
  EXPECT_TRUE(cjkSeen);
  EXPECT_EQ(before.count("semi;colon"), 1u);
  EXPECT_EQ(before.count("zero1"), 1u);
  EXPECT_EQ(before.size(), SourcePaths(tree).size());
  EditInPlace();
  if (HasFatalFailure())
    return;
  std::set<std::string> after = BsdtarPaths(iso);
  EXPECT_EQ(after.erase("added"), 1u);
  ExpectSamePaths(after, before, "bsdtar");
  PycdlibPaths(iso, true);
}

// Our own images, saved as new files and edited in place, at every ISO
// level: names that become equal once cut and upper-cased stay apart.
TEST_F(StrictReaders, OurImagesAtEveryLevelOpenInBsdtarAndPycdlib) {
  tree.File("README.TXT", "upper");
  tree.File(std::string(40, 'L') + "-one.txt", "one");
  tree.File(std::string(40, 'L') + "-two.txt", "two");
  tree.File(std::string(40, 'L') + "-three.txt", "three");
  tree.File(std::string(210, 'M') + "1", "m1");
  tree.File(std::string(210, 'M') + "2", "m2");
  for (int level : {0, 1, 2}) {
    for (bool rockRidge : {false, true}) {
      SCOPED_TRACE(std::to_string(level) + (rockRidge ? " Rock Ridge" : ""));
      OrvekISOControl image;
      ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
      // Names given to new nodes follow the node rules (at most 255 bytes,
      // nothing from a ';' on); the readers must see them as the tree has them.
      std::set<std::string> named;
      TreePaths(image.Root, "", named);
      image.IsoLevel = level;
      image.Joliet = 1;
      image.RockRidge = rockRidge;
      const std::string saved = tree.Scratch("saved" + std::to_string(level) + std::to_string(rockRidge) + ".iso");
      ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;
      // Every file has its own ISO 9660 record (and "sub" its own).
      const std::string listed = PycdlibPaths(saved, false);
      EXPECT_EQ(size_t(std::count(listed.begin(), listed.end(), '\n')), tree.Files().size() + 1) << listed;
      if (rockRidge) {
        PycdlibPaths(saved, true);
        ExpectSamePaths(BsdtarPaths(saved), named, "bsdtar");
      }
      // And the same after an edit in place.
      iso = saved;
      EditInPlace();
      if (HasFatalFailure())
        return;
      PycdlibPaths(iso, rockRidge);
      if (rockRidge) {
        std::set<std::string> want = named;
        want.insert("added");
        ExpectSamePaths(BsdtarPaths(iso), want, "bsdtar");
      }
    }
  }
}

} // namespace
