// A dialog stands on the interfaces of gui/vcl alone: with a stand-in for
// the main window registered, the extract-to dialog takes its selection
// choice from it and the save question goes to it; with no window they fall
// back as before the window exists. Nothing of gui/main is included here.
#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/extract_form.h"
#include "gui/vcl/form.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/modal_result.h"

namespace {

class StandInWindow : public vcl::MainWindowLink {
public:
  int mode = 0;
  bool selected = false;
  int saveAnswer = vcl::mrYes;
  int saveQuestions = 0;

  OrvekISOControl *OpenImage() const override { return nullptr; }
  TOrvekAudioControl *AudioImage() const override { return nullptr; }
  int GetImageMode() const override { return mode; }
  bool HasSelectedItems() const override { return selected; }
  TreeIcons ImageTreeIcons() const override { return {}; }
  const char *TempFolderPath() const override { return nullptr; }
  int AskToSaveImage() override {
    ++saveQuestions;
    return saveAnswer;
  }
  bool ExecuteISOSaveDialog(QString &) override { return false; }
  bool ApplyMultiBoot(OrvekMultiBootImage &, QWidget *) override { return false; }
};

// The stand-in is the main window while this lives.
class Registered {
public:
  explicit Registered(StandInWindow &window) { vcl::RegisterMainWindow(&window, nullptr); }
  ~Registered() { vcl::RegisterMainWindow(nullptr, nullptr); }
};

TEST(DialogLink, ExtractFormTakesItsSelectionChoiceFromTheWindow) {
  struct Case {
    int mode;
    bool selected;
    bool mp3Choice;
  };
  // Data image, disk image and audio CD modes, with and without a selection.
  for (const Case c : {Case{0, false, false}, Case{0, true, false}, Case{1, true, false}, Case{1, false, false},
                       Case{4, true, true}, Case{4, false, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " selected " << c.selected);
    StandInWindow window;
    window.mode = c.mode;
    window.selected = c.selected;
    Registered registered(window);
    std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(nullptr));
    EXPECT_EQ(form->SelRadioButton->isEnabled(), c.selected);
    EXPECT_EQ(form->SelRadioButton->isChecked(), c.selected);
    EXPECT_EQ(form->AllRadioButton->isChecked(), !c.selected);
    EXPECT_EQ(form->MP3CheckBox != nullptr, c.mp3Choice);
  }
}

TEST(DialogLink, SaveQuestionGoesToTheWindow) {
  StandInWindow window;
  window.saveAnswer = vcl::mrCancel;
  {
    Registered registered(window);
    EXPECT_EQ(Dialogs().RunSaveQuery(nullptr), vcl::mrCancel);
    EXPECT_EQ(window.saveQuestions, 1);
  }
  // No window: nothing to save, and the extract form offers no selection.
  EXPECT_EQ(Dialogs().RunSaveQuery(nullptr), vcl::mrNo);
  EXPECT_EQ(window.saveQuestions, 1);
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(nullptr));
  EXPECT_FALSE(form->SelRadioButton->isEnabled());
  EXPECT_TRUE(form->AllRadioButton->isChecked());
}

} // namespace
