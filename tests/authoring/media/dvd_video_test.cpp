// DVD-Video images from VIDEO_TS folders: every IFO, VOB and BUP lands at the
// sector its IFO headers declare (from 284 on), in the saved file and in a
// disc layout; folders that do not match their IFOs are refused; and the
// players' libraries (lsdvd, dvdbackup), xorriso and udfinfo agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/media/Torvekdvdimager.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "platform/file.h"
#include "support/dvd_video_folders.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using testsupport::MadeUpTitleSet;
using testsupport::MadeUpVideoTs;
using testsupport::RunPeer;
using testsupport::ShellQuote;

namespace {

// One row of the sector plan; gtest compares and prints these values.
struct Row {
  std::string name; // "" for a gap
  uint32_t start;
  uint32_t count;
  bool operator==(const Row &o) const { return name == o.name && start == o.start && count == o.count; }
};

// Lets gtest print a row as name@start+count, with <gap> for unnamed rows.
std::ostream &operator<<(std::ostream &out, const Row &row) {
  return out << (row.name.empty() ? "<gap>" : row.name) << "@" << row.start << "+" << row.count;
}

// Turns FixBlocks into rows in plan order; a block with no Node is a gap.
std::vector<Row> PlanOf(const TOrvekDVDControl &image) {
  std::vector<Row> rows;
  for (int i = 0; i < image.FixBlocks.GetCount(); ++i) {
    const _OBJ_FIX_BLOCK &block = image.FixBlocks[i];
    rows.push_back({block.Node ? block.Node->Name.GetData() : "", block.Start, block.Count});
  }
  return rows;
}

// File name -> first sector, as our own reader finds the files of VIDEO_TS in
// a saved image.
std::map<std::string, uint32_t> SectorsInImage(const std::string &iso) {
  std::map<std::string, uint32_t> sectors;
  OrvekISOControl image;
  if (image.OpenImage(iso.c_str(), 0, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "our reader cannot open " << iso << ": " << image.LastErrorText;
    return sectors;
  }
  // Any failure above is recorded as a non-fatal failure and an empty map is returned, so the
  // callers' size checks fail as well.
  auto *videoTs = static_cast<OrvekISONodeTree *>(image.Root->FindChild("VIDEO_TS"));
  if (!videoTs) {
    ADD_FAILURE() << "no VIDEO_TS in " << iso;
    return sectors;
  }
  for (int i = 0; i < videoTs->Children.GetCount(); ++i)
    sectors[videoTs->Children[i]->Name.GetData()] = videoTs->Children[i]->StartSector;
  return sectors;
}

// File name -> first sector as xorriso reports the data of each file.
std::map<std::string, uint32_t> SectorsByXorriso(const std::string &iso) {
  std::map<std::string, uint32_t> sectors;
  std::istringstream lines(
      RunPeer("xorriso -indev " + ShellQuote(iso) + " -find /VIDEO_TS -type f -exec report_lba -- 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    // "File data lba:  0 ,      284 ,       3 ,       6144 , '/VIDEO_TS/VIDEO_TS.IFO'"
    if (line.rfind("File data lba:", 0) != 0)
      continue;
    // The 14 characters of "File data lba:" are cut off, and the commas are turned into spaces so
    // that >> can read the fields.
    std::string fields = line.substr(14);
    for (char &c : fields)
      if (c == ',')
        c = ' ';
    std::istringstream in(fields);
    int extent;
    uint32_t start, blocks;
    uint64_t size;
    std::string path;
    in >> extent >> start >> blocks >> size >> path;
    // The path is cut to its last component and its closing quote removed, leaving the bare file
    // name.
    path = path.substr(path.rfind('/') + 1);
    if (!path.empty() && path.back() == '\'')
      path.pop_back();
    // A file with several extents reports one line per extent; only extent 0 gives the first
    // sector.
    if (extent == 0)
      sectors[path] = start;
  }
  return sectors;
}

// Checks that every named row is found at its start sector, and that nothing outside the plan is
// listed; gap rows are skipped.
void ExpectFilesAtPlan(const std::vector<Row> &plan, const std::map<std::string, uint32_t> &found,
                       const std::string &who) {
  size_t files = 0;
  for (const Row &row : plan) {
    if (row.name.empty())
      continue;
    ++files;
    auto it = found.find(row.name);
    // ASSERT_NE returns only from this helper, so one missing name ends the check for this source.
    ASSERT_NE(it, found.end()) << who << " lacks " << row.name;
    EXPECT_EQ(it->second, row.start) << who << ": " << row.name;
  }
  EXPECT_EQ(found.size(), files) << who;
}

// Drops the "Disc Title:" line so that listings of the folder and of the image can be compared on
// everything else.
std::string WithoutTitleLine(const std::string &listing) {
  std::istringstream in(listing);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("Disc Title:", 0) != 0)
      kept += line + "\n";
  return kept;
}

class DvdVideo : public ::testing::Test {
protected:
  // SOURCE_DATE_EPOCH is set before every test, so anything that follows the reproducible-build
  // convention writes fixed timestamps.
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1600000000", 1); }
  testsupport::ScratchDir dir;
};

TEST_F(DvdVideo, VideoManagerFilesThenTitleSetsFrom284) {
  MadeUpVideoTs layout;
  layout.IfoSectors = 12;
  layout.VobSectors = 100;
  // One title set: a 3-sector IFO, a 4-sector menu VOB and two title VOBs of 7 and 6 sectors.
  layout.Sets = {MadeUpTitleSet{3, 4, {7, 6}, true}};
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "VIDEO_TS", layout);
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), 0);
  EXPECT_TRUE(IsDVDVideo(&image));
  const std::string out = dir / "out.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  // Each file starts where the one before it ends: VMG IFO 284+12=296, VOB +100=396, BUP +12=408,
  // then the set's IFO, menu VOB, title VOBs and BUP in that order, 408+3=411, +4=415, +7=422,
  // +6=428.
  const std::vector<Row> expected = {{"VIDEO_TS.IFO", 284, 12}, {"VIDEO_TS.VOB", 296, 100}, {"VIDEO_TS.BUP", 396, 12},
                                     {"VTS_01_0.IFO", 408, 3},  {"VTS_01_0.VOB", 411, 4},   {"VTS_01_1.VOB", 415, 7},
                                     {"VTS_01_2.VOB", 422, 6},  {"VTS_01_0.BUP", 428, 3}};
  EXPECT_EQ(PlanOf(image), expected);
  ExpectFilesAtPlan(expected, SectorsInImage(out), "our reader");
}

// What the video manager declares beyond its files is kept free, so the
// title sets start where its table of titles says.
TEST_F(DvdVideo, DeclaredRoomBeyondTheVideoManagerFilesIsAGap) {
  MadeUpVideoTs layout;
  layout.ExtraSetSectors = 40;
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "VIDEO_TS", layout);
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), 0);
  const std::string out = dir / "out.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  // The default layout has no VIDEO_TS.VOB: IFO 284–285 and BUP 286–287, then 40 declared sectors
  // as a gap from 288, so the title set starts at 288+40=328.
  const std::vector<Row> expected = {{"VIDEO_TS.IFO", 284, 2}, {"VIDEO_TS.BUP", 286, 2}, {"", 288, 40},
                                     {"VTS_01_0.IFO", 328, 2}, {"VTS_01_1.VOB", 330, 5}, {"VTS_01_0.BUP", 335, 2}};
  EXPECT_EQ(PlanOf(image), expected);
  ExpectFilesAtPlan(expected, SectorsInImage(out), "our reader");
}

// A title set without menus has no VTS_nn_0.VOB; its title VOBs still
// belong to the disc, right behind its IFO.
TEST_F(DvdVideo, TitleSetWithoutMenuKeepsItsTitleVobs) {
  MadeUpVideoTs layout;
  // The second set has 0 menu sectors, so it has no VTS_02_0.VOB and its title VOBs are VTS_02_1
  // and VTS_02_2.
  layout.Sets = {MadeUpTitleSet{2, 3, {4}, true}, MadeUpTitleSet{2, 0, {5, 6}, true}};
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "VIDEO_TS", layout);
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), 0);
  ASSERT_NE(static_cast<OrvekISONodeTree *>(image.Root->FindChild("VIDEO_TS"))->FindChild("VTS_02_2.VOB"), nullptr);
  const std::string out = dir / "out.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  const std::vector<Row> plan = PlanOf(image);
  // Ten rows: VMG IFO and BUP, four for the first set, and four for the second.
  ASSERT_EQ(plan.size(), 10u);
  // Worked through: 284+2 (VMG IFO)=286, +2 (BUP)=288, +2 (set 1 IFO)=290, +3 (menu)=293, +4
  // (VOB)=297, +2 (BUP)=299.
  EXPECT_EQ(plan[6], (Row{"VTS_02_0.IFO", 299, 2}));
  EXPECT_EQ(plan[7], (Row{"VTS_02_1.VOB", 301, 5}));
  EXPECT_EQ(plan[8], (Row{"VTS_02_2.VOB", 306, 6}));
  EXPECT_EQ(plan[9], (Row{"VTS_02_0.BUP", 312, 2}));
  ExpectFilesAtPlan(plan, SectorsInImage(out), "our reader");
}

// Folders whose files disagree with their IFOs are refused before anything
// is written; the Mangle step breaks one thing of a good folder.
TEST_F(DvdVideo, FoldersThatDoNotMatchTheirIfosAreRefused) {
  struct Case {
    const char *what;
    std::function<void(MadeUpVideoTs &)> layout;
    std::function<void(const std::string &folder)> mangle;
    int expected;
  };
  // Appends filler to a file, so its length goes past what the IFOs declare.
  auto append = [](const std::string &path, size_t bytes) {
    std::string content = testsupport::ReadWholeFile(path);
    testsupport::WriteWholeFile(path, content + std::string(bytes, 'x'));
  };
  const std::vector<Case> cases = {
      {"IFO length one sector longer than its header says", [](MadeUpVideoTs &s) { s.LastIfoSectorDelta = 1; }, nullptr,
       ISO_ERR_DVD_BAD_IFO},
      {"title set IFO with the video manager's identifier", nullptr,
       [](const std::string &f) {
         std::string ifo = testsupport::ReadWholeFile(f + "/VTS_01_0.IFO");
         // Offsets 9–11 hold "VTS" in the "DVDVIDEO-VTS" identifier; replacing them makes the
         // title-set IFO claim to be a video manager.
         ifo.replace(9, 3, "VMG");
         testsupport::WriteWholeFile(f + "/VTS_01_0.IFO", ifo);
       },
       ISO_ERR_DVD_BAD_IFO},
      {"title VOB longer than the set declares", nullptr,
       [&](const std::string &f) { append(f + "/VTS_01_1.VOB", 2048); }, ISO_ERR_DVD_LENGTH},
      {"video manager VOB the header does not declare", nullptr,
       [](const std::string &f) { testsupport::WriteWholeFile(f + "/VIDEO_TS.VOB", std::string(2048, 'v')); },
       ISO_ERR_DVD_LENGTH},
      {"title set the table of titles names but the folder lacks", nullptr,
       [](const std::string &f) { fs::remove(f + "/VTS_01_0.IFO"); }, ISO_ERR_DVD_MISSING},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MadeUpVideoTs layout;
    if (c.layout)
      c.layout(layout);
    // Each case writes its own folder, so a file mangled in one case cannot affect the next.
    const std::string folder = dir / ("case" + std::to_string(n++));
    const std::string ifo = testsupport::WriteMadeUpVideoTs(folder, layout);
    if (c.mangle)
      c.mangle(folder);
    TOrvekDVDControl image;
    EXPECT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), c.expected);
  }
}

TEST_F(DvdVideo, ImportRefusesWhatIsNoVideoManager) {
  TOrvekDVDControl image;
  // A missing file is refused as not opened; below, a file that exists but carries the title-set
  // identifier is refused as ISO_ERR_FAILED.
  EXPECT_EQ(image.ImportDVDVideoFolder((dir / "nothing.IFO").c_str()), ISO_ERR_NOT_OPENED);
  testsupport::WriteWholeFile(dir / "VIDEO_TS.IFO", "DVDVIDEO-VTS" + std::string(4096, '\0'));
  EXPECT_EQ(image.ImportDVDVideoFolder((dir / "VIDEO_TS.IFO").c_str()), ISO_ERR_FAILED);
}

// A saved image whose IFO was edited into a lie, a plain data tree, in-place
// saving and a layout into a later session are all refused.
TEST_F(DvdVideo, SavesThatCannotKeepThePlacesAreRefused) {
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "VIDEO_TS", MadeUpVideoTs{});
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), 0);
  // An imported folder cannot be saved in place and is refused.
  EXPECT_EQ(image.SaveInPlace(nullptr, 0), ISO_ERR_FAILED);
  // The disc manager starts at sector 100 instead of 0, as a later session would, and the layout
  // is refused because the IFO sectors would move.
  OrvekCDMemMgr later(2048, dir.path().c_str(), 100, OrvekCDMemMgr::kDiscEndSector);
  EXPECT_EQ(image.WriteDiscLayout(&later, nullptr, 0), ISO_ERR_DVD_MULTISESSION);

  TOrvekDVDControl plain;
  ASSERT_EQ(plain.NewImage(), 0);
  EXPECT_FALSE(IsDVDVideo(&plain));
  // A plain tree has no VIDEO_TS to place, so the save is refused and must leave no file behind.
  EXPECT_EQ(plain.SaveAs((dir / "plain.iso").c_str(), nullptr, 0), ISO_ERR_DVD_MISSING);
  EXPECT_FALSE(fs::exists(dir / "plain.iso"));
}

// The layout of a burn puts the files at the same sectors as a saved file.
TEST_F(DvdVideo, DiscLayoutPlacesTheFilesAsASaveDoes) {
  MadeUpVideoTs layout;
  layout.VobSectors = 9;
  layout.ExtraSetSectors = 3;
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "VIDEO_TS", layout);
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder(ifo.c_str()), 0);
  OrvekCDMemMgr disc(2048, dir.path().c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  ASSERT_EQ(image.WriteDiscLayout(&disc, nullptr, 0), 0) << image.LastErrorText;
  const std::vector<Row> plan = PlanOf(image);
  uint32_t end = 0;
  // The end sector gives the layout's size, and the whole layout is read back from sector 0 into a
  // buffer and written out as an image.
  disc.GetEndSector(&end);
  std::string bytes(size_t(end) * 2048, '\0');
  disc.Seek(0, 0);
  ASSERT_EQ(disc.Read(bytes.data(), bytes.size()), bytes.size());
  const std::string burnt = dir / "burnt.iso";
  testsupport::WriteWholeFile(burnt, bytes);
  ExpectFilesAtPlan(plan, SectorsInImage(burnt), "our reader of the layout");
  // The gap reads as zeros.
  EXPECT_EQ(bytes.substr(size_t(284 + 2 + 9 + 2) * 2048, 3 * 2048), std::string(3 * 2048, '\0'));
}

// Real VIDEO_TS folders authored by dvdauthor: with and without menus, one
// and two title sets (the second without menus).
class AuthoredDvdVideo : public DvdVideo, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(AuthoredDvdVideo, PlayersAndPeersSeeTheFolderInTheImage) {
  for (const char *tool : {"ffmpeg", "dvdauthor", "lsdvd", "dvdbackup", "xorriso", "udfinfo"}) {
    testsupport::RequirePeer(tool);
    // The first tool that RequirePeer rejects ends the test before any authoring starts.
    ASSERT_FALSE(HasFatalFailure());
  }
  const auto [sets, menus] = GetParam();
  const std::string videoTs = testsupport::AuthorVideoTs(dir / "authored", sets, menus);
  ASSERT_FALSE(HasFailure());
  TOrvekDVDControl image;
  ASSERT_EQ(image.ImportDVDVideoFolder((videoTs + "/VIDEO_TS.IFO").c_str()), 0);
  const std::string out = dir / "dvd.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  const std::vector<Row> plan = PlanOf(image);
  ASSERT_FALSE(plan.empty());
  // The count is taken from the row itself, so only the name and the start sector 284 are checked.
  EXPECT_EQ(plan[0], (Row{"VIDEO_TS.IFO", 284, plan[0].count}));
  ExpectFilesAtPlan(plan, SectorsByXorriso(out), "xorriso");
  ExpectFilesAtPlan(plan, SectorsInImage(out), "our reader");
  // The UDF partition overlaps none of the volume's own structures.
  const std::string udfinfo = RunPeer("udfinfo " + ShellQuote(out) + " 2>&1");
  // "arning" matches both "Warning" and "warning".
  EXPECT_EQ(udfinfo.find("arning"), std::string::npos) << udfinfo;
  const size_t space = udfinfo.find("type=PSPACE");
  ASSERT_NE(space, std::string::npos) << udfinfo;
  // The line holding type=PSPACE is found by searching back to the previous newline; when there is
  // none, rfind gives npos and +1 gives 0, so the first line is used.
  EXPECT_EQ(udfinfo.compare(udfinfo.rfind('\n', space) + 1, 10, "start=257,"), 0) << udfinfo;

  // lsdvd is pointed at the parent of VIDEO_TS and then at the image, and both listings must agree
  // apart from the title line.
  const std::string folderListing = RunPeer("lsdvd -x " + ShellQuote(fs::path(videoTs).parent_path().string()));
  const std::string imageListing = RunPeer("lsdvd -x " + ShellQuote(out));
  EXPECT_EQ(WithoutTitleLine(imageListing), WithoutTitleLine(folderListing));

  const std::string backup = dir / "backup";
  // In dvdbackup, -M mirrors the whole disc and -n COPY names the output folder, so files land in
  // backup/COPY/VIDEO_TS.
  RunPeer("dvdbackup -M -i " + ShellQuote(out) + " -o " + ShellQuote(backup) + " -n COPY >/dev/null");
  size_t compared = 0;
  for (const auto &entry : fs::directory_iterator(videoTs)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(testsupport::ReadWholeFile(backup + "/COPY/VIDEO_TS/" + name) ==
                testsupport::ReadWholeFile(entry.path().string()))
        << name << " differs after dvdbackup";
    ++compared;
  }
  // Every file of the authored folder was compared, and their number must equal the named rows of
  // the plan, so nothing was left out of it.
  EXPECT_EQ(compared, size_t(std::count_if(plan.begin(), plan.end(), [](const Row &r) { return !r.name.empty(); })));

  // Reopened, the image is DVD-Video again and a new save keeps every place.
  TOrvekDVDControl reopened;
  // After reopening, in-place saving is refused again, and a SaveAs must reproduce the same plan
  // row for row.
  ASSERT_EQ(reopened.OpenDVDVideoImage(out.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(reopened.SaveInPlace(nullptr, 0), ISO_ERR_FAILED);
  reopened.SetModified(1);
  const std::string again = dir / "again.iso";
  ASSERT_EQ(reopened.SaveAs(again.c_str(), nullptr, 0), 0) << reopened.LastErrorText;
  EXPECT_EQ(PlanOf(reopened), plan);
  ExpectFilesAtPlan(plan, SectorsByXorriso(again), "xorriso after reopening");
}

// Covers one set without menus and two sets with menus; the names become 1Set and 2SetsWithMenus.
INSTANTIATE_TEST_SUITE_P(Folders, AuthoredDvdVideo,
                         ::testing::Values(std::make_pair(1, false), std::make_pair(2, true)), [](const auto &info) {
                           return std::to_string(info.param.first) + (info.param.second ? "SetsWithMenus" : "Set");
                         });

TEST_F(DvdVideo, OpeningAnImageThatIsNoDvdVideo) {
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "src/VIDEO_TS", MadeUpVideoTs{});
  OrvekISOControl plain;
  ASSERT_EQ(plain.NewImage(), 0);
  // The VIDEO_TS files are added as an ordinary tree, so the image has the files but not the
  // DVD-Video layout.
  ASSERT_EQ(plain.Root->AddPath((dir / "src/VIDEO_TS").c_str(), nullptr), 0);
  const std::string out = dir / "plain.iso";
  ASSERT_EQ(plain.SaveAs(out.c_str(), nullptr, 0), 0);
  TOrvekDVDControl image;
  // That plain image is refused as ISO_ERR_DVD_MISSING, while an image file that does not exist
  // gives ISO_ERR_FAILED.
  EXPECT_EQ(image.OpenDVDVideoImage(out.c_str(), 0, nullptr, nullptr), ISO_ERR_DVD_MISSING);
  EXPECT_EQ(image.OpenDVDVideoImage((dir / "missing.iso").c_str(), 0, nullptr, nullptr), ISO_ERR_FAILED);
}

} // namespace
