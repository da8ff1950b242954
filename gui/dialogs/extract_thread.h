#pragma once
// TISOExtractThread: the worker of the extraction progress dialog. It
// extracts the dialog's items in list order, each with its own extraction
// operation, keeps the result of the last one in the dialog's result field
// of that kind, and stops after an item that failed or that left the source
// object's cancel flag set. Progress reports are shown on the GUI thread
// through Synchronize, the worker waiting meanwhile.
#include <cstdint>

#include "gui/vcl/thread.h"

class TISOExtractNotifyForm;

class TISOExtractThread : public vcl::TThread {
public:
  explicit TISOExtractThread(TISOExtractNotifyForm *form) : Form(form) {}

  TISOExtractNotifyForm *Form;

protected:
  void Execute() override;
};
