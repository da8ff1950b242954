/*
 * Implements the scripted answers and the in-memory settings store. Each constructor installs its
 * object and keeps what the setter returns, which the destructor reinstalls, so nested instances
 * must end in reverse order. Each answer method first records the call, then pops the front of its
 * queue or falls back to a default. Settings values must go under a key that was created first,
 * and each value is typed as a number or as text.
 */
#include "scripted_ui.h"

namespace testsupport {

ScriptedUi::ScriptedUi() : previous_(vcl::SetScript(this)) {}

ScriptedUi::~ScriptedUi() { vcl::SetScript(previous_); }

int ScriptedUi::AnswerMessageBox(const vcl::MessageBoxCall &call) {
  MessageBoxes.push_back(call);
  // With nothing queued, an OK-button box gets IDOK and any other kind IDCANCEL.
  if (MessageBoxAnswers.empty())
    return call.Kind == vcl::Buttons::Ok ? vcl::IDOK : vcl::IDCANCEL;
  int answer = MessageBoxAnswers.front();
  MessageBoxAnswers.pop_front();
  return answer;
}

int ScriptedUi::AnswerModal(QDialog *form) {
  Modals.push_back({form->objectName(), form->windowTitle()});
  if (ModalAnswers.empty())
    return vcl::mrCancel;
  // The callable is moved out before pop_front so it outlives its queue slot; it gets the form and
  // returns the modal result.
  auto answer = std::move(ModalAnswers.front());
  ModalAnswers.pop_front();
  return answer(form);
}

QString ScriptedUi::AnswerFileDialog(const vcl::FileDialogCall &call) {
  FileDialogs.push_back(call);
  if (FileAnswers.empty())
    return {};
  QString answer = FileAnswers.front();
  FileAnswers.pop_front();
  return answer;
}

bool ScriptedUi::OpenDocument(const QString &path) {
  OpenedDocuments.push_back(path);
  // The path is recorded even when the launcher fails.
  return !LauncherFails;
}

void ScriptedUi::StartProgram(const QString &program, const QStringList &arguments) {
  StartedPrograms.push_back(QStringList{program} + arguments);
}

MemorySettings::MemorySettings() : previous_(vcl::SetSettingsStore(this)) {}

MemorySettings::~MemorySettings() { vcl::SetSettingsStore(previous_); }

bool MemorySettings::KeyExists(const QString &key) { return Keys.count(key) != 0; }

bool MemorySettings::CreateKey(const QString &key) {
  // operator[] adds an empty value map but keeps an existing key's values, so creating a key twice
  // succeeds.
  Keys[key];
  return true;
}

bool MemorySettings::ReadDword(const QString &key, const QString &name, uint32_t &value) {
  auto k = Keys.find(key);
  // A missing key or name, or a text value, fails and leaves value untouched: after WriteString,
  // ReadDword on that name returns false.
  if (k == Keys.end() || !k->second.count(name) || !k->second[name].IsNumber)
    return false;
  value = k->second[name].Number;
  return true;
}

bool MemorySettings::WriteDword(const QString &key, const QString &name, uint32_t value) {
  // Writing under a key that was never created fails rather than making the key.
  if (!Keys.count(key))
    return false;
  Keys[key][name] = {true, value, {}};
  return true;
}

bool MemorySettings::ReadString(const QString &key, const QString &name, QString &value) {
  auto k = Keys.find(key);
  if (k == Keys.end() || !k->second.count(name) || k->second[name].IsNumber)
    return false;
  value = k->second[name].Text;
  return true;
}

bool MemorySettings::WriteString(const QString &key, const QString &name, const QString &value) {
  if (!Keys.count(key))
    return false;
  Keys[key][name] = {false, 0, value};
  return true;
}

bool MemorySettings::DeleteValue(const QString &key, const QString &name) {
  auto k = Keys.find(key);
  // True only when the key exists and the name was there to erase.
  return k != Keys.end() && k->second.erase(name) != 0;
}

} // namespace testsupport
