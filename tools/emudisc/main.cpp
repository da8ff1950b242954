// orvek-emudisc: makes, shows and dumps the media of emulated recorders.
//
//   orvek-emudisc new DIR --profile NAME [--capacity N]
//   orvek-emudisc press DIR --from IMAGE [--profile NAME] [--capacity N]
//   orvek-emudisc info DIR
//   orvek-emudisc dump DIR --out FILE [--raw] [--session N | --track N]
//   orvek-emudisc dump DIR --out FILE.cue    (a CD whole: FILE.bin + FILE.cue)
//   orvek-emudisc eject DIR | insert DIR     (the drive sees no medium between;
//                                             insert also closes a tray a drive opened)
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/emudisc/dump.h"
#include "platform/emudrive/key_value_line.h"
#include "platform/text.h"
#include "tools/emudisc/press.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orvek-emudisc new DIR --profile NAME [--capacity N]\n"
                       "       orvek-emudisc press DIR --from IMAGE [--profile NAME] [--capacity N]\n"
                       "       orvek-emudisc info DIR\n"
                       "       orvek-emudisc dump DIR --out FILE [--raw] [--session N | --track N]\n"
                       "       orvek-emudisc dump DIR --out FILE.cue      (whole CD as FILE.bin + FILE.cue)\n"
                       "       orvek-emudisc eject DIR | insert DIR\n"
                       "profiles: cd-rom cd-r cd-rw dvd-rom dvd-r dvd-rw dvd-rw-ro dvd+r dvd+rw\n");
  return 2;
}

struct Arguments {
  std::string command, folder, from, out;
  emudisc::PressOptions press;
  bool raw = false;
  emudisc::DumpChoice dump;
};

// False (after a message) on anything it does not understand.
bool Parse(int argc, char **argv, Arguments &args) {
  if (argc < 3)
    return false;
  args.command = argv[1];
  args.folder = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    bool has_value = i + 1 < argc;
    if (option == "--raw") {
      args.raw = true;
    } else if (option == "--profile" && has_value) {
      args.press.profile = platform::emu::FindProfileByName(argv[++i]);
      if (!args.press.profile) {
        std::fprintf(stderr, "orvek-emudisc: unknown profile %s\n", argv[i]);
        return false;
      }
    } else if (option == "--capacity" && has_value) {
      if (!platform::emu::ParseNumber32(argv[++i], args.press.capacity) || args.press.capacity == 0) {
        std::fprintf(stderr, "orvek-emudisc: bad capacity %s\n", argv[i]);
        return false;
      }
    } else if ((option == "--session" || option == "--track") && has_value) {
      uint32_t &number = option == "--session" ? args.dump.session : args.dump.track;
      if (!platform::emu::ParseNumber32(argv[++i], number) || number == 0) {
        std::fprintf(stderr, "orvek-emudisc: bad number %s\n", argv[i]);
        return false;
      }
    } else if (option == "--from" && has_value) {
      args.from = argv[++i];
    } else if (option == "--out" && has_value) {
      args.out = argv[++i];
    } else {
      std::fprintf(stderr, "orvek-emudisc: unexpected %s\n", option.c_str());
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  Arguments args;
  if (!Parse(argc, argv, args))
    return Usage();
  std::string error, text;
  bool ok;
  if (args.command == "new" && args.press.profile) {
    ok = emudisc::MakeBlankMedium(args.folder, args.press, &error);
  } else if (args.command == "press" && !args.from.empty()) {
    ok = emudisc::PressImage(args.folder, args.from, args.press, &error);
  } else if (args.command == "info") {
    ok = emudisc::DescribeMedium(args.folder, text, &error);
    std::fputs(text.c_str(), stdout);
  } else if (args.command == "dump" && !args.out.empty()) {
    bool cue = args.out.size() > 4 && platform::AsciiEqualNoCase(args.out.substr(args.out.size() - 4), ".cue");
    ok = cue ? emudisc::DumpCueSheet(args.folder, args.out, &error)
             : emudisc::DumpMedium(args.folder, args.out, args.raw, args.dump, &error);
  } else if (args.command == "eject" || args.command == "insert") {
    ok = args.command == "eject" ? emudisc::EjectMedium(args.folder, &error)
                                 : emudisc::InsertMedium(args.folder, &error);
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "orvek-emudisc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
