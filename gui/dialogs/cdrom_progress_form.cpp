/*
 * Runs the progress dialog of a disc read. The constructor takes the drive, the maximum transfer
 * size and the output format from the source form. FormCreate then starts a TCDReadThread, which
 * reports through ResultCode and Cancelled and asks for a track through ChooseTrack on this
 * thread. When the worker ends, ThreadTerminated sets the modal result. ResultText and NoteText
 * then turn what the worker recorded into messages for the caller.
 */
#include "gui/dialogs/cdrom_progress_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

namespace {

// The copy picture: the disc, an arrow and the file it goes into.
QPixmap CopyPicture(QStyle *style) {
  // In the 176 by 40 picture, the disc sits at x 4, the arrow at x 72 and the file at x 140.
  QPixmap picture(176, 40);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.drawPixmap(4, 4, style->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
  painter.drawPixmap(72, 8, style->standardIcon(QStyle::SP_ArrowRight).pixmap(24, 24));
  painter.drawPixmap(140, 4, style->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
  return picture;
}

} // namespace

TISOCDRomProgressForm::TISOCDRomProgressForm(QWidget *owner, TISOMakeFromCDRomForm *source)
    : vcl::TForm(owner), SourceForm(source) {
  setObjectName("ISOCDRomProgressForm");
  setWindowTitle("Import ISO from CDROM ....");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  Animate1 = vcl::Named<QLabel>("Animate1");
  Animate1->setPixmap(CopyPicture(style()));
  Animate1->setAlignment(Qt::AlignCenter);
  ExtractProgressBar = vcl::Named<QProgressBar>("ExtractProgressBar");
  ExtractProgressBar->setMinimumWidth(340);
  CancelBitBtn = vcl::Named<QPushButton>("CancelBitBtn", "Cancel");
  CancelBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CancelBitBtn);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Animate1);
  layout->addWidget(ExtractProgressBar);
  layout->addLayout(buttons);
  resize(380, 150);
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { CancelBitBtnClick(); });

  // The combo item's data is an index into Drives, not the row number. With no selection or an
  // index out of range, Drive is not set here, and a null Drive ends the read with kReadNoMedium.
  const int item = source->DriverComboBox->currentIndex();
  const int index = item >= 0 ? source->DriverComboBox->itemData(item).toInt() : -1;
  if (index >= 0 && index < source->Drives.GetCount()) {
    Drive = source->Drives[index].handle;
    MaxTransfer = source->Drives[index].max_transfer;
  }
  // An empty combo box returns -1, which is raised to 0, the ISO copy. In Execute, 1 selects
  // BIN/CUE and 2 selects NRG.
  Format = std::max(0, source->FormatComboBox->currentIndex());
}

TISOCDRomProgressForm::~TISOCDRomProgressForm() {
  // A form dropped while its worker runs (never in the program: it cannot
  // close before the end) still stops the worker before its fields go.
  Cancelled = 1;
  // Its synchronised steps need this thread to answer before it can end.
  while (Thread && Thread->Running())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Thread.reset();
}

void TISOCDRomProgressForm::FormCreate() {
  vcl::ApplyToForm(this);
  // Centred on the screen, as the owner may be anywhere.
  if (QScreen *screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // The path is taken before the worker starts, because the worker reads OutputPath from the form.
  OutputPath = SourceForm->ISONameEdit->text().toStdString();
  // When the image radio button is checked, the worker copies the disc (1). Otherwise it exports
  // the boot image (0).
  Thread = std::make_unique<TCDReadThread>(this, SourceForm->CDImageRadioButton->isChecked() ? 1 : 0);
  // The hook is assigned before Start, so it is in place whenever the worker ends.
  Thread->OnTerminate = [this] { ThreadTerminated(); };
  Thread->Start();
}

void TISOCDRomProgressForm::CancelBitBtnClick() {
  // The worker checks this flag between reads. Disabling the button keeps reject from cancelling a
  // second time.
  Cancelled = 1;
  CancelBitBtn->setEnabled(false);
}

void TISOCDRomProgressForm::ThreadTerminated() {
  Finished = 1;
  // A cancelled read returns mrOk, just as a successful one does. Only an error code returns
  // mrCancel.
  SetModalResult(Cancelled ? vcl::mrOk : ResultCode != 0 ? vcl::mrCancel : vcl::mrOk);
}

// This runs on this thread through AskForTrack while the worker waits. It copies the track list,
// the disc end and the extents into the chooser. On OK it writes the chosen track and the
// whole-disc tick back to the worker. Returning false makes ReadToIso mark the read as cancelled.
bool TISOCDRomProgressForm::ChooseTrack() {
  if (!Thread)
    return false;
  std::unique_ptr<TISOSelSessionForm> chooser = Dialogs().MakeTrackChooser(this);
  chooser->Tracks.Clear();
  for (int i = 0; i < Thread->Tracks.GetCount(); ++i)
    chooser->Tracks.Add(Thread->Tracks[i]);
  chooser->DiscEnd = Thread->DiscEnd;
  chooser->Extents = Thread->Extents();
  chooser->FillTrackList();
  if (chooser->ShowModal() != vcl::mrOk)
    return false;
  Thread->SelectedTrack = uint32_t(chooser->SelectedTrack);
  Thread->WholeDisc = chooser->ExportAllCheckBox->isChecked() ? 1 : 0;
  return true;
}

// Escape or closing the window only closes the dialog after the worker has finished. Before that,
// the first such attempt acts as Cancel, and later ones do nothing while the button is disabled.
void TISOCDRomProgressForm::reject() {
  if (Finished)
    vcl::TForm::reject();
  else if (CancelBitBtn->isEnabled())
    CancelBitBtnClick();
}

// The message for ResultCode is followed by the list of unreadable sectors. ", ..." is added when
// the list does not hold every one of them.
QString TISOCDRomProgressForm::ResultText() const {
  QString text = CDReadResultText(ResultCode);
  if (!Thread || Thread->Unreadable().count == 0)
    return text;
  const UnreadableSectors &unreadable = Thread->Unreadable();
  QString sectors = QString::fromStdString(unreadable.List(", "));
  if (!unreadable.AllListed())
    sectors += ", ...";
  return text + "\n" +
         vcl::MessageText(250, "These sectors of the disc could not be read, even one at a time: %s. No image file was "
                               "made, and a file of that name was left as it was.")
             .replace("%s", sectors);
}

QString TISOCDRomProgressForm::NoteText() const {
  if (!Thread || Thread->LeftOutTracks.empty())
    return {};
  // Runs of following tracks as "2-3", joined by ", ".
  QStringList runs;
  const std::vector<uint8_t> &tracks = Thread->LeftOutTracks;
  // Consecutive track numbers are joined into runs. For example, tracks 2, 3, 5, 6, 7 give "2-3,
  // 5-7", and a lone track 9 gives "9".
  for (size_t i = 0; i < tracks.size();) {
    size_t j = i;
    while (j + 1 < tracks.size() && tracks[j + 1] == tracks[j] + 1)
      ++j;
    runs << (i == j ? QString::number(tracks[i]) : QString("%1-%2").arg(tracks[i]).arg(tracks[j]));
    i = j + 1;
  }
  return vcl::MessageText(251, "These tracks of the disc (audio or MPEG tracks) are not in the ISO image, which cannot "
                               "hold them: %s. To keep them, read the disc into a BIN/CUE or NRG image.")
      .replace("%s", runs.join(", "));
}

// Codes 1 to 8 follow CDReadResult. Any other code gives message 15.
QString CDReadResultText(int code) {
  switch (code) {
  case 1: return vcl::MessageText(8, "No CD in CD-ROM");
  case 2: return vcl::MessageText(9, "Can not read CD track information");
  case 3: return vcl::MessageText(10, "It's Audio CD");
  case 4: return vcl::MessageText(11, "Failed to Read CD Sector");
  case 5: return vcl::MessageText(12, "Can not create output file");
  case 6: return vcl::MessageText(13, "Can't found boot volume,this is nonbootable CD!");
  case 7: return vcl::MessageText(14, "Unknown or Invalid boot volume");
  case 8:
    // The %s is filled with message 195, the name of the ISO output format.
    return vcl::FillIn(vcl::MessageText(252, "A DVD holds no raw CD sectors, of which a BIN image is made: nothing "
                                             "was read. To read this disc, choose the output format '%s'."),
                       {vcl::MessageText(195, "Standard ISO image file(.ISO)")});
  default: return vcl::MessageText(15, "Failed to make ISO!");
  }
}
