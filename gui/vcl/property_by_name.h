#pragma once
// Setting a published property of a form's component by names, as language
// files do: "Component.Property = value". Components are found by their
// objectName (the component names language files use). Only real properties are set: the class-
// library names Caption, Hint, Left, Top, Width, Height and Columns.N.Caption
// are mapped to what each kind of widget has; any other name must be a
// writable Qt property of the component. Nothing else can be reached, so a
// language file cannot call methods or touch objects outside the form.
#include <QString>

class QObject;

namespace vcl {

// The component named name inside form (the form itself when its own name
// is given); null when there is none.
QObject *FindComponent(QObject *form, const QString &name);

// Sets property of component to value (text converted to the property's
// type). False when the component or property does not exist, is read-only,
// or the text does not convert.
bool SetPropertyByName(QObject *component, const QString &property, const QString &value);

} // namespace vcl
