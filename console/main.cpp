// vesk: edits a data image from the command line, reads discs into images.
//   vesk Imagefile [commands]
// The image named first is opened (or started empty), the commands act on it
// from left to right, and it is saved once at the end when anything changed.
#include <cstdio>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "engine/device/drive_list.h"
#include "console/image_commands.h"
#include "engine/image/iso_error.h"
#include "engine/image/reader_factory.h"
#include "console/key_input.h"
#include "console/disc_burning.h"
#include "console/messages.h"
#include "console/option_parser.h"
#include "console/path_helpers.h"
#include "platform/file.h"
#include "platform/tracked_thread.h"
#include "console/progress.h"
#include "console/run_state.h"
#include "console/usage_text.h"

namespace {

// The run lives in static storage: the quit keys end the process from deep
// inside a command, and what the run holds is still reachable then.
ConsoleRun g_run;

// Saves a changed image: a new one into the named file, an opened one back
// into its own file. False when the save failed (reported here).
bool SaveChangedImage(ConsoleRun &run, const char *name) {
  if (!run.image->Modified)
    return true;
  int code;
  if (run.image->IsNewImage()) {
    std::printf(kMsgCreating, name);
    code = run.image->SaveAs(name, PrintProgress, 0);
  } else {
    std::printf(kMsgSaving, name);
    code = run.image->SaveInPlace(PrintProgress, 0);
  }
  ErasePercent();
  if (code != 0) {
    SetConsoleColour(kColourBrightRed);
    PrintEngineError(code, run.image->LastErrorText);
    SetConsoleColour(kColourNormal);
    ConsoleError = 1;
    return false;
  }
  std::fputs(kMsgSaveOk, stdout);
  std::fputs("\r\n", stdout);
  return true;
}

// The kind of raw or track-table container a new image's name calls for, which
// vesk cannot write; null for a name vesk can save under, or an existing file.
const char *UnwrittenContainerName(const char *path) {
  if (platform::FileExists(path))
    return nullptr;
  switch (ChooseImageReader(path, 0)) {
  case ImageReaderKind::Bin: return "BIN";
  case ImageReaderKind::Cue: return "CUE";
  case ImageReaderKind::Ccd: return "CCD";
  case ImageReaderKind::Mds: return "MDS";
  case ImageReaderKind::Nrg: return "NRG";
  default: return nullptr;
  }
}

int Finish(int status) {
  std::fflush(stdout);
  platform::ProcessThreads().WaitAll();
  return status;
}

} // namespace

int main(int argc, char **argv) {
  InitConsoleOutput();
  if (argc < 2) {
    PrintUsage();
    ReadKey();
    return Finish(0);
  }
  PrintBanner();
  const _bufferPtr<char> name = UnquoteArgument(argv[1]);
  if (std::strlen(name.GetData()) >= size_t(kPathBufferSize)) {
    std::printf(kMsgImagePathTooLong, kPathBufferSize - 1);
    return Finish(1);
  }
  if (const char *container = UnwrittenContainerName(name.GetData())) {
    std::printf(kMsgContainerNotWritten, container, name.GetData());
    return Finish(1);
  }
  InitDeviceLayer();
  ReleaseDrives(); // later users take a scan reference of their own

  ConsoleRun &run = g_run;
  std::strcpy(run.imagePath.GetData(), name.GetData());
  OpenRunImage(run);
  const bool goOn = RunOptions(run, argc, argv);
  if (goOn && !SaveChangedImage(run, name.GetData())) {
    DiscardRunImage(run);
    return Finish(1);
  }
  DiscardRunImage(run);
  if (!goOn)
    return Finish(1);
  CarryOutDiscRequests(run);
  return Finish(ExitStatus());
}
