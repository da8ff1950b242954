#pragma once
// What the forms the main window opens may ask of it. The main window
// implements this and registers itself while it lives, so a dialog reaches
// the open image, the views' pictures and the window's own steps without
// naming the window's class (and a dialog builds and is tested without the
// main window's files).

#include <QIcon>
#include <QString>

class OrvekISOControl;
class OrvekMultiBootImage;
class TOrvekAudioControl;
class QWidget;

namespace vcl {

class SearchWindowHost;

// The modes of the window, as GetImageMode and SetImageMode name them. The
// Video CD, Super Video CD and DVD-Video modes show the data image's views.
inline constexpr int kDataImageMode = 0;
inline constexpr int kDiskImageMode = 1;
inline constexpr int kVideoCDMode = 2;
inline constexpr int kSuperVideoCDMode = 3;
inline constexpr int kAudioCDMode = 4;
inline constexpr int kDVDVideoMode = 5;

class MainWindowLink {
public:
  // The pictures the window's image tree shows.
  struct TreeIcons {
    QIcon Disc, Folder, OpenFolder;
  };

  virtual ~MainWindowLink() = default;

  // The open image; null when there is none.
  virtual OrvekISOControl *OpenImage() const = 0;
  // The audio CD the window holds; null when there is none.
  virtual TOrvekAudioControl *AudioImage() const = 0;
  // The mode the window shows: kDataImageMode (also for the video modes),
  // kDiskImageMode or kAudioCDMode.
  virtual int GetImageMode() const = 0;
  // True when the view of the current mode has selected items.
  virtual bool HasSelectedItems() const = 0;
  virtual TreeIcons ImageTreeIcons() const = 0;
  // The window's temp folder; null or empty when it has none.
  virtual const char *TempFolderPath() const = 0;
  // Asks whether to save the changed image (and saves): 6, 7 or 2 as a
  // message box answers.
  virtual int AskToSaveImage() = 0;
  // The save dialog of a new ISO file; false when it was cancelled.
  virtual bool ExecuteISOSaveDialog(QString &path) = 0;
  // Applies a multi-boot menu to the open data image, messages owned by
  // owner; false after a failure (already shown).
  virtual bool ApplyMultiBoot(OrvekMultiBootImage &menu, QWidget *owner) = 0;
};

// The main window while it lives; null before and after.
MainWindowLink *MainWindow();
// The same window as the host of the search windows; null when there is none.
SearchWindowHost *SearchHost();
// The main window registers itself (and clears with nulls as it goes).
void RegisterMainWindow(MainWindowLink *link, SearchWindowHost *host);

} // namespace vcl
