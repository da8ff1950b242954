/*
 * Keeps program settings in the platform registry file behind SettingsStore, which tests may
 * replace. Each read or write loads the whole file, and each change saves all of it back.
 * Settings() hands out the installed store, falling back to the one registry store.
 */
#include "gui/vcl/settings.h"

#include "platform/registry.h"

namespace vcl {

namespace {

// Reads the file on every call and writes it on every change: settings are
// read at start and written at exit, a handful of values each time.
class RegistrySettings : public SettingsStore {
public:
  bool KeyExists(const QString &key) override { return platform::LoadRegistry().count(key.toStdString()) != 0; }
  bool CreateKey(const QString &key) override {
    platform::RegistryKeys keys = platform::LoadRegistry();
    // An existing key is reported as created without saving.
    if (keys.count(key.toStdString()))
      return true;
    // operator[] inserts an empty value map for the new key.
    keys[key.toStdString()];
    return platform::SaveRegistry(keys);
  }
  bool ReadDword(const QString &key, const QString &name, uint32_t &value) override {
    const platform::RegistryValue *found = Find(key, name);
    // A text value under the name does not read as a number, nor the other way round.
    if (found == nullptr || !found->IsNumber)
      return false;
    value = found->Number;
    return true;
  }
  bool WriteDword(const QString &key, const QString &name, uint32_t value) override {
    platform::RegistryValue entry;
    entry.Number = value;
    return Write(key, name, entry);
  }
  bool ReadString(const QString &key, const QString &name, QString &value) override {
    const platform::RegistryValue *found = Find(key, name);
    if (found == nullptr || found->IsNumber)
      return false;
    value = QString::fromStdString(found->Text);
    return true;
  }
  bool WriteString(const QString &key, const QString &name, const QString &value) override {
    platform::RegistryValue entry;
    entry.IsNumber = false;
    entry.Text = value.toStdString();
    return Write(key, name, entry);
  }
  bool DeleteValue(const QString &key, const QString &name) override {
    platform::RegistryKeys keys = platform::LoadRegistry();
    auto it = keys.find(key.toStdString());
    // False when the key or the name is missing; nothing is saved then.
    if (it == keys.end() || it->second.erase(name.toStdString()) == 0)
      return false;
    return platform::SaveRegistry(keys);
  }

private:
  const platform::RegistryValue *Find(const QString &key, const QString &name) {
    // Loaded into a member so the returned pointer stays valid after the call; the next Find
    // reloads and replaces it.
    loaded_ = platform::LoadRegistry();
    auto k = loaded_.find(key.toStdString());
    if (k == loaded_.end())
      return nullptr;
    auto v = k->second.find(name.toStdString());
    return v == k->second.end() ? nullptr : &v->second;
  }
  bool Write(const QString &key, const QString &name, const platform::RegistryValue &value) {
    platform::RegistryKeys keys = platform::LoadRegistry();
    auto k = keys.find(key.toStdString());
    if (k == keys.end())
      return false; // writers open or create the key first
    // Replaces any value under that name, of either type.
    k->second[name.toStdString()] = value;
    return platform::SaveRegistry(keys);
  }
  platform::RegistryKeys loaded_;
};

RegistrySettings g_registry;
SettingsStore *g_store = nullptr;

} // namespace

SettingsStore &Settings() { return g_store ? *g_store : g_registry; }

SettingsStore *SetSettingsStore(SettingsStore *store) {
  SettingsStore *old = g_store;
  g_store = store;
  return old;
}

} // namespace vcl
