// Command lines of vesk and what they do: the text printed (byte for byte,
// the save's progress steps aside), the exit status, the image written as
// our reader lists it (and, for images with entries, as isoinfo and 7z list
// it), and the files extracted.
// thread lane: vesk deletes removed folders on tracked background threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/iso_error.h"
#include "platform/directory.h"
#include "support/emulated_media.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

// The end of every run that creates the image (progress steps taken out).
const std::string kCreated = "Creating 'new.iso':   0%\b\b\b\bok    \r\n";

// Builds the overwrite prompt vesk prints on a name clash. It has no trailing newline, so a row
// appends the echoed answer right after it, as in Query("a.txt") + "y\nok\r\n".
std::string Query(const std::string &name) {
  return "Query - '" + name +
         "' has already been existed! do you want to overwrite it? Yes(y)/No(n)/All Yes(a)/All No(o)/Quit(q):";
}

// The refusal line printed after a No answer, an All No answer or -pn. It ends in a bare "\n",
// unlike the "ok\r\n" of a successful add.
std::string Exists(const std::string &name) { return "error - '" + name + "' has already been existed!\n"; }

// The folder every case starts in.
void MakeFixture(const std::string &dir) {
  // 40000 bytes of 'j' that the junk.iso rows expect vesk to reject as an image; the test checks
  // afterwards that its bytes are unchanged.
  testsupport::WriteWholeFile(dir + "/junk.iso", std::string(40000, 'j'));
  // An ASSERT failing here returns only from MakeFixture, not from the test, so the calling test
  // goes on and fails on its own expectations.
  ASSERT_TRUE(platform::MakeDirectory(dir + "/disk"));
  ASSERT_TRUE(platform::MakeDirectory(dir + "/disk/folder"));
  ASSERT_TRUE(platform::MakeDirectory(dir + "/other"));
  ASSERT_TRUE(platform::MakeDirectory(dir + "/out"));
  // The sizes differ on purpose (a.txt 5, b.txt 6, c.dat 7, other/a.txt 9), so an outline such as
  // "/a.txt(9)" shows which copy won an overwrite.
  testsupport::WriteWholeFile(dir + "/disk/a.txt", "alpha");
  testsupport::WriteWholeFile(dir + "/disk/b.txt", "bravo!");
  testsupport::WriteWholeFile(dir + "/disk/c.dat", "charlie");
  testsupport::WriteWholeFile(dir + "/disk/folder/inner.txt", "inner");
  testsupport::WriteWholeFile(dir + "/other/a.txt", "another a");
  // 4 GiB without taking the space: too large for a boot image.
  testsupport::WriteWholeFile(dir + "/huge.img", "");
  // Extends the empty file to 2^32 = 4294967296 bytes. The int64_t cast keeps the shift from
  // overflowing int.
  ASSERT_EQ(truncate((dir + "/huge.img").c_str(), int64_t(1) << 32), 0);
}

// The files below folder, like an outline: "a.txt(5) folder/ folder/x(1)".
std::string OutlineFolder(const std::string &folder) {
  // A std::map keeps the entries sorted by relative path, so the line does not depend on the order
  // the directory iterator yields them.
  std::map<std::string, std::string> entries;
  // Throws if folder is missing; every case passes out/, which MakeFixture always creates.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = std::filesystem::relative(entry.path(), folder).string();
    // Directories get a "/" suffix and files get their size in brackets, e.g. folder/inner.txt of
    // "inner" becomes "folder/inner.txt(5)". file_size is only called for non-directories.
    entries[path] = path + (entry.is_directory() ? "/" : "(" + std::to_string(entry.file_size()) + ")");
  }
  std::string line;
  // Joins the sorted texts with single spaces. An empty folder gives "", the default of
  // CommandCase::extracted.
  for (const auto &[path, text] : entries)
    line += (line.empty() ? "" : " ") + text;
  return line;
}

// One row of the table: a whole vesk run in a fresh fixture folder and everything it must leave
// behind.
struct CommandCase {
  // Becomes the test's name suffix through INSTANTIATE_TEST_SUITE_P, so it must be unique and hold
  // only letters, digits and underscores.
  const char *name;
  std::vector<std::string> args;
  // Fed to vesk as its standard input; it supplies the answers to overwrite prompts, e.g. "Yz"
  // answers two prompts in turn.
  std::string input;
  std::string output; // after the banner
  // The exit status: 0 when every step succeeded, 1 in the rows where any step printed an error,
  // even though the image was still saved.
  int status;
  // Besides outlines, the rows use "" for a saved image with no entries, "(no file)" when nothing
  // was written and "(not an image)" for junk.iso.
  std::string image;          // OutlineImage of the named image after the run
  std::string extracted = ""; // OutlineFolder of out/
};

// Takes the expected text from the engine's own message table, so the row follows its wording
// rather than a copy of it.
std::string ErrorText(int code) { return GetEngineErrorText(uint32_t(code)).GetData(); }

// Rows that end with kCreated saved the image. Rows without it (a quit answer, the 4 GiB boot
// file, -cd, junk.iso, a failed disc read) expect no save line.
std::vector<CommandCase> Cases() {
  // 40 characters long; LongLabelIsCutTo31 expects only its first 31 echoed back.
  const std::string label40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
  // Example, RootForms: "-f t" makes t the working folder, so "-c in" makes /t/in. "-f \\" and "-f
  // \"\" both return to the root, so u and v land at the top: "/t/ /t/in/ /u/ /v/".
  return {
      {"FoldersAndLabel",
       {"new.iso", "-c", "tools", "-c", "back up\\orvekiso", "-l", "TOOLS CD"},
       "",
       "creating folder 'tools': ok\r\ncreating folder 'back up\\orvekiso': ok\r\nSet Volume Label to 'TOOLS CD'\n" +
           kCreated,
       0,
       "/back up/ /back up/orvekiso/ /tools/"},
      {"CreatingExistingFoldersChangesNothing",
       {"new.iso", "-c", "a\\b", "-c", "a\\b", "-c", "A"},
       "",
       "creating folder 'a\\b': ok\r\ncreating folder 'a\\b': ok\r\ncreating folder 'A': ok\r\n" + kCreated,
       0,
       "/a/ /a/b/"},
      {"CreatingBelowAFileFails",
       {"new.iso", "-a", "disk/a.txt", "-c", "a.txt\\b", "-c", "x"},
       "",
       "Adding 'a.txt': ok\r\ncreating folder 'a.txt\\b': Can't create path!\r\ncreating folder 'x': ok\r\n" + kCreated,
       1,
       "/a.txt(5) /x/"},
      {"FoldersBeforeAnEmptyComponentStay",
       {"new.iso", "-c", "p\\\\q"},
       "",
       "creating folder 'p\\\\q': Can't create path!\r\n" + kCreated,
       1,
       "/p/"},
      {"RootForms",
       {"new.iso", "-c", "t", "-f", "t", "-c", "in", "-f", "\\", "-c", "u", "-f", "", "-c", "v"},
       "",
       "creating folder 't': ok\r\ncreating folder 'in': ok\r\ncreating folder 'u': ok\r\n"
       "creating folder 'v': ok\r\n" +
           kCreated,
       0,
       "/t/ /t/in/ /u/ /v/"},
      {"SlashesSeparateImagePathsToo",
       {"new.iso", "-c", "a/b", "-f", "a/b", "-c", "c", "-f", "/a", "-c", "d"},
       "",
       "creating folder 'a/b': ok\r\ncreating folder 'c': ok\r\ncreating folder 'd': ok\r\n" + kCreated,
       0,
       "/a/ /a/b/ /a/b/c/ /a/d/"},
      {"MissingWorkingFolderStopsParsing",
       {"new.iso", "-c", "t", "-f", "nothere", "-c", "u"},
       "",
       "creating folder 't': ok\r\nError: Path 'nothere' is not exist\n" + kCreated,
       1,
       "/t/"},
      {"TrailingSeparatorNamesNoFolder",
       {"new.iso", "-c", "t", "-f", "t\\", "-c", "u"},
       "",
       "creating folder 't': ok\r\nError: Path 't\\' is not exist\n" + kCreated,
       1,
       "/t/"},
      {"UnknownOptionStopsButWhatCameBeforeIsSaved",
       {"new.iso", "-l", "LABEL", "-zz", "-c", "never"},
       "",
       "Set Volume Label to 'LABEL'\nError: Unknown command -zz\n" + kCreated,
       1,
       ""},
      {"StrayWordStopsParsing",
       {"new.iso", "-c", "a", "\"stray\"rest", "-c", "b"},
       "",
       "creating folder 'a': ok\r\nError: Unknown command stray\n" + kCreated,
       1,
       "/a/"},
      {"MissingValueStopsParsing",
       {"new.iso", "-c", "a", "-f"},
       "",
       "creating folder 'a': ok\r\nError: Uncompleted command -f\n" + kCreated,
       1,
       "/a/"},
      {"LongLabelIsCutTo31",
       {"new.iso", "-l", label40},
       "",
       "Set Volume Label to '" + label40.substr(0, 31) + "'\n" + kCreated,
       0,
       ""},
      {"DeleteStarDotStarEmptiesTheFolder",
       {"new.iso", "-a", "disk/a.txt", "-a", "disk/folder", "-d", "*.*"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'folder': ok\r\nDeleting file 'a.txt'\nDeleting folder 'folder'\n" + kCreated,
       0,
       ""},
      {"DeleteStarEmptiesTheFolder",
       {"new.iso", "-a", "disk/a.txt", "-a", "disk/folder", "-d", "*"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'folder': ok\r\nDeleting file 'a.txt'\nDeleting folder 'folder'\n" + kCreated,
       0,
       ""},
      {"DeleteByPatternWithoutCase",
       {"new.iso", "-a", "disk/*", "-d", "*.TXT", "-d", "none*"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'b.txt': ok\r\nAdding 'c.dat': ok\r\nAdding 'folder': ok\r\n"
       "Deleting file 'a.txt'\nDeleting file 'b.txt'\n" +
           kCreated,
       0,
       "/c.dat(7) /folder/ /folder/inner.txt(5)"},
      {"HidingAFolderLeavesItsContents",
       {"new.iso", "-a", "disk/folder", "-h+", "folder"},
       "",
       "Adding 'folder': ok\r\nHiding 'folder'\n" + kCreated,
       0,
       "/folder*/ /folder/inner.txt(5)"},
      {"Unhiding",
       {"new.iso", "-a", "disk/*.txt", "-h+", "*.*", "-h-", "b.txt"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'b.txt': ok\r\nHiding 'a.txt'\nHiding 'b.txt'\nUnhiding 'b.txt'\n" + kCreated,
       0,
       "/a.txt*(5) /b.txt(6)"},
      {"WildcardWithoutMatchIsSilent", {"new.iso", "-a", "disk/*.none", "-a", "disk/none.txt"}, "", "", 0, "(no file)"},
      {"AnswerNoForAll",
       {"new.iso", "-a", "disk/a.txt", "-pn", "-a", "other/a.txt"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Exists("a.txt") + kCreated,
       1,
       "/a.txt(5)"},
      {"AnswerYesForAll",
       {"new.iso", "-a", "disk/a.txt", "-py", "-a", "other/a.txt"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': ok\r\n" + kCreated,
       0,
       "/a.txt(9)"},
      {"QueryYes",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt"},
       "y",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "y\nok\r\n" + kCreated,
       0,
       "/a.txt(9)"},
      {"QueryNo",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt"},
       "n\r\n",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "n\n" + Exists("a.txt") + kCreated,
       1,
       "/a.txt(5)"},
      {"QueryOtherKeyAtFirstClashKeeps",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt"},
       "z",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "z\n" + Exists("a.txt") + kCreated,
       1,
       "/a.txt(5)"},
      {"QueryOtherKeyReusesTheLastAnswer",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt", "-a", "disk/a.txt"},
       "Yz",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "Y\nok\r\nAdding 'a.txt': " + Query("a.txt") +
           "z\nok\r\n" + kCreated,
       0,
       "/a.txt(5)"},
      {"QueryAllYesAsksNoMore",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt", "-a", "disk/a.txt"},
       "a",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "a\nok\r\nAdding 'a.txt': ok\r\n" + kCreated,
       0,
       "/a.txt(5)"},
      {"QueryQuitEndsWithoutSaving",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt"},
       "q",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "q\n\n",
       1,
       "(no file)"},
      {"QueryEndOfInputQuits",
       {"new.iso", "-a", "disk/a.txt", "-a", "other/a.txt"},
       "\n",
       "Adding 'a.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "\n\n",
       1,
       "(no file)"},
      {"WildcardQueryAllNo",
       {"new.iso", "-a", "disk/*.txt", "-a", "disk/*.txt"},
       "o",
       "Adding 'a.txt': ok\r\nAdding 'b.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "o\n\n" + Exists("a.txt") +
           "Adding 'b.txt': " + Exists("b.txt") + kCreated,
       1,
       "/a.txt(5) /b.txt(6)"},
      {"WildcardQueryQuit",
       {"new.iso", "-a", "disk/*.txt", "-a", "disk/*.txt"},
       "q",
       "Adding 'a.txt': ok\r\nAdding 'b.txt': ok\r\nAdding 'a.txt': " + Query("a.txt") + "q\n",
       1,
       "(no file)"},
      {"ExtractWithoutPatternTakesEverything",
       {"new.iso", "-a", "disk/a.txt", "-a", "disk/folder", "-x", "out", "-c", "z"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'folder': ok\r\nextracting 'a.txt': ok\r\nextracting 'folder': ok\r\n"
       "creating folder 'z': ok\r\n" +
           kCreated,
       0,
       "/a.txt(5) /folder/ /folder/inner.txt(5) /z/",
       "a.txt(5) folder/ folder/inner.txt(5)"},
      {"ExtractStarDotStarWantsADot",
       {"new.iso", "-a", "disk/a.txt", "-a", "disk/folder", "-x", "out", "*.*"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'folder': ok\r\nextracting 'a.txt': ok\r\n" + kCreated,
       0,
       "/a.txt(5) /folder/ /folder/inner.txt(5)",
       "a.txt(5)"},
      {"ExtractIntoAMissingFolderStopsTheCommand",
       {"new.iso", "-a", "disk/a.txt", "-a", "disk/b.txt", "-x", "nowhere", "-c", "z"},
       "",
       "Adding 'a.txt': ok\r\nAdding 'b.txt': ok\r\nError: Folder 'nowhere' does not exist\n"
       "creating folder 'z': ok\r\n" +
           kCreated,
       1,
       "/a.txt(5) /b.txt(6) /z/"},
      {"MissingBootFileStopsParsing",
       {"new.iso", "-c", "a", "-ab", "nope.img", "-c", "b"},
       "",
       "creating folder 'a': ok\r\nSet bootable file 'nope.img': Can't open bootable image file.\n" + kCreated,
       1,
       "/a/"},
      {"BootFileOf4GiBStopsParsing",
       {"new.iso", "-ab", "huge.img", "-c", "b"},
       "",
       "Set bootable file 'huge.img': Bootable image file is too large to load.\n",
       1,
       "(no file)"},
      {"RemovingTheBootImageCountsAsAChange",
       {"new.iso", "-rb"},
       "",
       "Remove bootable information\n" + kCreated,
       0,
       ""},
      {"SettingsCountAsChanges",
       {"new.iso", "-aj", "-rj", "-au", "-au+", "-ru", "-ar", "-rr", "-l1", "-l2", "-l3", "-k1", "-k2", "-k3", "-py",
        "-pn"},
       "",
       kCreated,
       0,
       ""},
      {"ListingDrivesCreatesNothing",
       {"new.iso", "-cd"},
       "",
       "The following is all of the present CD/DVD drivers.\n\n\n* Red is CD/DVD recordable driver.\n\n",
       0,
       "(no file)"},
      {"BurningWithoutDrivesFailsAfterTheSave",
       {"new.iso", "-b", "-c", "a", "-be", "2", "-e", "x"},
       "",
       "creating folder 'a': ok\r\n" + kCreated + "Failed to open device!",
       1,
       "/a/"},
      {"FileThatIsNoImageEndsTheRun",
       {"junk.iso", "-c", "a"},
       "",
       "Error: " + ErrorText(ISO_ERR_NOT_IMAGE) + "\n",
       1,
       "(not an image)"},
      {"FileThatIsNoImageStillTakesDiscOptions",
       {"junk.iso", "-b", "-i"},
       "",
       "Failed to open device!",
       1,
       "(not an image)"},
      {"ReadDiscAsLastArgumentDoesNothing",
       {"new.iso", "-c", "a", "-i"},
       "",
       "creating folder 'a': ok\r\n" + kCreated,
       0,
       "/a/"},
      {"ReadDiscWithoutNumberGoesOn",
       {"new.iso", "-c", "a", "-i", "-c", "b"},
       "",
       "creating folder 'a': ok\r\nError: Uncompleted command -i\ncreating folder 'b': ok\r\n" + kCreated,
       1,
       "/a/ /b/"},
      // A read that made no image ends the run: nothing after it acts, nothing is saved.
      {"ReadDiscThatMadeNoImageEndsTheRun",
       {"new.iso", "-c", "a", "-i", "1", "-c", "b"},
       "",
       "creating folder 'a': ok\r\nFailed to open device!",
       1,
       "(no file)"},
  };
}

// Empty fixture; all setup is done per case inside the test body from the row.
class VeskCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(VeskCommands, PrintsExitsAndWritesAsExpected) {
  const CommandCase &c = GetParam();
  // Pinned, so any timestamps that honour SOURCE_DATE_EPOCH come out the same on every run.
  testsupport::EnvOverride epoch("SOURCE_DATE_EPOCH", "1600000000");
  // The drive variable is overridden with nullptr; the -cd and burn rows expect an empty drive
  // list and "Failed to open device!".
  testsupport::EnvOverride drives("ORVEK_DRIVES", nullptr);
  // A fresh folder per case, so earlier rows' images and extractions cannot leak into later ones.
  testsupport::ScratchDir dir;
  MakeFixture(dir.path());
  // Read before the run so the last check can show that vesk left junk.iso byte for byte as it
  // was.
  const std::string junk = testsupport::ReadWholeFile(dir / "junk.iso");

  // Runs with dir as the working folder, so the relative names in args (disk/a.txt, out, huge.img)
  // resolve against the fixture.
  const testsupport::VeskRun run = testsupport::RunVesk(c.args, dir.path(), c.input);
  // The banner is prefixed here rather than in each row. Progress steps are stripped so a save
  // compares equal to kCreated whatever steps were printed.
  EXPECT_EQ(testsupport::WithoutProgressSteps(run.out), testsupport::kVeskBanner + c.output);
  EXPECT_EQ(run.status, c.status);
  // Every message, errors included, is expected on standard output; anything at all on standard
  // error fails the case.
  EXPECT_EQ(run.err, "");
  // The first argument of every row is the image name, relative to dir.
  const std::string image = dir / c.args[0];
  EXPECT_EQ(testsupport::OutlineImage(image), c.image);
  // Compared in every row, including those without -x, where out/ must stay empty.
  EXPECT_EQ(OutlineFolder(dir / "out"), c.extracted);
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "junk.iso"), junk) << "a file that is no image is never written";

  // The peers see the same tree (hidden entries included).
  const std::string ours = testsupport::OutlineImage(image, false);
  // Only an outline that starts with '/' has entries. "", "(no file)" and "(not an image)" skip
  // the peer tools, which would have nothing to list.
  if (!ours.empty() && ours[0] == '/') {
    testsupport::RequirePeer("isoinfo");
    testsupport::RequirePeer("7z");
    // isoinfo lists the Joliet tree (-J) recursively (-l). Its rows are parsed and outlined in the
    // same form as ours, so the strings compare directly.
    EXPECT_EQ(testsupport::OutlineRows(
                  testsupport::ParseIsoinfoListing(testsupport::RunPeer("isoinfo -J -l -i " + ShellQuote(image)))),
              ours);
    // The -slt technical listing of 7z gives one block per entry, which ParseSevenZipListing turns
    // into the same rows.
    EXPECT_EQ(testsupport::OutlineRows(
                  testsupport::ParseSevenZipListing(testsupport::RunPeer("7z l -slt " + ShellQuote(image)))),
              ours);
  }
}

// Names each instance after its row's name field instead of a number, so a failure shows which
// command line broke.
INSTANTIATE_TEST_SUITE_P(Table, VeskCommands, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

} // namespace
