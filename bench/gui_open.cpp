// Opens an image in the main window (offscreen) and ends as soon as the
// root folder's first rows have been painted: the time a user waits from
// the open to seeing the image. Used by gui_open.sh against the console.
#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

#include "gui/main/Torvekisoform.h"
#include "gui/vcl/settings.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvek-gui-open IMAGE\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ORVEK_REAL_DRIVES", "0", 1);
  QApplication app(argc, argv);
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  form->show();
  if (!form->OpenImageByName(QString::fromLocal8Bit(argv[1])))
    return 1;
  // The rows are made when painted: one paint of the list is the first sight.
  form->ISOListView->viewport()->repaint();
  const int rows = form->ISOListView->model()->rowCount();
  std::printf("%d rows\n", rows);
  delete form;
  return rows > 0 ? 0 : 1;
}
