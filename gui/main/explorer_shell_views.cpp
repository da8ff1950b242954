/*
 * Gives the Explorer tree and list their drop handling. A URL drag is accepted, and the item under
 * the pointer is tracked in DropTarget. On the drop, OnOleDrop runs first and may clear accept.
 * While accept stays true, the local paths go to CopyDroppedPaths. It runs them all through one
 * PaneCopy, so a Yes to all or No to all answer holds for the whole drop, and the first failure
 * shows a message and ends the run.
 */
#include "gui/main/explorer_shell_views.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

#include "gui/dialogs/dialog_factory.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/modal_result.h"
#include "gui/vcl/texts.h"
#include "platform/directory.h"
#include "platform/file_copy.h"

namespace {

// Deeper folders than this are not copied: a drop is a person's files, and
// the bound keeps a crafted tree from exhausting the stack.
constexpr int kMaxCopyDepth = 128;

// Kinds come from lstat, so a link is reported as Link, never as what it points to.
enum class Kind { Missing, File, Folder, Link, Other };

Kind KindAt(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return Kind::Missing;
  if (S_ISLNK(st.st_mode))
    return Kind::Link;
  if (S_ISDIR(st.st_mode))
    return Kind::Folder;
  return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

// One drop's copy with its answers to name clashes.
class PaneCopy {
public:
  explicit PaneCopy(QWidget *owner) : owner_(owner) {}

  // Copies from into folder under its own name; false ends the drop.
  bool CopyInto(const std::string &from, const std::string &folder, int depth) {
    const std::string name = QFileInfo(QString::fromStdString(from)).fileName().toStdString();
    // A name of '.' or '..' would make the target the folder itself or its parent, so such a path
    // fails.
    if (name.empty() || name == "." || name == "..")
      return Failed(from);
    const std::string to = platform::JoinPath(folder, name);
    switch (KindAt(from)) {
    case Kind::File: return CopyFile(from, to, name);
    case Kind::Folder: return CopyFolder(from, to, name, depth);
    default: return true; // links and devices are not copied
    }
  }

  bool Cancelled = false;
  bool AnyFailed = false;

private:
  bool CopyFile(const std::string &from, const std::string &to, const std::string &name) {
    const Kind there = KindAt(to);
    // A file cannot overwrite a folder or a device at its name, so the drop fails there.
    if (there == Kind::Folder || there == Kind::Other)
      return Failed(to);
    if (there != Kind::Missing) {
      // Declining returns true so the drop goes on with the next item; only a cancel, which
      // MayReplace records in Cancelled, ends it.
      if (!MayReplace(name))
        return !Cancelled;
      // The same file dropped where it lies has nothing to copy.
      if (QFileInfo(QString::fromStdString(from)).canonicalFilePath() ==
          QFileInfo(QString::fromStdString(to)).canonicalFilePath())
        return true;
    }
    // The work file is put in place at the end, replacing a link rather than
    // writing through it.
    return platform::CopyFileKeepTimes(from, to) ? true : Failed(to);
  }

  bool CopyFolder(const std::string &from, const std::string &to, const std::string &name, int depth) {
    // Example: a folder reached 128 levels below a dropped folder has depth 128 and fails, ending
    // the drop; files are not bound by depth.
    if (depth >= kMaxCopyDepth)
      return Failed(from);
    const QString fromCanonical = QFileInfo(QString::fromStdString(from)).canonicalFilePath();
    const QString toParent = QFileInfo(QString::fromStdString(to)).absolutePath();
    // The target's parent is compared in canonical form, so links along either path cannot hide a
    // copy into the source.
    const QString parentCanonical = QFileInfo(toParent).canonicalFilePath();
    // A folder dropped into itself or below it would copy forever.
    if (parentCanonical == fromCanonical || parentCanonical.startsWith(fromCanonical + '/'))
      return Failed(from);
    const Kind there = KindAt(to);
    if (there == Kind::Missing) {
      if (!platform::MakeDirectory(to, 0755))
        return Failed(to);
    } else if (there == Kind::Folder) {
      if (QFileInfo(QString::fromStdString(to)).canonicalFilePath() == fromCanonical)
        return true; // dropped where it already is
      // Agreeing merges into the existing folder: its entries stay, and same-named ones pass
      // through MayReplace in turn.
      if (!MayReplace(name))
        return !Cancelled;
    } else {
      return Failed(to);
    }
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(from, entries))
      return Failed(from);
    // Each entry is copied one level deeper; the first false from any of them ends this folder and
    // the whole drop.
    for (const platform::DirEntry &entry : entries)
      if (!CopyInto(platform::JoinPath(from, entry.name), to, depth + 1))
        return false;
    return true;
  }

  // The overwrite query for a name that exists in the target.
  bool MayReplace(const std::string &name) {
    // After Yes to all or No to all, toAll_ keeps overwrite_ fixed and no further query is shown.
    if (!toAll_) {
      const int answer = Dialogs().RunOverwriteQuery(
          owner_, vcl::MessageText(82, "'%s' has already been existed. Do you want to overwrite it?")
                      .replace("%s", QString::fromStdString(name)));
      switch (answer) {
      case vcl::mrYesToAll: toAll_ = overwrite_ = true; break;
      case vcl::mrNoToAll:
        toAll_ = true;
        overwrite_ = false;
        break;
      case vcl::mrYes: overwrite_ = true; break;
      case vcl::mrNo: overwrite_ = false; break;
      // Any other answer, such as closing the query, cancels the whole drop.
      default: Cancelled = true; return false;
      }
    }
    return overwrite_;
  }

  // Always returns false, so a caller's return Failed(...) ends the drop right after the message.
  bool Failed(const std::string &path) {
    AnyFailed = true;
    vcl::MessageBox(owner_, vcl::MessageText(12, "Can not create output file") + "\n" + QString::fromStdString(path),
                    vcl::MessageText(2, "ERROR"));
    return false;
  }

  QWidget *owner_;
  bool toAll_ = false;
  bool overwrite_ = false;
};

} // namespace

bool CopyDroppedPaths(QWidget *owner, const QStringList &paths, const QString &folder) {
  // The folder must exist as lstat sees it; otherwise nothing is copied and false is returned.
  if (folder.isEmpty() || KindAt(folder.toStdString()) == Kind::Missing)
    return false;
  PaneCopy copy(owner);
  for (const QString &path : paths)
    if (!copy.CopyInto(path.toStdString(), folder.toStdString(), 0))
      break;
  // Example: a drop that declines one clash and copies the rest returns true; a cancelled drop or
  // one with any failure returns false.
  return !copy.Cancelled && !copy.AnyFailed;
}

QFileSystemModel *ExplorerDropView::FileModel() const { return static_cast<QFileSystemModel *>(model()); }

void ExplorerDropView::ClearDropTarget() {
  DropTarget = QPersistentModelIndex();
  viewport()->update();
}

void ExplorerDropView::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ExplorerDropView::dragMoveEvent(QDragMoveEvent *event) {
  const QPoint point = event->position().toPoint();
  // DropTarget follows the pointer on each move, so the tree's DropFolderAt and the highlight see
  // the current item.
  DropTarget = indexAt(point);
  if (DropFolderAt(point).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void ExplorerDropView::dragLeaveEvent(QDragLeaveEvent *) { ClearDropTarget(); }

void ExplorerDropView::dropEvent(QDropEvent *event) {
  const QPoint point = event->position().toPoint();
  bool accept = true;
  // OnOleDrop may clear accept to handle the drop itself, and then the pane's copy below is
  // skipped.
  if (OnOleDrop)
    OnOleDrop(event->mimeData(), accept, point);
  if (accept) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
      if (url.isLocalFile())
        paths << QDir::cleanPath(url.toLocalFile());
    // The folder is read before ClearDropTarget, because the tree's DropFolderAt depends on
    // DropTarget.
    const QString folder = DropFolderAt(point);
    ClearDropTarget();
    CopyDroppedPaths(window(), paths, folder);
  }
  // The target is cleared and the drop is reported as a copy whether or not the pane copied
  // anything.
  ClearDropTarget();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

TPTOrvekISOShellTree::TPTOrvekISOShellTree() {
  setAcceptDrops(true);
  setDropIndicatorShown(false);
}

QString TPTOrvekISOShellTree::DropFolderAt(const QPoint &) const {
  // The point is ignored: the tree drops into the item tracked in dragMoveEvent, or nowhere when
  // none is tracked.
  return DropTarget.isValid() ? FileModel()->filePath(DropTarget) : QString();
}

TPTOrvekISOShellList::TPTOrvekISOShellList() {
  setAcceptDrops(true);
  setDropIndicatorShown(false);
}

QString TPTOrvekISOShellList::DropFolderAt(const QPoint &viewportPoint) const {
  const QModelIndex index = indexAt(viewportPoint);
  if (index.isValid() && FileModel()->isDir(index))
    return FileModel()->filePath(index);
  // A file row or empty space: the folder the list shows.
  return FileModel()->rootPath();
}
