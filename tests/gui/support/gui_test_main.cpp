// The main of every windowed-program test: a QApplication on the offscreen
// platform (unless the caller chose one, e.g. xcb under Xvfb for a
// screenshot), no real drives, and a private settings file.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui/main/language_locale.h"

namespace {

// A test that switches the program's language leaves Qt's translation and
// the default locale set for the whole process; each test ends back in the
// English the next one starts from, whatever ran before it.
class LanguageRestorer : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo &) override { FollowLanguageLocale(LanguageLocale("English")); }
};

} // namespace

int main(int argc, char **argv) {
  setenv("ORVEK_REAL_DRIVES", "0", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Settings never reach the user's own file, even where a test forgets its store.
  setenv("ORVEK_REGISTRY", "/nonexistent/orvek-gui-test-registry", 1);
  QApplication app(argc, argv);
  QIcon::setThemeName("Adwaita");
  // Name order is the locale's; the tests expect English rules whatever the machine has.
  FollowLanguageLocale(LanguageLocale("English"));
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new LanguageRestorer);
  return RUN_ALL_TESTS();
}
