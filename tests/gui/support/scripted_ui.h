#pragma once
// Answers for what the windowed program would ask a person, installed for
// the life of the object: message boxes, modal forms and file dialogs are
// recorded (texts and captions as shown) and answered from queues.
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "gui/vcl/settings.h"
#include "gui/vcl/ui_script.h"

namespace testsupport {

class ScriptedUi : public vcl::UiScript {
public:
  ScriptedUi();
  ~ScriptedUi() override;

  // A modal form's record: its objectName and caption.
  struct ModalCall {
    QString Name;
    QString Caption;
  };

  int AnswerMessageBox(const vcl::MessageBoxCall &call) override;
  int AnswerModal(QDialog *form) override;
  QString AnswerFileDialog(const vcl::FileDialogCall &call) override;
  bool OpenDocument(const QString &path) override;
  void StartProgram(const QString &program, const QStringList &arguments) override;

  // Queued answers, taken in order. Without one: a message box answers IDOK
  // (OK button) or IDCANCEL, a form mrCancel, a file dialog Cancel.
  std::deque<int> MessageBoxAnswers;
  std::deque<std::function<int(QDialog *)>> ModalAnswers;
  std::deque<QString> FileAnswers;

  std::vector<vcl::MessageBoxCall> MessageBoxes;
  std::vector<ModalCall> Modals;
  std::vector<vcl::FileDialogCall> FileDialogs;
  std::vector<QString> OpenedDocuments;
  // A desktop without a launcher: documents are recorded, and none opens.
  bool LauncherFails = false;
  // Programs started: the program, then its arguments.
  std::vector<QStringList> StartedPrograms;

private:
  vcl::UiScript *previous_;
};

// A settings store in memory, installed for the life of the object.
class MemorySettings : public vcl::SettingsStore {
public:
  MemorySettings();
  ~MemorySettings() override;
  bool KeyExists(const QString &key) override;
  bool CreateKey(const QString &key) override;
  bool ReadDword(const QString &key, const QString &name, uint32_t &value) override;
  bool WriteDword(const QString &key, const QString &name, uint32_t value) override;
  bool ReadString(const QString &key, const QString &name, QString &value) override;
  bool WriteString(const QString &key, const QString &name, const QString &value) override;
  bool DeleteValue(const QString &key, const QString &name) override;

  struct Value {
    bool IsNumber = true;
    uint32_t Number = 0;
    QString Text;
  };
  std::map<QString, std::map<QString, Value>> Keys;

private:
  vcl::SettingsStore *previous_;
};

} // namespace testsupport
