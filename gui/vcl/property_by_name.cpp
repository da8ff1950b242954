/*
 * Applies language-file lines to a form's widgets: FindComponent locates a component by
 * objectName, then SetPropertyByName dispatches on the property name. Class-library names go to
 * helpers that try widget kinds in turn; any other name goes through Qt's meta-object system, with
 * the text converted to the property's type. Each path returns false when the target or value does
 * not fit.
 */
#include "gui/vcl/property_by_name.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

namespace vcl {

namespace {

bool SetCaption(QObject *component, const QString &value) {
  // Each kind from QMenu on is also a QWidget, so they are tried before the tab-page and window
  // cases below would catch them.
  if (auto *action = qobject_cast<QAction *>(component)) {
    action->setText(value);
    return true;
  }
  if (auto *menu = qobject_cast<QMenu *>(component)) {
    menu->setTitle(value);
    return true;
  }
  if (auto *box = qobject_cast<QGroupBox *>(component)) {
    box->setTitle(value);
    return true;
  }
  if (auto *button = qobject_cast<QAbstractButton *>(component)) {
    button->setText(value);
    return true;
  }
  if (auto *label = qobject_cast<QLabel *>(component)) {
    label->setText(value);
    return true;
  }
  if (auto *edit = qobject_cast<QLineEdit *>(component)) {
    edit->setText(value);
    return true;
  }
  // A page of a tab widget: its caption is the tab's text.
  if (auto *page = qobject_cast<QWidget *>(component); page && page->parentWidget()) {
    // A QTabWidget keeps its pages in an inner stacked widget, so the page's parent is that stack
    // and the tab widget is the grandparent; indexOf confirms the page is one of its tabs.
    if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget())) {
      const int index = tabs->indexOf(page);
      if (index >= 0) {
        tabs->setTabText(index, value);
        return true;
      }
    }
  }
  // A top-level widget, such as the form itself, is captioned by its window title.
  if (auto *widget = qobject_cast<QWidget *>(component); widget && widget->isWindow()) {
    widget->setWindowTitle(value);
    return true;
  }
  // A page of a tab control is captioned by its tab.
  if (auto *widget = qobject_cast<QWidget *>(component); widget && widget->parentWidget()) {
    if (auto *tabs = qobject_cast<QTabWidget *>(widget->parentWidget()->parentWidget())) {
      if (const int index = tabs->indexOf(widget); index >= 0) {
        tabs->setTabText(index, value);
        return true;
      }
    }
  }
  return false;
}

bool SetHint(QObject *component, const QString &value) {
  if (auto *action = qobject_cast<QAction *>(component)) {
    action->setToolTip(value);
    action->setStatusTip(value);
    return true;
  }
  if (auto *widget = qobject_cast<QWidget *>(component)) {
    // The same text serves as tooltip and status-bar tip.
    widget->setToolTip(value);
    widget->setStatusTip(value);
    return true;
  }
  return false;
}

bool SetGeometryPart(QObject *component, const QString &property, const QString &value) {
  auto *widget = qobject_cast<QWidget *>(component);
  bool ok = false;
  const int number = value.toInt(&ok);
  // Text that is not a whole number, such as "12px", sets nothing.
  if (widget == nullptr || !ok)
    return false;
  QRect box = widget->geometry();
  // Only the four geometry names reach here, so anything else is Height. moveLeft and moveTop keep
  // the size; setWidth and setHeight keep the top-left corner.
  if (property == "Left")
    box.moveLeft(number);
  else if (property == "Top")
    box.moveTop(number);
  else if (property == "Width")
    box.setWidth(number);
  else
    box.setHeight(number);
  widget->setGeometry(box);
  return true;
}

bool SetColumnCaption(QObject *component, int column, const QString &value) {
  if (auto *tree = qobject_cast<QTreeWidget *>(component)) {
    if (column < 0 || column >= tree->columnCount())
      return false;
    // A QTreeWidget's header texts live on its header item rather than being set through the
    // model.
    tree->headerItem()->setText(column, value);
    return true;
  }
  auto *view = qobject_cast<QAbstractItemView *>(component);
  QAbstractItemModel *model = view ? view->model() : nullptr;
  if (model == nullptr || column < 0 || column >= model->columnCount())
    return false;
  // False also when the model does not take header data.
  return model->setHeaderData(column, Qt::Horizontal, value);
}

} // namespace

QObject *FindComponent(QObject *form, const QString &name) {
  if (form == nullptr || name.isEmpty())
    return nullptr;
  if (form->objectName() == name)
    return form;
  // The first descendant of that name, searched through all levels.
  return form->findChild<QObject *>(name, Qt::FindChildrenRecursively);
}

bool SetPropertyByName(QObject *component, const QString &property, const QString &value) {
  if (component == nullptr)
    return false;
  if (property == "Caption")
    return SetCaption(component, value);
  if (property == "Hint")
    return SetHint(component, value);
  if (property == "Left" || property == "Top" || property == "Width" || property == "Height")
    return SetGeometryPart(component, property, value);
  // One to three digits: "Columns.2.Caption" sets column 2; a longer number does not match here
  // and goes on to the Qt-property lookup.
  static const QRegularExpression column(R"(^Columns\.(\d{1,3})\.Caption$)");
  if (auto match = column.match(property); match.hasMatch())
    return SetColumnCaption(component, match.captured(1).toInt(), value);

  // A component's name is how files find it; renaming it would let one file
  // line make later lines (and the program's own lookups) miss it.
  if (property == "objectName")
    return false;
  const QMetaObject *meta = component->metaObject();
  const int index = meta->indexOfProperty(property.toLatin1().constData());
  if (index < 0)
    return false;
  QMetaProperty target = meta->property(index);
  if (!target.isWritable())
    return false;
  QVariant converted(value);
  // For example "true" converts for a bool property and "12" for an int; text that does not
  // convert leaves the property as it was.
  if (!converted.convert(target.metaType()))
    return false;
  return target.write(component, converted);
}

} // namespace vcl
