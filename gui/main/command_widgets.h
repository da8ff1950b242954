#pragma once
// Pictures and tool buttons of the main window's commands.
#include <QIcon>
#include <QStyle>
#include <initializer_list>

class QAction;
class QMenu;
class QToolButton;

// The desktop theme's picture by name, else the style's own.
QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback);

// A tool button that runs an action and follows its enabled state, with a
// hint of its own (a default action would put the action's text back as
// the tip whenever the action changes).
QToolButton *ButtonFor(const char *name, QAction *action, const char *hint);

// A popup's enabling rules hold while it is open only: tool buttons share
// its actions, so the actions are enabled again when it closes (a chosen
// item runs after that, and only an enabled one can be chosen).
void EnableAgainWhenClosed(QMenu *popup, std::initializer_list<QAction *> actions);
