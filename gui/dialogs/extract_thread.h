#pragma once
// TISOExtractThread: the worker of the extraction progress dialog. It
// extracts the dialog's items in list order, each with its own extraction
// operation. Nodes and disk-image objects go on past one that failed, which
// the dialog keeps in its Failures, until a full disk (the items after it go
// into NotTried) or the source object's cancel flag stops them; the first
// failure's code is the dialog's result of that kind. Audio tracks stop
// after the first that failed, whose code is the result. Progress reports
// are shown on the GUI thread through Synchronize, the worker waiting
// meanwhile.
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
