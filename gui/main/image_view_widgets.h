#pragma once
// The tree and list widgets of the data image: plain Qt views that hand
// their keys, double clicks and drops from outside to the main window's
// handlers, which hold the behaviour.
#include <QTreeView>
#include <QTreeWidget>

class TISOMakerForm;

class ImageTreeWidget : public QTreeWidget {
public:
  explicit ImageTreeWidget(TISOMakerForm *form);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  TISOMakerForm *form_;
};

class ImageListView : public QTreeView {
public:
  explicit ImageListView(TISOMakerForm *form);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  TISOMakerForm *form_;
};
