// Pictures of the image and file properties dialogs, the About box and the
// search window with results, in English and two other languages, saved
// under the build folder for a person to look at.
// thread lane: the search runs on a worker thread.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/about_form.h"
#include "gui/dialogs/iso_file_prop_form.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/dialogs/orvek_property_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

TEST(Screenshot, PropertiesAboutAndSearchForms) {
  testsupport::ScratchDir dir;
  ::mkdir((dir / "docs").c_str(), 0755);
  testsupport::WriteWholeFile(dir / "docs/readme.txt", "hello search");
  testsupport::WriteWholeFile(dir / "docs/notes.txt", std::string(1536, 'n'));
  for (const char *language : {"English", "German", "Russian"}) {
    SCOPED_TRACE(language);
    testsupport::MainWindowHarness h;
    TISOMakerForm &form = *h.Form;
    form.LoadLanguage(language);
    ASSERT_TRUE(testsupport::ShowPath(form, "/"));
    form.AddPathsToListedFolder({QString::fromStdString(dir / "docs")});
    // Lowercasing the language name gives the file-name ending, so "German" becomes "-german.png"
    // and each language's pictures sit side by side.
    const std::string suffix = std::string("-") + QString(language).toLower().toStdString() + ".png";

    // Pages 0 to 2 of the properties page control are shown in turn, and the page + 1 in the name
    // numbers the pictures 1 to 3.
    for (int page = 0; page < 3; ++page) {
      // unique_ptr owns each dialog, so it is deleted at the end of its loop pass before the next
      // page's dialog is built.
      std::unique_ptr<TOrvekPropertyForm> properties(vcl::CreateForm<TOrvekPropertyForm>(&form, form.ImageControl));
      properties->PageControl1->setCurrentIndex(page);
      testsupport::SaveShot(properties.get(), ("gui-image-properties-" + std::to_string(page + 1) + suffix).c_str());
    }
    _Array<OrvekISONodeObject *> nodes{512};
    // The file properties form takes an array of nodes; it holds just the root's first child.
    nodes.Add(form.ImageControl->Root->Children[0]);
    std::unique_ptr<TISOFilePropForm> fileProperties(vcl::CreateForm<TISOFilePropForm>(&form, nodes));
    testsupport::SaveShot(fileProperties.get(), ("gui-file-properties" + suffix).c_str());
    std::unique_ptr<TAboutForm> about(vcl::CreateForm<TAboutForm>(&form));
    testsupport::SaveShot(about.get(), ("gui-about" + suffix).c_str());

    form.OpenSearchWindow(form.ImageControl->Root);
    // Opening the search over the root must add exactly one window to SearchForms before index 0
    // is read.
    ASSERT_EQ(form.SearchForms.GetCount(), 1);
    TISOMakerSearch *search = form.SearchForms[0];
    testsupport::SaveShot(search, ("gui-search-collapsed" + suffix).c_str(), true);
    search->NameEdit->setText("*.txt");
    search->StartBtn->click();
    // The search runs on a worker thread; pumping events in 20 ms slices lets its results reach
    // the list. The loop has no time limit and ends only when Running() turns false.
    while (search->Running())
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    testsupport::SaveShot(search, ("gui-search-results" + suffix).c_str());
  }
}
