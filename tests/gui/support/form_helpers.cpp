/*
 * Provides GUI test helpers: screenshots with clipped-text checks, waits on modal forms, a thread
 * gate, and scripted answers for dialogs. SaveShot shows a widget, lets it lay out, runs
 * ExpectNothingClipped over its children and saves a grab. The Queue functions push answers onto
 * ScriptedUi.ModalAnswers in the order the dialogs appear: first fill the dialog, then wait on the
 * progress form it opens. WorkerGate lets a test freeze a worker thread at a chosen point;
 * ConvertProgressHold sets this up through the convert progress form's static hook.
 * AnswerShownMessageBox uses a polling timer to answer a message box that blocks inside its own
 * modal loop.
 */
#include "gui/support/form_helpers.h"

#include "gui/dialogs/iso_save_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"

namespace testsupport {

QString ShotPath(const QString &file) {
  const char *bin = std::getenv("ORVEK_BIN_DIR");
  // An unset or empty ORVEK_BIN_DIR saves shots to the current directory.
  return QString::fromUtf8(bin && *bin ? bin : ".") + "/" + file;
}

void SaveShot(QWidget *form, const char *file, bool keepShown) {
  form->show();
  // Ten rounds of event processing give layout and painting time to settle before sizes are
  // checked and the grab is taken.
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  ExpectNothingClipped(form);
  EXPECT_TRUE(form->grab().save(ShotPath(file))) << file;
  // keepShown leaves the widget up; AnswerShownMessageBox needs this because it still has to click
  // the box.
  if (!keepShown)
    form->hide();
}

namespace {

// The width and height the text's lines take in font, the mnemonic
// markers left out.
QSize TextSize(const QFontMetrics &font, QString text) {
  // "&&" is parked as \x01 so that removing single mnemonic markers spares it. For example, "Save
  // && &Close" becomes "Save & Close".
  text.replace("&&", "\x01").remove('&').replace('\x01', '&');
  int width = 0;
  const QStringList lines = text.split('\n');
  for (const QString &line : lines)
    width = std::max(width, font.horizontalAdvance(line));
  // The width is that of the widest line; the height is the line count times the font height, so
  // "a\nb" needs two lines.
  return QSize(width, int(lines.size()) * font.height());
}

// Room a widget's text needs beyond the text itself, by kind of widget.
QSize Chrome(QWidget *widget) {
  QStyle *style = widget->style();
  if (qobject_cast<QCheckBox *>(widget))
    return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget),
                 0);
  if (qobject_cast<QRadioButton *>(widget))
    return QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                     style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget),
                 0);
  // A push button needs its frame on both sides, plus the icon width and 4 pixels when it has an
  // icon.
  if (auto *button = qobject_cast<QPushButton *>(widget)) {
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    return QSize(frame + icon, frame);
  }
  // Any other widget is treated as a label. ExpectNothingClipped only passes labels, push buttons,
  // check boxes and radio buttons, so the cast holds there.
  auto *label = static_cast<QLabel *>(widget);
  const QMargins margins = label->contentsMargins();
  return QSize(margins.left() + margins.right() + 2 * label->margin(), margins.top() + margins.bottom());
}

} // namespace

void ExpectNothingClipped(QWidget *form) {
  for (QWidget *widget : form->findChildren<QWidget *>()) {
    if (!widget->isVisibleTo(form))
      continue;
    QString text;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      // Wrapped and rich-text labels are skipped because TextSize measures only plain lines.
      if (label->wordWrap() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
        continue;
      if (label->text().isEmpty()) {
        const QPixmap picture = label->pixmap();
        // A scaled picture fits any size, so only unscaled pictures are checked, with one pixel of
        // slack.
        if (!picture.isNull() && !label->hasScaledContents()) {
          EXPECT_TRUE(label->width() >= picture.deviceIndependentSize().width() - 1 &&
                      label->height() >= picture.deviceIndependentSize().height() - 1)
              << "picture cut off: " << label->objectName().toStdString() << " is " << label->width() << "x"
              << label->height() << ", its picture " << picture.deviceIndependentSize().width() << "x"
              << picture.deviceIndependentSize().height();
        }
        continue;
      }
      text = label->text();
    } else if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget) ||
               qobject_cast<QRadioButton *>(widget)) {
      text = static_cast<QAbstractButton *>(widget)->text();
    } else {
      continue;
    }
    if (text.isEmpty())
      continue;
    const QSize need = TextSize(widget->fontMetrics(), text) + Chrome(widget);
    // One pixel either way is rounding in the font's metrics, not a cut.
    EXPECT_TRUE(widget->width() + 1 >= need.width() && widget->height() + 1 >= need.height())
        << "text cut off in " << form->objectName().toStdString() << ": " << widget->metaObject()->className() << " "
        << widget->objectName().toStdString() << " \"" << text.toStdString() << "\" is " << widget->width() << "x"
        << widget->height() << ", needs " << need.width() << "x" << need.height();
  }
}

int WaitForModalResult(QDialog *dialog) {
  auto *form = dynamic_cast<vcl::TForm *>(dialog);
  EXPECT_NE(form, nullptr);
  // Not a time limit on the work: a hung worker must fail, not stall the suite.
  QDeadlineTimer deadline(120000);
  // The loop ends when the form sets a modal result or after two minutes. With a null form it does
  // not loop at all.
  while (form && form->GetModalResult() == vcl::mrNone && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_NE(form ? form->GetModalResult() : 1, vcl::mrNone) << "the form never ended";
  return vcl::mrNone;
}

} // namespace testsupport

namespace testsupport {

void WorkerGate::Arrive() {
  std::unique_lock<std::mutex> hold(lock_);
  // Only the first arrival blocks; later calls return at once, so a loop that passes the gate
  // repeatedly pauses just once.
  if (arrived_)
    return;
  arrived_ = true;
  changed_.notify_all();
  // If Release already ran, the predicate is true and the worker does not block. The wait releases
  // lock_, so Release can take it.
  changed_.wait(hold, [this] { return released_; });
}

bool WorkerGate::Arrived() {
  std::lock_guard<std::mutex> hold(lock_);
  return arrived_;
}

void WorkerGate::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  released_ = true;
  changed_.notify_all();
}

void WorkerGate::WaitUntilArrived() {
  QDeadlineTimer deadline(120000);
  // GUI events keep being processed while waiting, so a worker that posts to the GUI thread before
  // it reaches the gate can still get there.
  while (!Arrived() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(Arrived()) << "the worker never reached the gate";
}

void QueueConversion(ScriptedUi &ui, const std::string &source, const std::string &output) {
  // The static_cast assumes the first modal dialog shown is the convertor form; nothing checks
  // this.
  ui.ModalAnswers.push_back([source, output](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    form->SrcFileEdit->setText(QString::fromStdString(source));
    form->DstFileEdit->setEditText(QString::fromStdString(output));
    return int(vcl::mrOk);
  });
  // The second queued answer handles the next modal dialog, the conversion's own form, by waiting
  // for it to end.
  ui.ModalAnswers.push_back(WaitForModalResult);
}

void QueueAudioExtractionAsWav(ScriptedUi &ui, const std::string &folder) {
  ui.ModalAnswers.push_back([folder](QDialog *dialog) {
    auto *extract = static_cast<TISOExtractForm *>(dialog);
    extract->SelectPathName(QString::fromStdString(folder));
    extract->AllRadioButton->setChecked(true);
    // Unchecking the folder option and choosing All are part of this "as WAV" extraction setup.
    extract->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  ui.ModalAnswers.push_back(WaitForModalResult);
}

int RunSaveToEnd(QDialog *dialog) {
  auto *form = dynamic_cast<TISOSaveForm *>(dialog);
  EXPECT_NE(form, nullptr);
  if (form == nullptr)
    return vcl::mrCancel;
  // There is no time limit here: a save that never finishes hangs the test.
  while (!form->Finished)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  return form->GetModalResult();
}

} // namespace testsupport

namespace testsupport {

ConvertProgressHold::ConvertProgressHold(int64_t position) {
  // The hook is a single static slot, so only one hold can be active at a time. It fires only when
  // progress reports exactly position, and then blocks the reporting thread in the gate until the
  // test calls Gate.Release. The hook captures this, so the hold must outlive the conversion.
  TISOConvertProgressForm::ProgressHook = [this, position](int64_t at) {
    if (at == position)
      Gate.Arrive();
  };
}

ConvertProgressHold::~ConvertProgressHold() { TISOConvertProgressForm::ProgressHook = nullptr; }

} // namespace testsupport

namespace testsupport {

ShownMessageBox AnswerShownMessageBox(const std::function<void()> &show, const char *file,
                                      QMessageBox::StandardButton answer) {
  ShownMessageBox shown;
  // The timer is started before show because show blocks in the box's modal loop, and the timer's
  // ticks are handled inside that loop.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
      return;
    // Polling stops at the first visible box, so only one box is answered per call.
    poll.stop();
    shown.Text = box->text();
    shown.Title = box->windowTitle();
    shown.Width = box->width();
    for (QMessageBox::StandardButton kind : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (QAbstractButton *button = box->button(kind))
        shown.Buttons << button->text();
    SaveShot(box, file, true);
    // NoButton means clicking whichever button the box lists first.
    QAbstractButton *button = answer == QMessageBox::NoButton ? box->buttons().first() : box->button(answer);
    QTest::mouseClick(button, Qt::LeftButton);
  });
  poll.start();
  show();
  return shown;
}

void ShootMessageBox(const vcl::MessageBoxCall &call, const char *file) {
  // Detaching the UI script makes MessageBox show a real box instead of a scripted answer; the
  // previous script is put back afterwards.
  vcl::UiScript *script = vcl::SetScript(nullptr);
  AnswerShownMessageBox([&] { vcl::MessageBox(nullptr, call.Text, call.Caption, call.Kind); }, file);
  vcl::SetScript(script);
}

} // namespace testsupport
