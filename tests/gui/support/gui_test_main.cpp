// The main of every windowed-program test: a QApplication on the offscreen
// platform (unless the caller chose one, e.g. xcb under Xvfb for a
// screenshot), no real drives, and a private settings file.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  setenv("ORVEK_REAL_DRIVES", "0", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Settings never reach the user's own file, even where a test forgets its store.
  setenv("ORVEK_REGISTRY", "/nonexistent/orvek-gui-test-registry", 1);
  QApplication app(argc, argv);
  QIcon::setThemeName("Adwaita");
  // Name order is the locale's; the tests expect English rules whatever the machine has.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
