// The window layout kept in the settings, and the Explorer pane toggle.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "gui/main/Torvekisoform.h"
#include "gui/vcl/settings.h"

namespace {

// The width (or height) of the first pane of a splitter, and setting it.
int FirstPaneSize(QSplitter *splitter) { return splitter->sizes().value(0); }

void SetFirstPaneSize(QSplitter *splitter, int size) {
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2)
    return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = size;
  sizes[1] = std::max(total - size, 1);
  splitter->setSizes(sizes);
}

int AtLeast(uint32_t value, uint32_t least) { return int(value < least ? least : std::min<uint32_t>(value, 1 << 20)); }

// The stored window box (frame position, client size) brought inside the
// available area of the screen it names: the settings are outside input,
// and a size of millions of pixels would ask for a back buffer of
// gigabytes; a position off every screen would hide the window.
QRect FitOnScreen(QPoint frame, QSize size, const QRect &fallback) {
  const QScreen *screen = QGuiApplication::screenAt(frame);
  if (screen == nullptr)
    screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : fallback;
  size = size.boundedTo(area.size());
  frame.setX(std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  frame.setY(std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  return {frame, size};
}

} // namespace

void TISOMakerForm::SaveWindowLayout() {
  vcl::SettingsStore &store = vcl::Settings();
  if (!store.CreateKey(vcl::kSettingsKey))
    return;
  const QString &key = vcl::kSettingsKey;
  const bool maximized = isMaximized();
  if (!maximized) {
    // A place left of or above the screen's edge is negative: the 32-bit
    // value holds it as a signed number, and it is read back so.
    const QPoint frame = frameGeometry().topLeft();
    store.WriteDword(key, "Main_Left", uint32_t(int32_t(frame.x())));
    store.WriteDword(key, "Main_Top", uint32_t(int32_t(frame.y())));
    store.WriteDword(key, "Main_Width", uint32_t(width()));
    store.WriteDword(key, "Main_Height", uint32_t(height()));
  }
  store.WriteDword(key, "WEViewerGroup", uint32_t(WEViewerGroup->height()));
  store.WriteDword(key, "PTGroup9", uint32_t(FirstPaneSize(Splitter4)));
  store.WriteDword(key, "PTGroup5", uint32_t(FirstPaneSize(Splitter3)));
  store.WriteDword(key, "PTGroup3", uint32_t(FirstPaneSize(Splitter2)));
  store.WriteDword(key, "we_visible", WEViewerGroup->isHidden() ? 0 : 1);
  store.WriteDword(key, "toolbar_visible", ISOToolBar->isHidden() ? 0 : 1);
  store.WriteDword(key, "Main_Maximized", maximized ? 1 : 0);
}

void TISOMakerForm::RestoreWindowLayout() {
  vcl::SettingsStore &store = vcl::Settings();
  const QString &key = vcl::kSettingsKey;
  if (!store.KeyExists(key))
    return;
  uint32_t value = 0;
  // The position is the frame's, as it was saved (x() and y() of a window
  // include its frame); setting it as the client's would move the window
  // down by its title bar at every start.
  QPoint frame = pos();
  QSize size = this->size();
  if (store.ReadDword(key, "Main_Left", value))
    frame.setX(int32_t(value));
  if (store.ReadDword(key, "Main_Top", value))
    frame.setY(int32_t(value));
  if (store.ReadDword(key, "Main_Width", value))
    size.setWidth(AtLeast(value, 100));
  if (store.ReadDword(key, "Main_Height", value))
    size.setHeight(AtLeast(value, 100));
  const QRect box = FitOnScreen(frame, size, geometry());
  resize(box.size());
  // The layout comes back as soon as the window shows, often before the
  // window manager has framed it: a move() then takes the frame as nothing
  // and puts the client where the frame belongs, and the frame lands above
  // and left of it (by its title bar and border, at every start). Placed by
  // its frame, the window manager puts the frame itself there.
  if (QWindow *handle = windowHandle())
    handle->setFramePosition(box.topLeft());
  else
    move(box.topLeft());
  if (store.ReadDword(key, "WEViewerGroup", value)) {
    QList<int> sizes = ViewerSplitter->sizes();
    if (sizes.size() == 2) {
      const int total = sizes[0] + sizes[1];
      sizes[1] = AtLeast(value, 30);
      sizes[0] = std::max(total - sizes[1], 1);
      ViewerSplitter->setSizes(sizes);
    }
  }
  if (store.ReadDword(key, "PTGroup9", value))
    SetFirstPaneSize(Splitter4, AtLeast(value, 30));
  if (store.ReadDword(key, "PTGroup5", value))
    SetFirstPaneSize(Splitter3, AtLeast(value, 30));
  if (store.ReadDword(key, "PTGroup3", value))
    SetFirstPaneSize(Splitter2, AtLeast(value, 30));
  if (store.ReadDword(key, "we_visible", value) && (value != 0) == WEViewerGroup->isHidden())
    Explorer1Click();
  if (store.ReadDword(key, "toolbar_visible", value)) {
    ISOToolBar->setVisible(value != 0);
    Toolbar1->setChecked(value != 0);
  }
  if (store.ReadDword(key, "Main_Maximized", value) && value != 0)
    showMaximized();
}

void TISOMakerForm::Explorer1Click() {
  // The pane lives in the splitter below the views; the status bar stays at
  // the bottom on its own.
  WEViewerGroup->setVisible(WEViewerGroup->isHidden());
  Explorer1->setChecked(!WEViewerGroup->isHidden());
  ExploreToolButton->setChecked(Explorer1->isChecked());
}
