#include "gui/main/drag_data.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include "engine/image/extract_safety.h"
#include "engine/image/image_node.h"
#include "engine/image/temp_folder.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

QByteArray ProcessIdBytes(uint32_t pid) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[i] = char((pid >> (8 * i)) & 0xFF);
  return bytes;
}

} // namespace

bool IsDragOfThisProcess(const QMimeData *data) {
  if (data == nullptr || !data->hasFormat(kOrvekIsoInternalFormat))
    return false;
  return data->data(kOrvekIsoInternalFormat) == ProcessIdBytes(uint32_t(getpid()));
}

void CImpIDropSource::BeginDrag() {
  Dropped = 0;
  // The drag loop puts its own filter on the application when it starts;
  // filters run newest first, and the loop's eats the button's release, so
  // this one goes on once the loop is running.
  QTimer::singleShot(0, this, [this] { WatchAfterTheDragLoop(); });
}

void CImpIDropSource::WatchAfterTheDragLoop() {
  if (Dropped || watching_)
    return;
  watching_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void CImpIDropSource::EndDrag() {
  if (watching_) {
    QCoreApplication::instance()->removeEventFilter(this);
    watching_ = false;
  }
  Dropped = 1;
}

void CImpIDropSource::RunDrag(QWidget *view, QMimeData *data) {
  BeginDrag();
  auto *drag = new QDrag(view);
  drag->setMimeData(data);
  running_ = true;
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  running_ = false;
  EndDrag();
  SayWhatFailed();
}

void CImpIDropSource::SayAfterTheDrag(const QString &failure) {
  failures_ << failure;
  QTimer::singleShot(0, this, [this] { SayWhatFailed(); });
}

void CImpIDropSource::SayWhatFailed() {
  // Within the drag loop the box would run under the drag; its end says it.
  if (running_)
    return;
  while (!failures_.isEmpty())
    vcl::MessageBox(qobject_cast<QWidget *>(parent()), failures_.takeFirst(), vcl::MessageText(2, "ERROR"));
}

bool CImpIDropSource::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
    Dropped = 1;
  return QObject::eventFilter(watched, event);
}

CImpDragData::CImpDragData(TISOMakerForm *owner, bool sourceIsList)
    : OwnerForm(owner), SourceIsList(sourceIsList ? 1 : 0) {
  ExtractionFolder = MakeText("");
}

CImpDragData::~CImpDragData() {
  const char *folder = ExtractionFolder.GetData();
  if (Extracted && folder && folder[0] && !FolderHandedOver)
    DeleteFolderTree(folder);
}

QStringList CImpDragData::formats() const { return {kFileUrlsFormat, kOrvekIsoFormat, kOrvekIsoInternalFormat}; }

bool CImpDragData::hasFormat(const QString &mimeType) const { return formats().contains(mimeType); }

QByteArray CImpDragData::BuildDropFilesBlock(bool fileUrls) const {
  const char *folderText = ExtractionFolder.GetData();
  if (!Extracted || folderText == nullptr || folderText[0] == '\0' || ExtractedNames.isEmpty())
    return {};
  const QString folder = QString::fromUtf8(folderText);
  QByteArray block;
  if (!fileUrls)
    block += folder.toUtf8() + '\n';
  for (const QString &name : ExtractedNames) {
    const QString path = folder + '/' + name;
    if (fileUrls)
      block += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    else
      block += path.toUtf8() + '\n';
  }
  return block;
}

bool CImpDragData::Render() {
  if (Extracted)
    return true;
  TISOMakerForm *owner = OwnerForm.data();
  if (owner == nullptr || owner->DropSource == nullptr || !owner->DropSource->Dropped || rendering_)
    return false;
  ExtractionFolder = MakeTempFolder();
  const QByteArray folder(ExtractionFolder.GetData() ? ExtractionFolder.GetData() : "");
  if (folder.isEmpty())
    return false;
  rendering_ = true;
  // The progress dialog runs an event loop of its own: the drop target may
  // give up meanwhile and the drag delete this data. The extraction works
  // from copies, says what failed through the window once this request is
  // over, and the data are touched again only while they live.
  QPointer<CImpDragData> alive(this);
  QPointer<CImpIDropSource> source(owner->DropSource);
  QStringList names;
  const QString failure = ExtractItems(owner, folder.constData(), names);
  if (!failure.isEmpty() && source)
    source->SayAfterTheDrag(failure);
  if (!alive) {
    // Nobody can take the folder over any more.
    DeleteFolderTree(folder.constData());
    return false;
  }
  // What failed is not handed on, nor what came with it: the box says what
  // to drag again. Nothing takes the folder over then, so it goes at once
  // with whatever came out whole, rather than lingering until the window
  // closes.
  if (!failure.isEmpty()) {
    DeleteFolderTree(folder.constData());
    ExtractionFolder = MakeText("");
  }
  // Only names that are one plain path component stand for files in the
  // folder; the extraction refused the others, and a line break would split
  // the private format's list.
  for (const QString &name : failure.isEmpty() ? names : QStringList()) {
    const QByteArray bytes = name.toUtf8();
    if (IsSafeExtractName(bytes.constData(), size_t(bytes.size()) + 1) && !name.contains('\n') && !name.contains('\r'))
      ExtractedNames << name;
  }
  Extracted = 1;
  rendering_ = false;
  return true;
}

QVariant CImpDragData::retrieveData(const QString &mimeType, QMetaType) const {
  if (mimeType == kOrvekIsoInternalFormat)
    return ProcessIdBytes(uint32_t(getpid()));
  const bool fileUrls = mimeType == kFileUrlsFormat;
  if (!fileUrls && mimeType != kOrvekIsoFormat)
    return {};
  // Rendering is what the request asks for, not a change anyone can see
  // through the const interface: the same bytes come back every time after.
  auto *self = const_cast<CImpDragData *>(this);
  if (!self->Render())
    return {};
  if (fileUrls) {
    // The source window keeps the folder and deletes it when it closes
    // (a failed extraction's is gone already).
    const char *folder = ExtractionFolder.GetData();
    if (!FolderHandedOver && OwnerForm && folder && folder[0])
      OwnerForm->DragFolders.Add(MakeText(ExtractionFolder.GetData()));
  }
  self->FolderHandedOver = 1;
  const QByteArray block = BuildDropFilesBlock(fileUrls);
  return block.isEmpty() ? QVariant() : QVariant(block);
}

CImpIDataObject::CImpIDataObject(TISOMakerForm *owner, OrvekISONodeTree *sourceFolder, bool sourceIsList)
    : CImpDragData(owner, sourceIsList), SourceFolder(sourceFolder) {}

QString CImpIDataObject::ExtractItems(TISOMakerForm *owner, const char *folder, QStringList &names) {
  if (FromSearch)
    return TISOMakerSearch::ExtractSearchResultsToFolder(SearchForm.data(), folder, names);
  return owner->ExtractDraggedItems(folder, names, SourceIsList != 0);
}

CImpDIDataObject::CImpDIDataObject(TISOMakerForm *owner, OrvekDIObject *sourceFolder, bool sourceIsList)
    : CImpDragData(owner, sourceIsList), SourceFolder(sourceFolder) {}

QString CImpDIDataObject::ExtractItems(TISOMakerForm *owner, const char *folder, QStringList &names) {
  return owner->ExtractDraggedDIItems(folder, names, SourceIsList != 0);
}
