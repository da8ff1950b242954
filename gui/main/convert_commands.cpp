// The Tools menu's format converters: the converter dialog set up for one
// direction (its "Convert" first checks the output, asks before files are
// replaced and says what the output could not hold of the source), then its
// routine on the conversion progress form, and the error box when the
// routine failed (a cancel shows nothing). The output check serves the disc
// read as well.
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/containers/image_files.h"
#include "engine/device/image_loss.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/cue_file.h"
#include "engine/image/extract_safety.h"
#include "engine/image/scan_watch.h"
#include "authoring/diskimage/Torvekfatimage.h"
#include "authoring/media/audio_control.h"
#include "gui/dialogs/audio_loss_questions.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/main/format_converters.h"
#include "gui/main/replace_question.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"
#include "platform/file.h"

namespace {

// The questions a conversion asks of what its output would cut or leave
// out: of Form 2 sectors, and of audio tracks.
struct LossQuestions {
  QString (*form2)(const QString &source);
  QString (*audio)(const QString &source, const SectorsBeyondData &lost);
};

// One direction of conversion: the dialog's caption and both file
// dialogs' settings (empty filter: the Open dialog's), and the routine.
struct Conversion {
  QString Caption;
  const char *SourceExt;
  QString SourceFilter;
  const char *OutputExt;
  QString OutputFilter;
  ConvertThreadRoutine Routine;
  bool WritesSheet;           // a BIN, with its CUE sheet beside it
  const LossQuestions *Loses; // null: the output holds whatever the source does
};

QString IsoFilter() { return vcl::MessageText(17, "CD Image files(*.ISO)|*.ISO|All Files(*.*)|*.*"); }
QString BinFilter() { return vcl::MessageText(18, "BIN Image files(*.BIN)|*.BIN|All Files(*.*)|*.*"); }

// An ISO keeps 2048 bytes of each sector: the 2324 of a Form 2 sector (a
// Video CD's MPEG files) are cut. Save As writes such files whole.
QString Form2IntoIsoQuestion(const QString &source) {
  return vcl::MessageText(213, "'%s' holds Mode 2 Form 2 sectors (the MPEG files of a Video CD), which an ISO image "
                               "cannot hold whole: each of them would be cut to 2048 bytes. To keep them, open the "
                               "image and save it with File > Save As. Convert anyway?")
      .replace("%s", source);
}

// A single Mode 1 track keeps 2048 bytes of each sector as well.
QString Form2IntoBinQuestion(const QString &source) {
  return vcl::MessageText(265, "'%s' holds Mode 2 Form 2 sectors (the MPEG files of a Video CD). The BIN image is one "
                               "Mode 1 data track, so each of them would be cut to 2048 bytes. To keep them, open the "
                               "image and save it with File > Save As. Convert anyway?")
      .replace("%s", source);
}

QString AudioIntoBin(const QString &source, const SectorsBeyondData &lost) {
  return AudioIntoBinQuestion(source, lost.AudioTracks);
}

constexpr LossQuestions kIntoIso{Form2IntoIsoQuestion, AudioIntoIsoQuestion};
constexpr LossQuestions kIntoBin{Form2IntoBinQuestion, AudioIntoBin};

// A source from this size on may be looked at for long: on a file system
// that does not report a sparse file's holes, every byte of them is read.
constexpr int64_t kLongLookBytes = int64_t(512) << 20;

// The judgement of what a source would lose, for the progress form's thread.
struct SourceJudgement {
  std::string Source;
  SectorsBeyondData Lost;
};

int JudgeSource(TISOConvertProgressForm *form) {
  auto *judgement = static_cast<SourceJudgement *>(form->Data);
  int64_t range = -1;
  ScanWatch watch([form, &range](uint64_t done, uint64_t total) {
    if (int64_t(total) != range)
      form->SetGaugeRange(range = int64_t(total));
    form->SetGaugeProgress(int64_t(done));
    return !form->IsCancelled();
  });
  judgement->Lost = WhatRoadDrops(judgement->Source.c_str(), ImageRoad::Converted, &watch);
  form->Finish(0, judgement->Lost.Stopped || form->IsCancelled() ? vcl::mrCancel : vcl::mrOk);
  return 0;
}

// What the source would lose: a large one is looked at off the window's
// thread with a gauge and Cancel, which leaves the converter dialog open.
// False when the look was cancelled.
bool JudgeSourceLoss(QWidget *owner, const QString &source, SectorsBeyondData &lost) {
  SourceJudgement judgement{source.toStdString(), {}};
  if (platform::FileSize(judgement.Source) < kLongLookBytes) {
    vcl::WaitCursor wait;
    lost = WhatRoadDrops(judgement.Source.c_str(), ImageRoad::Converted);
    return true;
  }
  std::unique_ptr<TISOConvertProgressForm> progress(
      vcl::CreateForm<TISOConvertProgressForm>(owner, &judgement, JudgeSource));
  if (progress->ShowModal() != vcl::mrOk)
    return false;
  progress.reset(); // its thread has ended: the answer is complete
  lost = judgement.Lost;
  return !lost.Stopped;
}

// Says over owner what a conversion would cut of source and asks whether
// to go on, question by question; a source whose judgement could not read
// it is named with the sector, and nothing is converted. True to go on.
bool MayCutSource(QWidget *owner, const QString &source, const LossQuestions &questions) {
  SectorsBeyondData lost;
  if (!JudgeSourceLoss(owner, source, lost))
    return false;
  if (lost.Error) {
    vcl::MessageBox(owner, EngineFailureText(uint32_t(lost.Error), lost.Failure), vcl::MessageText(2, "ERROR"));
    return false;
  }
  QStringList asked;
  if (lost.Form2Sectors)
    asked << questions.form2(source);
  if (!lost.AudioTracks.empty())
    asked << questions.audio(source, lost);
  for (const QString &question : asked)
    if (vcl::MessageBox(owner, question, vcl::MessageText(23, "Query"), vcl::Buttons::YesNo) != vcl::IDYES)
      return false;
  return true;
}

void RunConversion(TISOMakerForm *owner, const Conversion &conversion) {
  std::unique_ptr<TISOConvertorForm> dialog(vcl::CreateForm<TISOConvertorForm>(owner));
  dialog->setWindowTitle(conversion.Caption);
  dialog->SrcOpenDialog.DefaultExt = conversion.SourceExt;
  dialog->SrcOpenDialog.Filter = conversion.SourceFilter;
  dialog->DstSaveDialog.DefaultExt = conversion.OutputExt;
  dialog->DstSaveDialog.Filter = conversion.OutputFilter;
  TISOConvertorForm *form = dialog.get();
  dialog->OutputCheck = [owner, form, &conversion] {
    const QString output = form->OutputName();
    const QString sheet =
        conversion.WritesSheet ? QString::fromStdString(CueSheetPath(output.toStdString())) : QString();
    if (!owner->OutputMayBeWritten(form, output, sheet))
      return false;
    // What the source would lose is said before anything is written; No
    // leaves the dialog open, to choose another source or leave.
    return conversion.Loses == nullptr || MayCutSource(form, form->SourceName(), *conversion.Loses);
  };
  if (dialog->ShowModal() != vcl::mrOk)
    return;
  // The routine gets the names as they stand now; it never reads the
  // dialog's widgets from its thread.
  ConvertPaths paths{dialog->SourceName().toStdString(), dialog->OutputName().toStdString()};
  std::unique_ptr<TISOConvertProgressForm> progress(
      vcl::CreateForm<TISOConvertProgressForm>(owner, &paths, conversion.Routine));
  if (progress->ShowModal() == vcl::mrCancel && !progress->IsCancelled())
    vcl::MessageBox(owner, EngineFailureText(uint32_t(progress->ResultCode.load()), paths.Failure),
                    vcl::MessageText(2, "ERROR"));
}

} // namespace

std::vector<std::string> TISOMakerForm::OpenImageFiles() const {
  std::vector<std::string> files;
  if (ImageControl != nullptr && !ImageControl->IsNewImage())
    files = FilesOfOpenImage(ImageControl->ImagePath.GetData(), ImageControl->Reader);
  if (DiskImageControl != nullptr && DiskImageControl->ImagePath.GetData() && DiskImageControl->ImagePath[0])
    files.emplace_back(DiskImageControl->ImagePath.GetData());
  // The audio view's image: its tracks are read from its data file, which
  // the model holds in place of the reader.
  if (GetImageMode() == vcl::kAudioCDMode && AudioControl != nullptr) {
    const std::vector<std::string> audio =
        FilesOfOpenImage(audioImagePath_.toStdString(), AudioControl->ImageReader, AudioControl->ImageFile);
    files.insert(files.end(), audio.begin(), audio.end());
  }
  return files;
}

bool TISOMakerForm::OutputMayBeWritten(QWidget *dialog, const QString &output, const QString &sheet) {
  const std::filesystem::path path(output.toStdString());
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  auto refuse = [dialog](const QString &text) {
    vcl::MessageBox(dialog, text, vcl::MessageText(2, "ERROR"));
    return false;
  };
  if (!platform::IsDirectory(folder.string()))
    return refuse(vcl::MessageText(212, "The folder '%s' does not exist.")
                      .replace("%s", QString::fromStdString(folder.string())));
  QStringList written{output};
  if (!sheet.isEmpty())
    written << sheet;
  const std::vector<std::string> imageFiles = OpenImageFiles();
  QStringList replaced;
  for (const QString &name : written) {
    const std::string file = name.toStdString();
    // A folder is never replaced; the conversion would only fail at its end.
    if (platform::IsDirectory(file))
      return refuse(
          vcl::MessageText(218, "'%s' is a folder. Type or choose the name of a file to write.").replace("%s", name));
    // The open image would go on reading, and a save in place writing,
    // a file that is no longer its own.
    if (IsOneOfFiles(file, imageFiles))
      return refuse(
          vcl::MessageText(217, "'%s' is a file of the image open in this window. Choose another output file.")
              .replace("%s", name));
    if (NameTaken(file))
      replaced << name;
  }
  return replaced.isEmpty() || AskToReplaceFiles(dialog, replaced);
}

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
                       ConvertIsoToBin, true, nullptr});
}

void TISOMakerForm::BINtoISO1Click() {
  RunConversion(this, {vcl::MessageText(19, "BIN to ISO Convertor"), "BIN", BinFilter(), "ISO", IsoFilter(),
                       ConvertBinToIso, false, &kIntoIso});
}

void TISOMakerForm::Otherformatconvert1Click() {
  RunConversion(this, {vcl::MessageText(24, "Any format to ISO Convertor"), "", OpenDialogFilter(), "ISO", IsoFilter(),
                       ConvertAnyToIso, false, &kIntoIso});
}

void TISOMakerForm::AnyformattoBIN1Click() {
  RunConversion(this, {vcl::MessageText(26, "Any format to BIN/CUE Converter"), "", OpenDialogFilter(), "BIN",
                       BinFilter(), ConvertAnyToBin, true, &kIntoBin});
}

bool AskToReplaceFiles(QWidget *owner, const QStringList &files) {
  const QString question = vcl::FillIn(
      files.size() == 1
          ? vcl::MessageText(82, "'%s' has already been existed. Do you want to overwrite it?")
          : vcl::MessageText(211, "'%s' and its CUE sheet '%s' already exist. Do you want to replace both?"),
      files);
  return vcl::MessageBox(owner, question, vcl::MessageText(23, "Query"), vcl::Buttons::YesNo) == vcl::IDYES;
}

bool NameTaken(const std::string &path) { return InspectDestination(path) != DestinationKind::Missing; }
