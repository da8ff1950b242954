// The usage screen: without arguments vesk shows the banner and every row
// of the screen exactly, waits for one key and ends with status 0.
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::kVeskBanner;
using testsupport::RunVesk;

// Rows 1 to 92 of the usage screen.
const char *const kUsageScreen =
    "Usage: vesk Imagefile [commands]\n"
    "\n"
    "Commands:\n"
    "  -f  dir            Set the working directory in ImageFile, Default: \\ (Root)\n"
    "  -a  file/folder    Add files/folders into ImageFile\n"
    "  -x  dir [wildcard] Extracting files and folders with subfolder from\n                     ImageFile to directory\n"
    "  -c  foldername     create new folder\n"
    "  -d  wildcard       Delete the files/folders\n"
    "  -l  VolumeLabel    Set volume label into image file\n"
    "  -aj                Create Joliet Volume\n"
    "  -rj                Remove Joliet Volume\n"
    "  -au                Create UDF Volume\n"
    "  -au+               Create UDF Volume only\n"
    "  -ru                Remove UDF Volume\n"
    "  -ar                Create Rock Ridge Volume\n"
    "  -rr                Remove Rock Ridge Volume\n"
    "  -ab BootFile       Make bootable iso file\n"
    "  -rb                Remove bootable information from ISO file\n"
    "  -l1                -l1 = ISO Level 1(DOS: Max. of 11 = 8+3 chars)\n"
    "  -l2                -l2 = ISO Level 2(Windows/Unix: Max. of 31 chars)\n"
    "  -l3                -l3 = ISO 9660:1999 v2 (Max. of 207)\n"
    "  -k1                Convert all letters in FileName to uppercase\n"
    "  -k2                Keep the original FileName\n"
    "  -k3                Convert all letters in FileName to lowercase\n"
    "  -cd                List all of the present CD/DVD driver\n"
    "  -py                Yes for all queries.\n"
    "  -pn                No for all queries.\n"
    "  -b  [CDID]         Burn CD/DVD by the specified CD/DVD-R/RW driver\n"
    "  -e  [CDID]         Erase CD-RW/DVD-RW\n"
    "  -be [CDID]         If necessary, Erase CD-RW/DVD-RW before burning\n"
    "  -i  [CDID]         Make ISO image from CD/DVD-ROM\n"
    "  -h+ wildcard       Hide files and folders\n"
    "  -h- wildcard       Unhide files and folders\n"
    "\n"
    "Examples:\n"
    "  vesk tools.iso -c tools -c \"back up\\orvekiso\" -l \"TOOLS CD\"\n"
    "  1. Create tools folder in root directory\n"
    "  2. Create orvekiso folder in \"back up\" folder\n"
    "  3. Set volume label to \"TOOLS CD\".\n"
    "  4. If tools.iso is not exist, then create tools.iso.\n"
    "\n"
    "  vesk tools.iso -f tools -a *.exe -a \"c:\\compiler tools\" \n"
    "  1. Add *.exe files into \\tools\n"
    "  2. Add \"c:\\compiler tools\" directory into \\tools\n"
    "\n"
    "  vesk tools.iso -f tools -x c:\\tools *.exe \n"
    "  1. Extracting \\tools\\*.exe (with subfolder) to c:\\tools\n"
    "\n"
    "  vesk tools.iso -d *.exe\n"
    "  1. Delete *.exe \n"
    "\n"
    "  vesk tools.iso -f \"back up\\orvekiso\" -d *.exe\n"
    "  1. Delete \"\\back up\\orvekiso\\*.exe\" \n"
    "\n"
    "  vesk tools.iso -d *\n"
    "  1. Empty tools.iso\n"
    "\n"
    "  vesk.exe tools.iso -cd\n"
    "  1. List all of the present CD/DVD driver\n"
    "     Please notes: vesk.exe ignores the \"tools.iso\" parameters.\n"
    "\n"
    "  vesk.exe tools.iso -e 2\n"
    "  1. Erase CD-RW/DVD-RW disc in the second DVD writer on the system.\n"
    "\n"
    "  vesk.exe tools.iso -b 2 -c tools -c \"back up\\orvekiso\" -l \"TOOLS CD\"\n"
    "  1. If tools.iso doesn't exist, then create tools.iso.\n"
    "  2. Create \"tools\" folder into root directory of iso image file.\n"
    "  3. if \"back up\" folder doesn't exist, then create \"back up\" folder \n"
    "     into root directory of iso image file first. After that, vesk creates \n"
    "     \"orvekiso\" folder into \"back up\" folder.\n"
    "  4. Set volume label of iso image file to \"TOOLS CD\".\n"
    "  5. Save tools.iso\n"
    "  6. Burn tools.iso onto CD or DVD by the second DVD writer on the system.\n"
    "\n"
    "  vesk tools.iso -be 2 -f tools -a *.exe -a \"c:\\compiler tools\"\n"
    "  1. If tools.iso doesn't exist, then create tools.iso.\n"
    "  2. Set \"\\tools\" folder to the current working folder.\n"
    "  3. Add \"*.exe\" files into \"\\tools\" folder \n"
    "  4. Add \"c:\\compile tools\" folder into \"\\tools\" folder.\n"
    "  5. Save tools.iso\n"
    "  6. Check disc in the second DVD writer on the system, if it is not blank,\n"
    "     vesk.exe will force to erase.\n"
    "  7. Burn tools.iso onto CD or DVD by the second DVD writer on the system.\n"
    "\n"
    "  vesk tools.iso -i 1 -a *.dat\n"
    "  1. Make ISO image(tools.iso) from the first CD/DVD-ROM.\n"
    "  2. Add *.dat into tools.iso.\n"
    "  3. Save tools.iso\n"
    "\n"
    "  vesk tools.iso -f tools -h+ *.sys\n"
    "  1. Hide *.sys in \\tools folder\n"
    "\n";

// Each case feeds vesk a different input and expects the full usage screen followed by an echo of
// the one key it reads. With empty input no key arrives, nothing is echoed and the status is still
// 0. With "\r\nx" the CR and LF are not echoed and only the "x" after them is. With "qrest" only
// the "q" is echoed, so the characters after the first key are not read.
TEST(VeskUsage, PlainScreenIsExactAndTheKeyIsEchoed) {
  // One scratch directory is the working directory for all three runs.
  testsupport::ScratchDir dir;
  struct Case {
    const char *input;
    const char *echo;
  } cases[] = {{"", ""}, {"\r\nx", "x"}, {"qrest", "q"}};
  for (const Case &c : cases) {
    // An empty argument list is what brings up the usage screen. The case's input string is given
    // to the run as its input.
    const testsupport::VeskRun run = RunVesk({}, dir.path(), c.input);
    // Streaming the input string labels which case failed.
    EXPECT_EQ(run.status, 0) << c.input;
    // The comparison is exact: the banner, then the usage rows, then only the echoed key. Any
    // extra byte, such as a prompt, a newline after the echo or a second echoed key, fails the
    // test.
    EXPECT_EQ(run.out, std::string(kVeskBanner) + kUsageScreen + c.echo) << c.input;
    // The usage screen and the echo both go to standard output only; nothing is expected on
    // standard error in any case.
    EXPECT_EQ(run.err, "");
  }
}

} // namespace
