/*
 * Implements the dialog form's modal result handling. ShowModal clears the result, lets a test
 * script answer or runs the dialog loop, and maps a missing result to mrCancel. SetModalResult,
 * reject and done keep modalResult_ in step with QDialog's own closing.
 */
#include "gui/vcl/form.h"

#include "gui/vcl/ui_script.h"

namespace vcl {

TForm::TForm(QWidget *owner) : FormOf<QDialog>(owner) {
  setModal(true);
  // Owned forms are freed by their creator after ShowModal, not on close.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

int TForm::ShowModal() {
  modalResult_ = mrNone;
  if (UiScript *script = CurrentScript()) {
    int answer = script->AnswerModal(this);
    if (answer != mrNone)
      modalResult_ = answer;
    return modalResult_ == mrNone ? mrCancel : modalResult_;
  }
  exec();
  return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (result != mrNone && isVisible() && CloseQuery())
    QDialog::done(result);
}

void TForm::reject() {
  if (!CloseQuery())
    return;
  modalResult_ = mrCancel;
  QDialog::reject();
}

void TForm::done(int result) {
  // A result already set through SetModalResult is kept; only a close without one is mapped from
  // Accepted or Rejected.
  if (modalResult_ == mrNone)
    modalResult_ = result == QDialog::Accepted ? mrOk : mrCancel;
  QDialog::done(result);
}

} // namespace vcl
