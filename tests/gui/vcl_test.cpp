// The class-library layer: properties set by component name, modal results
// and the close query, the worker thread's end handler and Synchronize,
// private messages, file-dialog filters and the settings seam.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <thread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "gui/support/gui_fixtures.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/property_by_name.h"
#include "gui/vcl/thread.h"
#include "gui/vcl/user_message.h"

namespace {

// A form whose children carry component names, so the tests can reach them through FindComponent
// and SetPropertyByName. It counts FormCreate calls, lets a test refuse closing through
// AllowClose, and records the number of each private message it receives.
class SampleForm : public vcl::TForm {
public:
  SampleForm() : vcl::TForm(nullptr) {
    setObjectName("SampleForm");
    auto *layout = new QVBoxLayout(this);
    // The names given here are the ones the property cases look up, so renaming one breaks those
    // cases.
    Label = vcl::Named<QLabel>("Label1", "before");
    Button = vcl::Named<QPushButton>("OkBtn", "OK");
    List = vcl::Named<QTreeWidget>("TrkListView");
    List->setColumnCount(2);
    // The action is parented to the form but kept out of the layout, and it is still found under
    // "Open1".
    Action = vcl::Named<QAction>("Open1", "Open", this);
    layout->addWidget(Label);
    layout->addWidget(Button);
    layout->addWidget(List);
  }
  void FormCreate() override { ++Created; }
  // The real modal loop accepts a result only while this returns true.
  bool CloseQuery() override { return AllowClose; }
  void WndProc(const vcl::UserMessageEvent &message) override { Messages.push_back(message.Message); }
  QLabel *Label;
  QPushButton *Button;
  QTreeWidget *List;
  QAction *Action;
  int Created = 0;
  bool AllowClose = true;
  std::vector<int> Messages;
};

TEST(PropertyByName, AliasesAndRealPropertiesOnly) {
  // The EXPECT_EQ below shows that CreateForm runs FormCreate exactly once.
  std::unique_ptr<SampleForm> form(vcl::CreateForm<SampleForm>());
  EXPECT_EQ(form->Created, 1);
  // "set" is what SetPropertyByName must report. Caption maps to the window title, label, button
  // or action text, and Hint maps to the tooltip. "Columns.5" falls outside the two columns,
  // deleteLater is no property, "wide" is no number, and "Missing" finds no component.
  struct Case {
    const char *component, *property, *value;
    bool set;
  } cases[] = {
      {"SampleForm", "Caption", "Title", true},
      {"Label1", "Caption", "after", true},
      {"OkBtn", "Caption", "&Go", true},
      {"OkBtn", "Hint", "Press it", true},
      {"Open1", "Caption", "Open ...", true},
      {"TrkListView", "Columns.1.Caption", "LBA", true},
      {"TrkListView", "Columns.5.Caption", "x", false},
      {"OkBtn", "Width", "120", true},
      {"OkBtn", "enabled", "false", true},
      {"OkBtn", "deleteLater", "1", false},
      {"OkBtn", "NoSuchProperty", "1", false},
      {"Missing", "Caption", "x", false},
      {"Label1", "Width", "wide", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vcl::SetPropertyByName(vcl::FindComponent(form.get(), c.component), c.property, c.value), c.set)
        << c.component << "." << c.property;
  EXPECT_EQ(form->windowTitle(), "Title");
  EXPECT_EQ(form->Label->text(), "after");
  EXPECT_EQ(form->Button->text(), "&Go");
  EXPECT_EQ(form->Button->toolTip(), "Press it");
  EXPECT_EQ(form->Action->text(), "Open ...");
  EXPECT_EQ(form->List->headerItem()->text(1), "LBA");
  EXPECT_EQ(form->Button->width(), 120);
  EXPECT_FALSE(form->Button->isEnabled());
}

TEST(Forms, ModalResultAndCloseQuery) {
  SampleForm form;
  testsupport::ScriptedUi ui;
  // Setting mrNone keeps the form open, so the value returned is the last result that was set.
  ui.ModalAnswers.push_back([&](QDialog *) {
    form.SetModalResult(vcl::mrNone); // keeps the form open
    EXPECT_EQ(form.GetModalResult(), vcl::mrNone);
    form.SetModalResult(vcl::mrYesToAll);
    return form.GetModalResult();
  });
  EXPECT_EQ(form.ShowModal(), vcl::mrYesToAll);
  // No second answer is queued, so the scripted modal yields mrCancel.
  EXPECT_EQ(form.ShowModal(), vcl::mrCancel); // no answer: closed without a result
  ASSERT_EQ(ui.Modals.size(), 2u);
  EXPECT_EQ(ui.Modals[0].Name, "SampleForm");
}

TEST(Forms, RealModalLoopEndsOnAResultTheCloseQueryAllows) {
  SampleForm form;
  form.AllowClose = false;
  // This runs once the modal loop spins. mrOk is refused while AllowClose is false; mrNo is then
  // accepted.
  QTimer::singleShot(0, &form, [&] {
    form.SetModalResult(vcl::mrOk); // refused: the loop goes on
    form.AllowClose = true;
    form.SetModalResult(vcl::mrNo);
  });
  EXPECT_EQ(form.ShowModal(), vcl::mrNo);
}

TEST(Forms, PrivateMessagesArriveInOrderOnTheGuiThread) {
  SampleForm form;
  // Both messages are posted from a foreign thread and delivered by processEvents on the GUI
  // thread. 0x465 is 0x400 + 101 and 0x466 is 0x400 + 102, which shows WM_USER is 0x400.
  std::thread poster([&] {
    vcl::PostMessage(&form, vcl::WM_USER + 101);
    vcl::PostMessage(&form, vcl::WM_USER + 102);
  });
  poster.join();
  QApplication::processEvents();
  EXPECT_EQ(form.Messages, (std::vector<int>{0x465, 0x466}));
}

class CountingThread : public vcl::TThread {
protected:
  // Execute runs on the worker thread. Synchronize hands the lambda to the GUI thread, and
  // ReturnValue is set only after it returns.
  void Execute() override {
    Synchronize([this] { OnGuiThread = QThread::currentThread() == QApplication::instance()->thread(); });
    ReturnValue = 7;
  }

public:
  bool OnGuiThread = false;
};

TEST(Threads, SynchronizeRunsOnTheGuiThreadAndTheEndHandlerAfterExecute) {
  CountingThread thread;
  int ended = 0;
  // The end handler must see the thread stopped and ReturnValue already 7, which proves it runs
  // after Execute.
  thread.OnTerminate = [&] {
    ++ended;
    EXPECT_FALSE(thread.Running());
    EXPECT_EQ(thread.ReturnValue, 7);
  };
  thread.Start();
  // Events are pumped in waits of up to 50 ms so that Synchronize and the end handler can be
  // delivered. The loop never ends if the handler is never called.
  while (ended == 0)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_TRUE(thread.OnGuiThread);
  EXPECT_EQ(ended, 1);
}

TEST(Dialogs, FiltersAndScriptedAnswersAreRecorded) {
  // Pipe-separated name and pattern pairs become ";;"-joined Qt filters. "*.*" becomes "*", and
  // ";" between patterns becomes a space.
  EXPECT_EQ(vcl::ConvertFilter("Wave file(*.wav)|*.wav|All Files(*.*)|*.*"),
            "Wave file(*.wav) (*.wav);;All Files(*.*) (*)");
  EXPECT_EQ(vcl::ConvertFilter("Images|*.iso;*.bin"), "Images (*.iso *.bin)");
  testsupport::ScriptedUi ui;
  ui.FileAnswers.push_back("/tmp/x.wav");
  vcl::TSaveDialog save;
  save.Filter = "Wave file(*.wav)|*.wav";
  save.DefaultExt = "wav";
  save.Title = "Save audio track to wave file";
  EXPECT_TRUE(save.Execute(nullptr));
  EXPECT_EQ(save.FileName, "/tmp/x.wav");
  // The answer queue is empty now, so Execute reports a cancel. Both calls are still recorded.
  EXPECT_FALSE(save.Execute(nullptr));
  ASSERT_EQ(ui.FileDialogs.size(), 2u);
  EXPECT_EQ(ui.FileDialogs[0].Mode, vcl::FileDialogCall::Save);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Save audio track to wave file");
  ui.MessageBoxAnswers.push_back(vcl::IDNO);
  EXPECT_EQ(vcl::MessageBox(nullptr, "Sure?", "Query", vcl::Buttons::YesNo), vcl::IDNO);
  // With default buttons and no queued answer, MessageBox returns IDOK.
  EXPECT_EQ(vcl::MessageBox(nullptr, "Done", "Information"), vcl::IDOK);
  EXPECT_EQ(ui.MessageBoxes[1].Caption, "Information");
}

} // namespace
