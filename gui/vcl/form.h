#pragma once
// Forms with the class library's life cycle over Qt widgets:
// - CreateForm<T>(...) constructs a form and then runs its FormCreate, so a
//   creation handler finds every member set (and is where a form's texts are
//   translated, before anything is shown);
// - ShowModal runs a modal loop that ends when ModalResult becomes non-zero
//   (a handler that must keep the form open sets it back to mrNone), and
//   returns the result;
// - CloseQuery may refuse a close (a progress form whose worker still runs);
// - private messages (PostMessage) arrive in WndProc on the GUI thread.
// TForm is the dialog form, TMainForm the one main window.
#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <utility>

#include "gui/vcl/modal_result.h"
#include "gui/vcl/thread_handover.h"
#include "gui/vcl/user_message.h"

namespace vcl {

template <class Base> class FormOf : public Base {
public:
  using Base::Base;

  // The creation handler, run once by CreateForm after construction.
  virtual void FormCreate() {}
  // Asked before the form closes; false keeps it open.
  virtual bool CloseQuery() { return true; }
  // A private message (see user_message.h).
  virtual void WndProc(const UserMessageEvent &) {}

protected:
  void customEvent(QEvent *event) override {
    // Before the event is read: a message posted from a worker was made there.
    TakeOver();
    if (event->type() == UserMessageType()) {
      WndProc(*static_cast<UserMessageEvent *>(event));
    } else
      Base::customEvent(event);
  }
  void closeEvent(QCloseEvent *event) override {
    if (CloseQuery())
      Base::closeEvent(event);
    else
      event->ignore();
  }
};

class TForm : public FormOf<QDialog> {
public:
  explicit TForm(QWidget *owner);

  // Shows the form modally and returns its modal result (mrCancel when it
  // was closed without one). With a test script in force the script answers
  // instead of a person.
  int ShowModal();
  // Sets the result; a non-zero result ends the modal loop (when the close
  // query allows).
  void SetModalResult(int result);
  int GetModalResult() const { return modalResult_; }

protected:
  // Escape and the window's close button close with mrCancel.
  void reject() override;
  void done(int result) override;

private:
  int modalResult_ = mrNone;
};

class TMainForm : public FormOf<QMainWindow> {
public:
  explicit TMainForm(QWidget *parent = nullptr) : FormOf<QMainWindow>(parent) {}
};

// Constructs a form and runs its creation handler.
template <class T, class... Args> T *CreateForm(Args &&...args) {
  T *form = new T(std::forward<Args>(args)...);
  form->FormCreate();
  return form;
}

} // namespace vcl
