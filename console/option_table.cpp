/*
 * Holds the option table and its lookup. Each row pairs a word with whether it needs a value,
 * whether it may run after a failed open, its usage row and a handler. Simple settings use
 * captureless lambdas, which convert to the handler pointer. Every setting change ends in Changed,
 * so the image is saved at the end of the run.
 */
#include "console/option_table.h"

#include <climits>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "console/console_state.h"
#include "console/option_handlers.h"
#include "console/run_state.h"

namespace {

// The ending of every option that changes a setting of the image.
OptionFlow Changed(ConsoleRun &run) {
  // Marking the image modified is what makes the end of the run save it; a setting changed without
  // this would be lost.
  run.image->SetModified(1);
  return OptionFlow::Continue;
}

using C = OptionCursor;
using R = ConsoleRun;

// Rows are compared exactly, so "au" and "au+", or "l" and "l1", never shadow each other, and the
// row order only matters for the usage screen.
const ConsoleOption kOptions[] = {
    {"f", true, false, "  -f  dir            Set the working directory in ImageFile, Default: \\ (Root)\n",
     SetWorkingFolder},
    {"a", true, false, "  -a  file/folder    Add files/folders into ImageFile\n", AddOption},
    {"x", true, false,
     "  -x  dir [wildcard] Extracting files and folders with subfolder from\n"
     "                     ImageFile to directory\n",
     ExtractOption},
    {"c", true, false, "  -c  foldername     create new folder\n", CreateOption},
    {"d", true, false, "  -d  wildcard       Delete the files/folders\n", DeleteOption},
    {"l", true, false, "  -l  VolumeLabel    Set volume label into image file\n", LabelOption},
    {"aj", false, false, "  -aj                Create Joliet Volume\n",
     [](R &r, C &) {
       // Joliet rides on the ISO 9660 volume, so this also turns ISO 9660 back on, undoing an
       // earlier -au+.
       r.image->Iso9660 = 1;
       r.image->Joliet = 1;
       return Changed(r);
     }},
    {"rj", false, false, "  -rj                Remove Joliet Volume\n",
     [](R &r, C &) {
       r.image->Joliet = 0;
       return Changed(r);
     }},
    {"au", false, false, "  -au                Create UDF Volume\n",
     [](R &r, C &) {
       r.image->Udf = 1;
       return Changed(r);
     }},
    {"au+", false, false, "  -au+               Create UDF Volume only\n",
     [](R &r, C &) {
       // Only ISO 9660 is turned off here; the Joliet and Rock Ridge flags keep whatever they
       // held.
       r.image->Iso9660 = 0;
       r.image->Udf = 1;
       return Changed(r);
     }},
    {"ru", false, false, "  -ru                Remove UDF Volume\n",
     [](R &r, C &) {
       r.image->Udf = 0;
       return Changed(r);
     }},
    {"ar", false, false, "  -ar                Create Rock Ridge Volume\n",
     [](R &r, C &) {
       r.image->Iso9660 = 1;
       r.image->RockRidge = 1;
       return Changed(r);
     }},
    {"rr", false, false, "  -rr                Remove Rock Ridge Volume\n",
     [](R &r, C &) {
       r.image->RockRidge = 0;
       return Changed(r);
     }},
    {"ab", true, false, "  -ab BootFile       Make bootable iso file\n", BootFileOption},
    {"rb", false, false, "  -rb                Remove bootable information from ISO file\n", RemoveBootOption},
    {"l1", false, false, "  -l1                -l1 = ISO Level 1(DOS: Max. of 11 = 8+3 chars)\n",
     [](R &r, C &) {
       // IsoLevel counts from 0, so -l1 stores 0, -l2 stores 1 and -l3 stores 2.
       r.image->IsoLevel = 0;
       return Changed(r);
     }},
    {"l2", false, false, "  -l2                -l2 = ISO Level 2(Windows/Unix: Max. of 31 chars)\n",
     [](R &r, C &) {
       r.image->IsoLevel = 1;
       return Changed(r);
     }},
    {"l3", false, false, "  -l3                -l3 = ISO 9660:1999 v2 (Max. of 207)\n",
     [](R &r, C &) {
       r.image->IsoLevel = 2;
       return Changed(r);
     }},
    {"k1", false, false, "  -k1                Convert all letters in FileName to uppercase\n",
     [](R &r, C &) {
       // NameCase 0, 1 and 2 follow the three usage rows: uppercase, keep, lowercase.
       r.image->NameCase = 0;
       return Changed(r);
     }},
    {"k2", false, false, "  -k2                Keep the original FileName\n",
     [](R &r, C &) {
       r.image->NameCase = 1;
       return Changed(r);
     }},
    {"k3", false, false, "  -k3                Convert all letters in FileName to lowercase\n",
     [](R &r, C &) {
       r.image->NameCase = 2;
       return Changed(r);
     }},
    {"cd", false, false, "  -cd                List all of the present CD/DVD driver\n", ListDrivesOption},
    {"py", false, false, "  -py                Yes for all queries.\n",
     [](R &, C &) {
       // Only the overwrite answer is set, and the image is not touched, so this does not end in
       // Changed.
       AnswerForAll = true;
       OverwriteAnswer = true;
       return OptionFlow::Continue;
     }},
    {"pn", false, false, "  -pn                No for all queries.\n",
     [](R &, C &) {
       AnswerForAll = true;
       OverwriteAnswer = false;
       return OptionFlow::Continue;
     }},
    {"b", false, true, "  -b  [CDID]         Burn CD/DVD by the specified CD/DVD-R/RW driver\n", BurnOption},
    {"e", false, true, "  -e  [CDID]         Erase CD-RW/DVD-RW\n", EraseOption},
    {"be", false, true, "  -be [CDID]         If necessary, Erase CD-RW/DVD-RW before burning\n", EraseBurnOption},
    {"i", false, true, "  -i  [CDID]         Make ISO image from CD/DVD-ROM\n", ReadDiscOption},
    {"h+", true, false, "  -h+ wildcard       Hide files and folders\n", HideOption},
    {"h-", true, false, "  -h- wildcard       Unhide files and folders\n", UnhideOption},
};

} // namespace

const char *OptionCursor::TakeOptionalWord() {
  // Anything that begins with '-' counts as the next option, so an optional value can never start
  // with a dash.
  if (!HasNext() || Peek()[0] == '-')
    return nullptr;
  return Take();
}

std::span<const ConsoleOption> ConsoleOptions() { return kOptions; }

// Returns the first row whose word matches exactly; null lets the parser report an unknown
// command.
const ConsoleOption *FindOption(const char *word) {
  for (const ConsoleOption &option : kOptions)
    if (std::strcmp(option.word, word) == 0)
      return &option;
  return nullptr;
}

int ParseDriveNumber(const char *text) {
  long long value = 0;
  // Reading stops at the first non-digit, so "2x" gives 2 and "x" gives 0. Because value is at
  // most INT_MAX before each step, value * 10 + 9 still fits in long long.
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT_MAX)
      return INT_MAX; // far beyond any drive list, so the user is asked
  }
  return int(value);
}
