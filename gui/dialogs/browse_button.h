#pragma once
// The small folder button beside a file name field that opens a file dialog.
class QToolButton;
class QWidget;

QToolButton *BrowseButton(const char *name, QWidget *owner);
