/*
 * Lays out the "Convertor" dialog: a source line edit and an editable output combo box, each with
 * a browse button in its own group box, above Convert and Cancel. Every change to either name,
 * whether typed or chosen through a file dialog, ends in DstFileEditChange. That handler keeps
 * Convert enabled only while both names are non-empty. Convert consults the caller's OutputCheck
 * before ending with mrOk, and Cancel ends with mrCancel. The caller reads the names back through
 * SourceName and OutputName.
 */
#include "gui/dialogs/convertor_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

namespace {

QGroupBox *FileRow(const char *name, const char *caption, QWidget *edit, QToolButton *browse) {
  auto *box = vcl::Named<QGroupBox>(name, caption);
  auto *row = new QHBoxLayout(box);
  // Stretch factor 1 lets the edit take the row's spare width while the browse button keeps its
  // size.
  row->addWidget(edit, 1);
  row->addWidget(browse);
  return box;
}

} // namespace

TISOConvertorForm::TISOConvertorForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOConvertorForm");
  setWindowTitle("Convertor");
  SrcFileEdit = vcl::Named<QLineEdit>("SrcFileEdit");
  DstFileEdit = vcl::Named<QComboBox>("DstFileEdit");
  DstFileEdit->setEditable(true);
  // NoInsert keeps typed names out of the combo's list; only the edit text, read through
  // currentText, counts as the output name.
  DstFileEdit->setInsertPolicy(QComboBox::NoInsert);
  SpeedButton1 = vcl::Named<QToolButton>("SpeedButton1");
  SpeedButton2 = vcl::Named<QToolButton>("SpeedButton2");
  for (QToolButton *browse : {SpeedButton1, SpeedButton2}) {
    browse->setAutoRaise(true);
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  }
  GroupBox1 = FileRow("GroupBox1", "Choose source file: ", SrcFileEdit, SpeedButton1);
  GroupBox2 = FileRow("GroupBox2", "Choose output file: ", DstFileEdit, SpeedButton2);
  ConvertBitBtn = vcl::Named<QPushButton>("ConvertBitBtn", "Convert");
  // Starts disabled, since both names are empty until DstFileEditChange sees them filled.
  ConvertBitBtn->setEnabled(false);
  ConvertBitBtn->setDefault(true);
  BitBtn2 = vcl::Named<QPushButton>("BitBtn2", "Cancel");

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ConvertBitBtn);
  buttons->addWidget(BitBtn2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(440, 200);

  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  // Both fields' text signals reach the same handler, so editing either one re-checks the pair.
  connect(SrcFileEdit, &QLineEdit::textChanged, this, [this] { DstFileEditChange(); });
  connect(DstFileEdit, &QComboBox::editTextChanged, this, [this] { DstFileEditChange(); });
  connect(ConvertBitBtn, &QPushButton::clicked, this, [this] { ConvertBitBtnClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrCancel); });
}

void TISOConvertorForm::FormCreate() { vcl::ApplyToForm(this); }

void TISOConvertorForm::SpeedButton1Click() {
  if (!SrcOpenDialog.Execute(this))
    return;
  SrcFileEdit->setText(SrcOpenDialog.FileName);
  // The pair is re-checked explicitly after the chosen name is written into the field.
  DstFileEditChange();
}

void TISOConvertorForm::SpeedButton2Click() {
  if (!DstSaveDialog.Execute(this))
    return;
  DstFileEdit->setEditText(DstSaveDialog.FileName);
  // Same as for the source: the chosen name goes into the edit text, then the pair is checked.
  DstFileEditChange();
}

void TISOConvertorForm::DstFileEditChange() {
  ConvertBitBtn->setEnabled(!SrcFileEdit->text().isEmpty() && !DstFileEdit->currentText().isEmpty());
}

void TISOConvertorForm::ConvertBitBtnClick() {
  // An empty OutputCheck counts as approval. When the check says no, the form stays open with both
  // names.
  if (!OutputCheck || OutputCheck())
    SetModalResult(vcl::mrOk);
}

// Returned as typed, without trimming or validation; meant to be read after mrOk.
QString TISOConvertorForm::SourceName() const { return SrcFileEdit->text(); }

QString TISOConvertorForm::OutputName() const { return DstFileEdit->currentText(); }
