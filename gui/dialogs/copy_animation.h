#pragma once
// The small picture of files being copied that the progress dialogs show:
// a page travels from a disc to a folder while the dialog runs.
#include <QIcon>
#include <QWidget>

class QTimer;

class CopyAnimation : public QWidget {
public:
  // from and to: the pictures at both ends (a disc and a folder, say).
  CopyAnimation(const QIcon &from, const QIcon &to, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {272, 48}; }
  // Stops the movement at the given step (the page then rests there).
  void Stop(int step);
  void SetActive(bool active);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QIcon from_, to_, page_;
  QTimer *timer_;
  int step_ = 0;
};
