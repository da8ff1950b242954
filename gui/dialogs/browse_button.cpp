/*
 * Builds the flat, auto-raised tool button that shows the style's open-folder icon beside a file
 * field.
 */
#include "gui/dialogs/browse_button.h"

#include <QStyle>
#include <QToolButton>

#include "gui/vcl/components.h"

QToolButton *BrowseButton(const char *name, QWidget *owner) {
  auto *button = vcl::Named<QToolButton>(name);
  button->setAutoRaise(true);
  button->setIcon(owner->style()->standardIcon(QStyle::SP_DirOpenIcon));
  return button;
}
