#pragma once
// Modal results of forms and answers of message boxes, with the numbers the
// rest of the program compares against.
namespace vcl {

enum ModalResult : int {
  mrNone = 0, // keeps a form open
  mrOk = 1,
  mrCancel = 2,
  mrYes = 6,
  mrNo = 7,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// Message-box answers share the numbers of the modal results.
enum DialogAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Which buttons a message box offers.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

} // namespace vcl
