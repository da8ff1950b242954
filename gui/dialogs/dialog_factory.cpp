#include "gui/dialogs/dialog_factory.h"

#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/overwrite_query.h"
#include "gui/main/Torvekisoform.h"

std::unique_ptr<TISOMultiSelForm> DialogFactory::MakeSessionChooser(QWidget *owner, OrvekFile *reader) {
  std::unique_ptr<TISOMultiSelForm> form(new TISOMultiSelForm(owner, reader));
  form->FormCreate();
  return form;
}

std::unique_ptr<TISOSelSessionForm> DialogFactory::MakeTrackChooser(QWidget *owner) {
  std::unique_ptr<TISOSelSessionForm> form(new TISOSelSessionForm(owner));
  form->FormCreate();
  return form;
}

int DialogFactory::RunOverwriteQuery(QWidget *owner, const QString &text) {
  std::unique_ptr<TISOOWQueryForm> form(new TISOOWQueryForm(owner, text));
  form->FormCreate();
  return form->ShowModal();
}

// The burn dialog comes with the burning forms; until then there is nothing
// to burn with, and the command ends as if cancelled.
int DialogFactory::RunBurnDialog(QWidget *) { return vcl::mrCancel; }

// The main window asks and saves through the save dialog.
int DialogFactory::RunSaveQuery(QWidget *) { return ISOMakerForm ? ISOMakerForm->AskToSaveImage() : vcl::mrNo; }

namespace {
DialogFactory g_builtIn;
DialogFactory *g_factory = nullptr;
} // namespace

DialogFactory &Dialogs() { return g_factory ? *g_factory : g_builtIn; }

DialogFactory *SetDialogFactory(DialogFactory *factory) {
  DialogFactory *old = g_factory;
  g_factory = factory;
  return old;
}
