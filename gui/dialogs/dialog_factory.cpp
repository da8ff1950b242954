/*
 * Default bodies of the DialogFactory calls, plus the switch that picks which factory Dialogs
 * returns. The Make calls hand back prepared forms for the caller to run. The Run calls build the
 * form, show it modally, destroy it and return its modal result. A factory installed with
 * SetDialogFactory is used until null is installed again.
 */
#include "gui/dialogs/dialog_factory.h"

#include "gui/burn/iso_burn_cd_form.h"

#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/overwrite_query.h"
#include "gui/vcl/main_window_link.h"

std::unique_ptr<TISOMultiSelForm> DialogFactory::MakeSessionChooser(QWidget *owner, OrvekFile *reader) {
  std::unique_ptr<TISOMultiSelForm> form(new TISOMultiSelForm(owner, reader));
  // FormCreate is called here because the caller runs the returned form directly.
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

int DialogFactory::RunBurnDialog(QWidget *owner) {
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(owner));
  return form->ShowModal();
}

int DialogFactory::RunBurnCurrentImageDialog(QWidget *owner) {
  // The extra argument is the only difference from RunBurnDialog.
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(owner, uint8_t(1)));
  return form->ShowModal();
}

// The main window asks and saves through the save dialog.
int DialogFactory::RunSaveQuery(QWidget *) {
  // Without a main window there is nothing to save, so the answer is mrNo.
  return vcl::MainWindow() ? vcl::MainWindow()->AskToSaveImage() : vcl::mrNo;
}

// The boot options come with the boot options dialog; until then the image
// stays without a boot image, as after Cancel.

namespace {
DialogFactory g_builtIn;
DialogFactory *g_factory = nullptr;
} // namespace

// g_factory is never deleted here; whoever installs a factory keeps it alive while it is in force.
DialogFactory &Dialogs() { return g_factory ? *g_factory : g_builtIn; }

DialogFactory *SetDialogFactory(DialogFactory *factory) {
  DialogFactory *old = g_factory;
  g_factory = factory;
  return old;
}
