// The main window's ways into the burn dialog: an image file chosen in the
// dialog, or the open image burned as it stands, edits and all.
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"

namespace {

QIcon BurnIcon() { return ThemeIcon("media-optical-burn", QStyle::SP_DriveCDIcon); }

} // namespace

void TISOMakerForm::BuildBurnCommands() {
  BurnImageItem = vcl::Named<QAction>("BurnImageItem", BurnIcon(), "Burn CD/DVD with ISO ...", this);
  ToolsMenu->addSeparator();
  ToolsMenu->addAction(BurnImageItem);
  connect(BurnImageItem, &QAction::triggered, this, [this] { BurnImageItemClick(); });
  ToolButton33 = ButtonFor("ToolButton33", BurnImageItem, "Burn CD/DVD with ISO ...");
  ISOToolBar->addWidget(ToolButton33);
  AddBurnCurrentButton();
}

void TISOMakerForm::BurnImageItemClick() { Dialogs().RunBurnDialog(this); }

void TISOMakerForm::AddBurnCurrentButton() {
  RemoveBurnCurrentButton();
  BurnCurrentButton = vcl::Named<QToolButton>("BurnCurrentButton");
  BurnCurrentButton->setIcon(BurnIcon());
  BurnCurrentButton->setAutoRaise(true);
  // A fixed English hint: no language file carries this button.
  BurnCurrentButton->setToolTip("Burn the current CD/DVD image without saving ...");
  BurnCurrentButton->setStatusTip("Burn the current CD/DVD image without saving ...");
  connect(BurnCurrentButton, &QToolButton::clicked, this, [this] { BurnCurrentImageClick(); });
  ToolBar2->addWidget(BurnCurrentButton);
}

void TISOMakerForm::RemoveBurnCurrentButton() {
  delete BurnCurrentButton;
  BurnCurrentButton = nullptr;
}

void TISOMakerForm::BurnCurrentImageClick() { Dialogs().RunBurnCurrentImageDialog(this); }
