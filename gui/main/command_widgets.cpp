/*
 * Helpers shared by the command builders. They give theme icons with a style fallback, tool
 * buttons tied to an action in both directions (a click triggers it, and its enabled state drives
 * the button), and a popup hook that enables a set of actions again.
 */
#include "gui/main/command_widgets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <vector>

#include "gui/vcl/components.h"

QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

QToolButton *ButtonFor(const char *name, QAction *action, const char *hint) {
  auto *button = vcl::Named<QToolButton>(name);
  button->setIcon(action->icon());
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setAutoRaise(true);
  return button;
}

void EnableAgainWhenClosed(QMenu *popup, std::initializer_list<QAction *> actions) {
  // The initializer_list is copied into a vector because its backing array ends with the call,
  // long before the menu hides; null entries are skipped.
  QObject::connect(popup, &QMenu::aboutToHide, popup, [list = std::vector<QAction *>(actions)] {
    for (QAction *action : list)
      if (action)
        action->setEnabled(true);
  });
}
