// The Tools menu's format converters: the converter dialog set up for one
// direction (its "Convert" first checks the output's folder and asks before
// files are replaced), then its routine on the conversion progress form, and
// the error box when the routine failed (a cancel shows nothing).
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/main/format_converters.h"
#include "gui/main/replace_question.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "platform/file.h"

namespace {

// One direction of conversion: the dialog's caption and both file
// dialogs' settings (empty filter: the Open dialog's), and the routine.
struct Conversion {
  QString Caption;
  const char *SourceExt;
  QString SourceFilter;
  const char *OutputExt;
  QString OutputFilter;
  ConvertThreadRoutine Routine;
  bool WritesSheet; // a BIN, with its CUE sheet beside it
};

QString IsoFilter() { return vcl::MessageText(17, "CD Image files(*.ISO)|*.ISO|All Files(*.*)|*.*"); }
QString BinFilter() { return vcl::MessageText(18, "BIN Image files(*.BIN)|*.BIN|All Files(*.*)|*.*"); }

// Anything at path, a link (even a dangling one) included: all are replaced.
bool NameTaken(const std::string &path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Fills the "%s" places of text in turn.
QString FillIn(QString text, const QStringList &values) {
  for (const QString &value : values)
    if (const auto at = text.indexOf("%s"); at >= 0)
      text.replace(at, 2, value);
  return text;
}

// Whether the output named in the dialog may be written: its folder must
// exist (the dialog stays open to have the name mended, rather than the run
// failing as if the source were at fault), and the files it replaces (the
// output, and a BIN's sheet) are named in one question first.
bool OutputMayBeWritten(QWidget *dialog, const QString &output, bool writesSheet) {
  const std::filesystem::path path(output.toStdString());
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!platform::IsDirectory(folder.string())) {
    vcl::MessageBox(
        dialog,
        vcl::MessageText(212, "The folder '%s' does not exist.").replace("%s", QString::fromStdString(folder.string())),
        vcl::MessageText(2, "ERROR"));
    return false;
  }
  QStringList replaced;
  if (NameTaken(path))
    replaced << output;
  if (writesSheet && NameTaken(CueSheetPath(path.string())))
    replaced << QString::fromStdString(CueSheetPath(path.string()));
  return replaced.isEmpty() || AskToReplaceFiles(dialog, replaced);
}

void RunConversion(TISOMakerForm *owner, const Conversion &conversion) {
  std::unique_ptr<TISOConvertorForm> dialog(vcl::CreateForm<TISOConvertorForm>(owner));
  dialog->setWindowTitle(conversion.Caption);
  dialog->SrcOpenDialog.DefaultExt = conversion.SourceExt;
  dialog->SrcOpenDialog.Filter = conversion.SourceFilter;
  dialog->DstSaveDialog.DefaultExt = conversion.OutputExt;
  dialog->DstSaveDialog.Filter = conversion.OutputFilter;
  TISOConvertorForm *form = dialog.get();
  dialog->OutputCheck = [form, &conversion] {
    return OutputMayBeWritten(form, form->OutputName(), conversion.WritesSheet);
  };
  if (dialog->ShowModal() != vcl::mrOk)
    return;
  // The routine gets the names as they stand now; it never reads the
  // dialog's widgets from its thread.
  ConvertPaths paths{dialog->SourceName().toStdString(), dialog->OutputName().toStdString()};
  std::unique_ptr<TISOConvertProgressForm> progress(
      vcl::CreateForm<TISOConvertProgressForm>(owner, &paths, conversion.Routine));
  if (progress->ShowModal() == vcl::mrCancel && !progress->IsCancelled())
    vcl::MessageBox(owner, GetErrorMessage(uint32_t(progress->ResultCode.load())), vcl::MessageText(2, "ERROR"));
}

} // namespace

void TISOMakerForm::BuildConvertCommands() {
  ISOtoBIN1 = vcl::Named<QAction>("ISOtoBIN1", "ISO to BIN ...", this);
  BINtoISO1 = vcl::Named<QAction>("BINtoISO1", "BIN to ISO ...", this);
  Otherformatconvert1 = vcl::Named<QAction>("Otherformatconvert1", "Any format to ISO ...", this);
  AnyformattoBIN1 = vcl::Named<QAction>("AnyformattoBIN1", "Any format to BIN ...", this);
  ToolsMenu->addSeparator();
  for (QAction *item : {ISOtoBIN1, BINtoISO1, Otherformatconvert1, AnyformattoBIN1})
    ToolsMenu->addAction(item);
  ToolsMenu->menuAction()->setVisible(true);
  connect(ISOtoBIN1, &QAction::triggered, this, [this] { ISOtoBIN1Click(); });
  connect(BINtoISO1, &QAction::triggered, this, [this] { BINtoISO1Click(); });
  connect(Otherformatconvert1, &QAction::triggered, this, [this] { Otherformatconvert1Click(); });
  connect(AnyformattoBIN1, &QAction::triggered, this, [this] { AnyformattoBIN1Click(); });
}

void TISOMakerForm::ISOtoBIN1Click() {
  RunConversion(this, {vcl::MessageText(16, "ISO to BIN Convertor"), "ISO", IsoFilter(), "BIN", BinFilter(),
                       ConvertIsoToBin, true});
}

void TISOMakerForm::BINtoISO1Click() {
  RunConversion(this, {vcl::MessageText(19, "BIN to ISO Convertor"), "BIN", BinFilter(), "ISO", IsoFilter(),
                       ConvertBinToIso, false});
}

void TISOMakerForm::Otherformatconvert1Click() {
  RunConversion(this, {vcl::MessageText(24, "Any format to ISO Convertor"), "", OpenDialogFilter(), "ISO", IsoFilter(),
                       ConvertAnyToIso, false});
}

void TISOMakerForm::AnyformattoBIN1Click() {
  RunConversion(this, {vcl::MessageText(26, "Any format to BIN/CUE Converter"), "", OpenDialogFilter(), "BIN",
                       BinFilter(), ConvertAnyToBin, true});
}

bool AskToReplaceFiles(QWidget *owner, const QStringList &files) {
  const QString question =
      FillIn(files.size() == 1
                 ? vcl::MessageText(82, "'%s' has already been existed. Do you want to overwrite it?")
                 : vcl::MessageText(211, "'%s' and its CUE sheet '%s' already exist. Do you want to replace both?"),
             files);
  return vcl::MessageBox(owner, question, vcl::MessageText(23, "Query"), vcl::Buttons::YesNo) == vcl::IDYES;
}
