#pragma once
// Settings keys ("SOFTWARE\OrvekISO" and below) with 32-bit and text values.
// The program uses the platform's registry store; tests install an in-memory
// store. Failures are silent: a read that fails leaves the caller's value.
#include <QString>
#include <cstdint>

namespace vcl {

class SettingsStore {
public:
  virtual ~SettingsStore() = default;
  // True when the key exists (opening without creating).
  virtual bool KeyExists(const QString &key) = 0;
  // Opens or creates the key; false when neither works.
  virtual bool CreateKey(const QString &key) = 0;
  virtual bool ReadDword(const QString &key, const QString &name, uint32_t &value) = 0;
  virtual bool WriteDword(const QString &key, const QString &name, uint32_t value) = 0;
  virtual bool ReadString(const QString &key, const QString &name, QString &value) = 0;
  virtual bool WriteString(const QString &key, const QString &name, const QString &value) = 0;
  virtual bool DeleteValue(const QString &key, const QString &name) = 0;
};

// The key every setting of the program lives under.
inline const QString kSettingsKey = QStringLiteral("SOFTWARE\\OrvekISO");

// The store in force: the registry store unless a test installed another.
SettingsStore &Settings();
// Installs a store (null restores the registry store); returns the old one.
SettingsStore *SetSettingsStore(SettingsStore *store);

} // namespace vcl
