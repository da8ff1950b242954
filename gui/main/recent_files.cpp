// The last ten images opened or saved: File > Reopen (newest first), kept
// in the settings key "Reopen" as values "0" (oldest) to "9".
#include <QAction>
#include <QMenu>

#include "gui/main/Torvekisoform.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/settings.h"

namespace {

constexpr int kMostRecentFiles = 10;
// A stored path this long or longer is taken as damage and ends the loading.
constexpr int kLongestStoredPath = 511;

QString ReopenKey() { return vcl::kSettingsKey + "\\Reopen"; }

} // namespace

void TISOMakerForm::AddToRecentFiles(const QString &path) {
  // Discs opened from a drive are never listed.
  if (IsDiscInDrivePath(path))
    return;
  int found = -1;
  for (int i = 0; i < RecentFiles.size(); ++i)
    if (RecentFiles[i].compare(path, Qt::CaseInsensitive) == 0)
      found = i;
  if (found == RecentFiles.size() - 1 && found >= 0)
    return;
  if (found >= 0)
    RecentFiles.removeAt(found);
  else if (RecentFiles.size() >= kMostRecentFiles)
    RecentFiles.removeFirst();
  RecentFiles.append(path);
  RebuildReopenMenu();
}

void TISOMakerForm::RebuildReopenMenu() {
  // The entries go later, not at once: the clicked one may be the sender
  // of the click that rebuilds the menu.
  for (QAction *old : Reopen1->actions()) {
    Reopen1->removeAction(old);
    old->deleteLater();
  }
  for (int i = RecentFiles.size() - 1; i >= 0; --i) {
    QAction *item = Reopen1->addAction(RecentFiles[i]);
    item->setToolTip(RecentFiles[i]);
    item->setStatusTip(RecentFiles[i]);
    connect(item, &QAction::triggered, this, [this, item] { ReopenItemClick(item); });
  }
}

void TISOMakerForm::LoadRecentFiles() {
  RecentFiles.clear();
  vcl::SettingsStore &store = vcl::Settings();
  const QString key = ReopenKey();
  if (!store.KeyExists(key)) {
    store.CreateKey(key);
    return;
  }
  for (int i = 0; i < kMostRecentFiles; ++i) {
    QString path;
    // A gap or a value too long ends the list there.
    if (!store.ReadString(key, QString::number(i), path) || path.toUtf8().size() > kLongestStoredPath)
      break;
    RecentFiles.append(path);
  }
  RebuildReopenMenu();
}

void TISOMakerForm::SaveRecentFiles() {
  vcl::SettingsStore &store = vcl::Settings();
  const QString key = ReopenKey();
  if (!store.CreateKey(key))
    return;
  for (int i = 0; i < kMostRecentFiles; ++i)
    store.DeleteValue(key, QString::number(i));
  for (int i = 0; i < RecentFiles.size(); ++i)
    store.WriteString(key, QString::number(i), RecentFiles[i]);
}

void TISOMakerForm::ReopenItemClick(QAction *item) {
  if (item == nullptr || QuerySaveImage() == vcl::mrCancel)
    return;
  const QString path = item->toolTip();
  recentPaused_ = true;
  OpenImageByName(path);
  recentPaused_ = false;
  AddToRecentFiles(path);
}
