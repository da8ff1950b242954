/*
 * Prints the startup banner and the usage screen. The screen has three parts in a fixed order: the
 * head rows, then one line for each entry of the option table, then the example rows. Every row of
 * the two fixed tables carries its own console colour. PrintRow switches back to the normal colour
 * after any coloured row, so each following row starts uncoloured.
 */
#include "console/usage_text.h"

#include <cstdint>
#include <cstdio>

#include "console/console_output.h"
#include "console/option_table.h"

namespace {

// One screen line and the colour it is printed in; the text carries its own newline, since nothing
// is appended when it is printed.
struct UsageRow {
  uint16_t colour;
  const char *text;
};

// Printed before the option rows; the examples follow them.
const UsageRow kHead[] = {
    {kColourNormal, "Usage: vesk Imagefile [commands]\n"},
    {kColourNormal, "\n"},
    {kColourYellow, "Commands:\n"},
};

const UsageRow kExamples[] = {
    {kColourNormal, "\n"},
    {kColourYellow, "Examples:\n"},
    {kColourBrightRed, "  vesk tools.iso -c tools -c \"back up\\orvekiso\" -l \"TOOLS CD\"\n"},
    {kColourNormal, "  1. Create tools folder in root directory\n"},
    {kColourNormal, "  2. Create orvekiso folder in \"back up\" folder\n"},
    {kColourNormal, "  3. Set volume label to \"TOOLS CD\".\n"},
    {kColourNormal, "  4. If tools.iso is not exist, then create tools.iso.\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -f tools -a *.exe -a \"c:\\compiler tools\" \n"},
    {kColourNormal, "  1. Add *.exe files into \\tools\n"},
    {kColourNormal, "  2. Add \"c:\\compiler tools\" directory into \\tools\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -f tools -x c:\\tools *.exe \n"},
    {kColourNormal, "  1. Extracting \\tools\\*.exe (with subfolder) to c:\\tools\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -d *.exe\n"},
    {kColourNormal, "  1. Delete *.exe \n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -f \"back up\\orvekiso\" -d *.exe\n"},
    {kColourNormal, "  1. Delete \"\\back up\\orvekiso\\*.exe\" \n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -d *\n"},
    {kColourNormal, "  1. Empty tools.iso\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk.exe tools.iso -cd\n"},
    {kColourNormal, "  1. List all of the present CD/DVD driver\n"},
    {kColourNormal, "     Please notes: vesk.exe ignores the \"tools.iso\" parameters.\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk.exe tools.iso -e 2\n"},
    {kColourNormal, "  1. Erase CD-RW/DVD-RW disc in the second DVD writer on the system.\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk.exe tools.iso -b 2 -c tools -c \"back up\\orvekiso\" -l \"TOOLS CD\"\n"},
    {kColourNormal, "  1. If tools.iso doesn't exist, then create tools.iso.\n"},
    {kColourNormal, "  2. Create \"tools\" folder into root directory of iso image file.\n"},
    {kColourNormal, "  3. if \"back up\" folder doesn't exist, then create \"back up\" folder \n"},
    {kColourNormal, "     into root directory of iso image file first. After that, vesk creates \n"},
    {kColourNormal, "     \"orvekiso\" folder into \"back up\" folder.\n"},
    {kColourNormal, "  4. Set volume label of iso image file to \"TOOLS CD\".\n"},
    {kColourNormal, "  5. Save tools.iso\n"},
    {kColourNormal, "  6. Burn tools.iso onto CD or DVD by the second DVD writer on the system.\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -be 2 -f tools -a *.exe -a \"c:\\compiler tools\"\n"},
    {kColourNormal, "  1. If tools.iso doesn't exist, then create tools.iso.\n"},
    {kColourNormal, "  2. Set \"\\tools\" folder to the current working folder.\n"},
    {kColourNormal, "  3. Add \"*.exe\" files into \"\\tools\" folder \n"},
    {kColourNormal, "  4. Add \"c:\\compile tools\" folder into \"\\tools\" folder.\n"},
    {kColourNormal, "  5. Save tools.iso\n"},
    {kColourNormal, "  6. Check disc in the second DVD writer on the system, if it is not blank,\n"},
    {kColourNormal, "     vesk.exe will force to erase.\n"},
    {kColourNormal, "  7. Burn tools.iso onto CD or DVD by the second DVD writer on the system.\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -i 1 -a *.dat\n"},
    {kColourNormal, "  1. Make ISO image(tools.iso) from the first CD/DVD-ROM.\n"},
    {kColourNormal, "  2. Add *.dat into tools.iso.\n"},
    {kColourNormal, "  3. Save tools.iso\n"},
    {kColourNormal, "\n"},
    {kColourBrightRed, "  vesk tools.iso -f tools -h+ *.sys\n"},
    {kColourNormal, "  1. Hide *.sys in \\tools folder\n"},
    {kColourNormal, "\n"},
};

// One row in its colour; a coloured row is followed by the normal colour.
void PrintRow(uint16_t colour, const char *text) {
  // Normal rows skip both colour calls, so the colour is set and reset only around coloured text.
  if (colour != kColourNormal)
    SetConsoleColour(colour);
  std::fputs(text, stdout);
  if (colour != kColourNormal)
    SetConsoleColour(kColourNormal);
}

} // namespace

// Green stays on for the two title lines and the first blank line; the colour is reset before the
// last blank line, so that line is printed in the normal colour.
void PrintBanner() {
  SetConsoleColour(kColourGreen);
  std::fputs("                         OrvekISO Console v2.9.82         \n", stdout);
  std::fputs("           CD and DVD image tool, console edition for Linux\n", stdout);
  std::fputs("\n", stdout);
  SetConsoleColour(kColourNormal);
  std::fputs("\n", stdout);
}

void PrintUsage() {
  PrintBanner();
  for (const UsageRow &row : kHead)
    PrintRow(row.colour, row.text);
  // The option lines come from the option table itself, so a new option gets its usage line here
  // without any change to this file. Each usage text is printed as it is, in the normal colour,
  // with nothing added.
  for (const ConsoleOption &option : ConsoleOptions())
    PrintRow(kColourNormal, option.usage);
  for (const UsageRow &row : kExamples)
    PrintRow(row.colour, row.text);
}
