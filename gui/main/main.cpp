// The windowed program's entry: the device layer is started and released
// before any window exists, then the main window runs until it closes.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>

#include "engine/device/drive_list.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/form.h"

int main(int argc, char **argv) {
  InitDeviceLayer();
  ReleaseDrives();
  QApplication app(argc, argv);
  // No display name: Qt would add it to every window caption, and the main
  // window's caption already names the program.
  QApplication::setApplicationName("OrvekISO");
  // Outside a desktop session Qt knows no icon theme; the file-type icons
  // of the list come from the usual one.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
    QIcon::setThemeName("Adwaita");
  int result = 0;
  try {
    TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
    form->RunCommandLine(QApplication::arguments());
    if (!form->QuitRequested()) {
      form->show();
      result = app.exec();
    }
    delete form;
  } catch (const std::exception &error) {
    QMessageBox::critical(nullptr, "OrvekISO", QString::fromUtf8(error.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, "OrvekISO", QString());
  }
  return result;
}
