#pragma once
// The shape both progress forms share: a copy animation on top, an optional
// name line, the gauge "ExtractProgressBar" and a Cancel button
// "CancelBitBtn" at the right.
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

struct ProgressControls {
  QProgressBar *Gauge;
  QPushButton *Cancel;
};

// Makes the gauge and the button and lays out form; name may be null.
ProgressControls LayOutProgressForm(QDialog *form, QWidget *animation, QLabel *name);
