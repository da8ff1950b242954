/*
 * Paints a picture at each edge and a page icon between them whose place depends on step_. A 60 ms
 * timer, started by SetActive, advances the step through 32 positions and wraps back to 0. Stop
 * halts the timer, fixes the step and repaints.
 */
#include "gui/dialogs/copy_animation.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace {
constexpr int kSteps = 32;
constexpr int kIcon = 32;
} // namespace

CopyAnimation::CopyAnimation(const QIcon &from, const QIcon &to, QWidget *parent)
    : QWidget(parent), from_(from), to_(to), page_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      timer_(new QTimer(this)) {
  setMinimumSize(sizeHint());
  timer_->setInterval(60);
  connect(timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSteps;
    update();
  });
}

void CopyAnimation::Stop(int step) {
  timer_->stop();
  // The modulo brings any non-negative step into 0..31.
  step_ = step % kSteps;
  update();
}

void CopyAnimation::SetActive(bool active) {
  if (active)
    timer_->start();
  else
    timer_->stop();
}

void CopyAnimation::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const int top = (height() - kIcon) / 2;
  from_.paint(&painter, QRect(8, top, kIcon, kIcon));
  to_.paint(&painter, QRect(width() - 8 - kIcon, top, kIcon, kIcon));
  // The page rises a little in the middle of its way, as if thrown across.
  const int span = width() - 16 - 2 * kIcon - 24;
  // Step 0 puts the page just right of the source picture; step 31 puts it a full span further.
  const int x = 8 + kIcon + 4 + span * step_ / (kSteps - 1);
  // A parabola that is 0 at steps 0 and 31. At step 15 it gives 15*16*10/256, that is 9 pixels of
  // lift.
  const int lift = (step_ * (kSteps - 1 - step_)) * 10 / ((kSteps / 2) * (kSteps / 2));
  page_.paint(&painter, QRect(x, top + 6 - lift, 20, 20));
}
