#pragma once
// The state of one run of the console program: the image being edited, the
// file it came from, the folder the tree commands work on, and what is to be
// done with a drive after the save.
#include <string>

#include "engine/image/buffer_ptr.h"
#include "console/path_helpers.h"

class OrvekISOControl;
class OrvekISONodeTree;

struct ConsoleRun {
  OrvekISOControl *image = nullptr;            // owned
  _bufferPtr<char> imagePath{kPathBufferSize}; // the unquoted first argument
  OrvekISONodeTree *currentFolder = nullptr;   // set by -f; the root after every open
  bool openFailed = false;                     // the named file exists but is no image
  int openError = 0;                           // the engine code of that open
  std::string openErrorText;                   // why, when the reader could tell
  bool burnRequested = false;
  bool eraseBeforeBurn = false;
  int burnDrive = -1; // 1-based; -1 asks
  bool eraseRequested = false;
  int eraseDrive = -1;
};

// Makes a new image object for the run's image path: opens the file, or
// starts an empty image when there is none; a file that does not open gives
// an empty image too, with openFailed, openError and openErrorText set. The current folder
// becomes the root.
void OpenRunImage(ConsoleRun &run);
// Destroys the image object without saving it.
void DiscardRunImage(ConsoleRun &run);
