#pragma once
// The one place where commands get the dialogs of other forms. Each call
// builds the form, shows it modally and returns what the caller needs, so
// that a form still to come can stand in here as a simple question and a
// test can replace any of them.
#include <QString>
#include <memory>

class QWidget;
class OrvekFile;
class TISOMultiSelForm;
class TISOSelSessionForm;

class DialogFactory {
public:
  virtual ~DialogFactory() = default;

  // The session chooser over a track-table reader, with the proposed session
  // preset; a form made and run by the caller.
  virtual std::unique_ptr<TISOMultiSelForm> MakeSessionChooser(QWidget *owner, OrvekFile *reader);
  // The track chooser of reading a disc.
  virtual std::unique_ptr<TISOSelSessionForm> MakeTrackChooser(QWidget *owner);
  // The overwrite query for a name clash (text already filled): mrYes, mrNo,
  // mrYesToAll, mrNoToAll or mrCancel.
  virtual int RunOverwriteQuery(QWidget *owner, const QString &text);
  // The burn dialog ("/cdburner" and the Burn command); its modal result.
  virtual int RunBurnDialog(QWidget *owner);
  // The burn dialog for the image open in the main window (also continues
  // a multisession disc the image was read from); its modal result.
  virtual int RunBurnCurrentImageDialog(QWidget *owner);
  // The save question before the open image is replaced: 6 nothing to save
  // or saved, 7 No, 2 Cancel.
  virtual int RunSaveQuery(QWidget *owner);
};

// The factory in force.
DialogFactory &Dialogs();
// Installs a factory (null restores the built-in one); returns the old one.
DialogFactory *SetDialogFactory(DialogFactory *factory);
