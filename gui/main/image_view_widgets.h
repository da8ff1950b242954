#pragma once
// The tree and list widgets of the data image: plain Qt views that hand
// their keys, double clicks and drops from outside to the main window's
// handlers, which hold the behaviour.
#include <QDragEnterEvent>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

class TISOMakerForm;

// The keys held at the drag event being handled (Ctrl turns the window's
// own move into a copy).
inline Qt::KeyboardModifiers DropKeyState;

// The settings every image file list shares: report rows without a tree,
// several rows selectable, names edited by key or a second click, and
// header sections that sort.
void SetUpFileList(QTreeView *view);

// A view whose drags from outside are answered by four closures (enter,
// over, leave, drop), as the main window's drop targets are.
template <class Base> class DropView : public Base {
public:
  std::function<bool(const QMimeData *)> OnEnter;
  std::function<bool(const QPoint &)> OnOver;
  std::function<void()> OnLeave;
  std::function<bool(const QMimeData *, const QPoint &)> OnDrop;

protected:
  void dragEnterEvent(QDragEnterEvent *event) override { Answer(event, OnEnter && OnEnter(event->mimeData())); }
  void dragMoveEvent(QDragMoveEvent *event) override {
    DropKeyState = event->modifiers();
    Answer(event, OnOver && OnOver(event->position().toPoint()));
  }
  void dragLeaveEvent(QDragLeaveEvent *) override {
    if (OnLeave)
      OnLeave();
  }
  void dropEvent(QDropEvent *event) override {
    DropKeyState = event->modifiers();
    Answer(event, OnDrop && OnDrop(event->mimeData(), event->position().toPoint()));
  }

private:
  static void Answer(QDropEvent *event, bool accepted) {
    if (accepted) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
};

class ImageTreeWidget : public DropView<QTreeWidget> {
public:
  explicit ImageTreeWidget(TISOMakerForm *form);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  // Drags out of the view start through the main window.
  void startDrag(Qt::DropActions supportedActions) override;

private:
  TISOMakerForm *form_;
};

class ImageListView : public DropView<QTreeView> {
public:
  explicit ImageListView(TISOMakerForm *form);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void startDrag(Qt::DropActions supportedActions) override;

private:
  TISOMakerForm *form_;
};
