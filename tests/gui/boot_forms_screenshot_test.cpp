// Pictures of the boot forms for a person to look at (run under Xvfb with
// QT_QPA_PLATFORM=xcb for a real window system): the boot options with the
// expert settings, the multi-boot editor with a menu, two wizard pages and
// the preview of that menu, in English and German.
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <memory>

#include "authoring/diskimage/multiboot_image.h"
#include "gui/dialogs/boot_option_form.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/dialogs/preview_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"

namespace {

// Fills one menu entry from its arguments. Every entry gets SourceKind 1 and the same image path,
// whatever its kind; drive defaults to 0.
void AddItem(OrvekMultiBootImage &menu, uint32_t kind, const char *title, uint32_t key, uint32_t drive = 0) {
  // Allocated here and handed to menu.Items by pointer; the test keeps no other reference to it.
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Kind = kind;
  item->Title.Assign(title);
  item->HotKey = key;
  item->BiosDrive = drive;
  item->SourceKind = 1;
  item->SourcePath.Assign("/home/user/boot/win98.img");
  menu.Items.Add(item);
}

TEST(Screenshot, BootForms) {
  for (const char *language : {"English", "German"}) {
    testsupport::MainWindowHarness h;
    h.Form->LoadLanguage(language);
    // English shots get no suffix and German ones get "-german", so the options picture is saved
    // as gui-boot-options.png or gui-boot-options-german.png.
    const std::string suffix = std::string(language) == "English" ? "" : "-german";
    auto shot = [&](QWidget *form, const std::string &name) {
      testsupport::SaveShot(form, ("gui-" + name + suffix + ".png").c_str());
    };

    std::unique_ptr<TISOBootOptionForm> options(vcl::CreateForm<TISOBootOptionForm>(h.Form, h.Form->ImageControl));
    // Ticking expert mode shows the expert group box, which is otherwise hidden, so the picture
    // includes it.
    options->ExpertCheckBox->click();
    shot(options.get(), "boot-options");

    std::unique_ptr<TISOMultiBootForm> editor(vcl::CreateForm<TISOMultiBootForm>(h.Form));
    AddItem(editor->Image, BOOT_ITEM_IMAGE, "Windows 98 boot floppy", 'W');
    AddItem(editor->Image, BOOT_ITEM_DRIVE, "First hard disk", 'H', 0x80);
    AddItem(editor->Image, BOOT_ITEM_REBOOT, "Restart the computer", 0x74);
    editor->Image.DefaultItem = editor->Image.Items[1];
    // The entries were added straight into Image, not through the form's controls, so the list is
    // rebuilt before the picture.
    editor->RefreshList();
    shot(editor.get(), "multi-boot-editor");

    std::unique_ptr<TISOBootWizardForm> wizard(vcl::CreateForm<TISOBootWizardForm>(h.Form, nullptr));
    shot(wizard.get(), "boot-wizard-type");
    wizard->NextBtnClick();
    shot(wizard.get(), "boot-wizard-source");
    // The description page is reached by setting the page control directly, not by a second Next.
    wizard->BWPageControl->setCurrentWidget(wizard->DescTabSheet);
    shot(wizard.get(), "boot-wizard-description");

    std::unique_ptr<TISOPreviewForm> preview(vcl::CreateForm<TISOPreviewForm>(h.Form));
    _bufferPtr<char> text(0);
    int length = 0;
    ASSERT_EQ(editor->Image.BuildMenuScreen(text, length), 0);
    // length - 1 leaves the buffer's last byte out, and carriage returns are removed so the memo
    // shows one break per line.
    preview->PrevMemo->setPlainText(QString::fromUtf8(text.GetData(), length - 1).remove('\r'));
    shot(preview.get(), "boot-menu-preview");
  }
}

} // namespace
