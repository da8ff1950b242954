// Pictures of what the translators' review changed, for a person to look at
// (run under Xvfb with QT_QPA_PLATFORM=xcb for a real window system): the
// File and Tools menus, and the forms whose buttons got longer texts, each
// checked for text that no longer fits.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <memory>
#include <cctype>
#include <string>

#include "gui/burn/audio_burn_form.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/language_table.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"

namespace {

// The language menu's name of a built-in file, by its resource.
std::string LanguageName(uint32_t resourceId) {
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row)
    if (row->ResourceId == resourceId)
      return row->Name;
  return {};
}

void SaveMenuShot(QWidget *window, QMenu *menu, const std::string &file) {
  menu->popup(window->mapToGlobal(QPoint(10, 30)));
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(menu->grab().save(testsupport::ShotPath(QString::fromStdString(file))));
  menu->hide();
}

TEST(Screenshot, TranslatedMenusAndLongerButtons) {
  const struct {
    uint32_t resource;
    const char *suffix;
  } languages[] = {
      {164, "portuguese"}, {162, "chinese-traditional"}, {174, "korean"}, {168, "spanish"}, {172, "italian"}};
  for (const auto &language : languages) {
    SCOPED_TRACE(language.suffix);
    testsupport::MainWindowHarness h;
    h.Form->LoadLanguage(LanguageName(language.resource));
    h.Form->resize(1000, 680);
    h.Form->show();
    QApplication::processEvents();
    const std::string suffix = std::string("-") + language.suffix + ".png";
    SaveMenuShot(h.Form, h.Form->FileMenu, "gui-file-menu" + suffix);
    SaveMenuShot(h.Form, h.Form->ToolsMenu, "gui-tools-menu" + suffix);

    std::unique_ptr<TISOMultiBootForm> editor(vcl::CreateForm<TISOMultiBootForm>(h.Form));
    testsupport::SaveShot(editor.get(), ("gui-multi-boot-editor" + suffix).c_str());
    std::unique_ptr<TISOBootWizardForm> wizard(vcl::CreateForm<TISOBootWizardForm>(h.Form, nullptr));
    wizard->BWPageControl->setCurrentWidget(wizard->DescTabSheet);
    testsupport::SaveShot(wizard.get(), ("gui-boot-wizard-description" + suffix).c_str());
    std::unique_ptr<TISOBurnCDForm> burn(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    testsupport::SaveShot(burn.get(), ("gui-burn" + suffix).c_str());
  }
}

// The burn dialogs' option captions (the check box against buffer underruns,
// the recording modes) in every language, within their fixed places.
TEST(Screenshot, BurnOptionsOfEveryLanguageFitTheirPlaces) {
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    testsupport::MainWindowHarness h;
    h.Form->LoadLanguage(row->Name);
    // "Chinese (Simplified)" -> "chinese-simplified"
    std::string suffix;
    for (const char *c = row->Name; *c != '\0'; ++c)
      if (std::isalpha(static_cast<unsigned char>(*c)))
        suffix += char(std::tolower(static_cast<unsigned char>(*c)));
      else if (!suffix.empty() && suffix.back() != '-')
        suffix += '-';
    if (suffix.back() == '-')
      suffix.pop_back();
    std::unique_ptr<TISOBurnCDForm> burn(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    testsupport::SaveShot(burn.get(), ("gui-burn-options-" + suffix + ".png").c_str());
    std::unique_ptr<TVCDBurnForm> vcdBurn(vcl::CreateForm<TVCDBurnForm>(nullptr));
    testsupport::SaveShot(vcdBurn.get(), ("gui-vcd-burn-options-" + suffix + ".png").c_str());
    std::unique_ptr<TAudioBurnForm> audioBurn(vcl::CreateForm<TAudioBurnForm>(nullptr));
    testsupport::SaveShot(audioBurn.get(), ("gui-audio-burn-options-" + suffix + ".png").c_str());
  }
}

} // namespace
