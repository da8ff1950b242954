/*
 * Builds the About dialog: a white window with a stock CD drive icon, the program title in a bold
 * serif face, the version line, a one-line description and a centred Close button. A grid places
 * the icon beside the three labels, and a vertical layout puts the grid above the button row.
 */
#include "gui/dialogs/about_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

#ifndef ORVEK_VERSION
// Fallback used when the build does not define a version.
#define ORVEK_VERSION "0.0"
#endif

namespace {
// Counts the releases made from one version.
constexpr int kBuildNumber = 1;

// Sets the size in pixels rather than points, so the text does not scale with the screen's DPI.
QFont BoldFace(const char *family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}
} // namespace

// Example: with the fallback version this reads "Version: 0.0 Build 1".
QString VersionLine() { return QString("Version: %1 Build %2").arg(ORVEK_VERSION).arg(kBuildNumber); }

TAboutForm::TAboutForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("AboutForm");
  setWindowTitle("About Orvek ISO Maker");
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);

  Image1 = vcl::Named<QLabel>("Image1");
  Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
  Image1->setFixedSize(32, 32);
  fcLabel3 = vcl::Named<QLabel>("fcLabel3", "Orvek ISO Maker");
  QFont title = BoldFace("Century Schoolbook", 24);
  // The hint lets Qt choose another serif face when the named family is missing.
  title.setStyleHint(QFont::Serif);
  fcLabel3->setFont(title);
  fcLabel1 = vcl::Named<QLabel>("fcLabel1", VersionLine());
  fcLabel1->setFont(BoldFace("Arial", 11));
  fcLabel2 = vcl::Named<QLabel>("fcLabel2", "Makes, edits, converts and burns CD and DVD images.");
  fcLabel2->setFont(BoldFace("Arial", 11));
  fcLabel2->setWordWrap(true);
  BitBtn1 = vcl::Named<QPushButton>("BitBtn1", "Close");
  BitBtn1->setDefault(true);

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->addWidget(Image1, 0, 0, Qt::AlignTop);
  grid->addWidget(fcLabel3, 0, 1);
  grid->addWidget(fcLabel1, 1, 1);
  grid->addWidget(fcLabel2, 2, 1);
  // Only the text column stretches, so the icon column stays at its fixed width.
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(305, 174);
  // Close ends the dialog with mrCancel.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TAboutForm::FormCreate() { vcl::ApplyToForm(this); }
