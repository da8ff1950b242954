#pragma once
// What a drag out of the image views carries. Nothing is extracted while the
// mouse moves: the file formats are rendered only once the drop has
// happened, by extracting the dragged items into a fresh temp folder, and
// the folder goes with the data to whoever takes it over (the source window
// for plain file URLs, a receiving instance for the private format).
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>

#include "engine/image/buffer_ptr.h"

class QWidget;
class TISOMakerForm;
class TISOMakerSearch;
class OrvekDIObject;
class OrvekISONodeTree;

// The private format that carries the process id of the process that owns
// the dragged data (4 bytes, little-endian), so that a drop target can tell
// a drag of its own process.
inline const QString kOrvekIsoInternalFormat = QStringLiteral("application/x-orvekiso-internal-format");
// Dropped files as every XDND file manager takes them.
inline const QString kFileUrlsFormat = QStringLiteral("text/uri-list");

// True when data says it comes from this very process.
bool IsDragOfThisProcess(const QMimeData *data);

// The drag's source: watches the mouse during the drag loop so that the
// data is rendered only after the left button has been let go. Escape ends
// the loop without a drop, so nothing is rendered then.
class CImpIDropSource : public QObject {
public:
  // 0 while a drag runs, 1 from the release of the left button on and
  // after the drag loop (a receiver may ask for the data after it).
  uint8_t Dropped = 1;
  // A drag starts: Dropped is 0 until the button is released.
  void BeginDrag();
  // The drag loop has returned.
  void EndDrag();
  // Runs the drag loop for data, started from view, copy and move allowed.
  // The drag owns the data: the window system deletes it once the last
  // receiver is done with it, which may be after the loop returns.
  void RunDrag(QWidget *view, QMimeData *data);
  // Says what failed on a drag's road in a box over the window this source
  // belongs to, once no drag loop of it runs and the request that met the
  // failure has returned: a box opened inside the data request would let
  // the drag end and its data go while the request still works on them.
  void SayAfterTheDrag(const QString &failure);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void WatchAfterTheDragLoop();
  void SayWhatFailed();
  bool watching_ = false;
  bool running_ = false;
  QStringList failures_;
};

// The part every drag out of an image shares: the formats, the rendering
// at the first request after the drop, and the extraction folder's fate.
// What is extracted is the subclass's: the data image's items, a search
// window's results or the disk image's objects.
class CImpDragData : public QMimeData {
public:
  CImpDragData(TISOMakerForm *owner, bool sourceIsList);
  // Deletes the extraction folder when nobody took it over.
  ~CImpDragData() override;

  QStringList formats() const override;
  bool hasFormat(const QString &mimeType) const override;

  // The file list of a format, as its bytes: the private format lists the
  // extraction folder and then every item's path, one a line; file URLs one
  // a line. Empty when nothing was extracted (before the drop).
  QByteArray BuildDropFilesBlock(bool fileUrls) const;

  uint8_t Extracted = 0;
  QStringList ExtractedNames;
  _bufferPtr<char> ExtractionFolder;
  uint8_t FolderHandedOver = 0;
  QPointer<TISOMakerForm> OwnerForm;
  uint8_t SourceIsList = 0;

protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override;
  // Extracts the dragged items into folder (through the progress dialog)
  // and lists the names they were written under; what failed, named, or
  // empty.
  virtual QString ExtractItems(TISOMakerForm *owner, const char *folder, QStringList &names) = 0;

private:
  // Extracts at the first request after the drop; false when it cannot yet,
  // or when the data went while the extraction ran.
  bool Render();
  bool rendering_ = false;
};

// A drag of data-image items: from the window's list or tree, or from the
// result rows of a search window.
class CImpIDataObject : public CImpDragData {
public:
  CImpIDataObject(TISOMakerForm *owner, OrvekISONodeTree *sourceFolder, bool sourceIsList);

  // The folder that holds the dragged items; null for search results.
  OrvekISONodeTree *SourceFolder = nullptr;
  QPointer<TISOMakerSearch> SearchForm;
  uint8_t FromSearch = 0;

protected:
  QString ExtractItems(TISOMakerForm *owner, const char *folder, QStringList &names) override;
};

// A drag of disk-image objects from the disk image's list or tree.
class CImpDIDataObject : public CImpDragData {
public:
  CImpDIDataObject(TISOMakerForm *owner, OrvekDIObject *sourceFolder, bool sourceIsList);

  // The disk-image folder that holds the dragged objects.
  OrvekDIObject *SourceFolder = nullptr;

protected:
  QString ExtractItems(TISOMakerForm *owner, const char *folder, QStringList &names) override;
};
