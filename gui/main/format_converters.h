#pragma once
// The four image-file conversions, each a routine of the conversion progress
// form (run on its thread): ISO to a single-track Mode 1 BIN with its CUE
// sheet, BIN back to ISO, and any image the readers know to ISO or to BIN.
// Each reads its two paths from the ConvertPaths the form's Data points to,
// polls the form's cancel flag before each sector, and ends with Finish: code
// 0 and mrOk on success, 0 and mrCancel on a cancel, else an engine error
// code and mrCancel. Sources are only ever read; an output is built in a
// work file, so a failed or cancelled conversion leaves the file it was to
// replace as it was (a cancelled one keeps its part only where none stood).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/cue_sheet_writer.h" // CueSheetPath

class TISOConvertProgressForm;

// What a conversion reads and writes, taken from the converter dialog on
// the GUI thread before the routine starts.
struct ConvertPaths {
  std::string Source;
  std::string Output;
  // Why the routine failed, in the engine's words (which file, which
  // sector), when it said more than its code; set on the routine's thread
  // before the progress form ends.
  std::string Failure = {};
};

// What a conversion tells whoever shows it, and asks of it (any thread).
class ConvertProgress {
public:
  virtual ~ConvertProgress() = default;
  // Polled before each sector; a cancelled conversion stops at once.
  virtual bool Cancelled() = 0;
  virtual void SetRange(int64_t maximum) = 0;
  virtual void SetPosition(int64_t position) = 0;
  // Why the conversion is failing, when its code alone would not say which
  // file or sector; told before the conversion returns that code.
  virtual void SetFailure(const std::string &) {}
};

// The conversions themselves: 0 when done or cancelled, else the error code.
int IsoToBin(const ConvertPaths &paths, ConvertProgress &progress);
int BinToIso(const ConvertPaths &paths, ConvertProgress &progress);
int AnyToIso(const ConvertPaths &paths, ConvertProgress &progress);
int AnyToBin(const ConvertPaths &paths, ConvertProgress &progress);

// The same as routines of the progress form (Data: a ConvertPaths).
int ConvertIsoToBin(TISOConvertProgressForm *form);
int ConvertBinToIso(TISOConvertProgressForm *form);
int ConvertAnyToIso(TISOConvertProgressForm *form);
int ConvertAnyToBin(TISOConvertProgressForm *form);
