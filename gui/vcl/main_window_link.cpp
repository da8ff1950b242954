/*
 * Holds the registered main window and search host as two file-wide pointers, set together and
 * read by the accessors.
 */
#include "gui/vcl/main_window_link.h"

namespace vcl {

namespace {

MainWindowLink *mainWindow = nullptr;
SearchWindowHost *searchHost = nullptr;

} // namespace

MainWindowLink *MainWindow() { return mainWindow; }

SearchWindowHost *SearchHost() { return searchHost; }

void RegisterMainWindow(MainWindowLink *link, SearchWindowHost *host) {
  mainWindow = link;
  searchHost = host;
}

} // namespace vcl
