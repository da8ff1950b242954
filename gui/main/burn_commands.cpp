// The main window's ways into the burn dialog: an image file chosen in the
// dialog, or the open image burned as it stands, edits and all.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/components.h"

namespace {

QIcon BurnIcon() {
  return QIcon::fromTheme("media-optical-burn", QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon));
}

} // namespace

void TISOMakerForm::BuildBurnCommands() {
  BurnImageItem = vcl::Named<QAction>("BurnImageItem", BurnIcon(), "Burn CD/DVD with ISO ...", this);
  ToolsMenu->addSeparator();
  ToolsMenu->addAction(BurnImageItem);
  connect(BurnImageItem, &QAction::triggered, this, [this] { BurnImageItemClick(); });
  ToolButton33 = vcl::Named<QToolButton>("ToolButton33");
  ToolButton33->setIcon(BurnImageItem->icon());
  ToolButton33->setAutoRaise(true);
  ToolButton33->setToolTip("Burn CD/DVD with ISO ...");
  ToolButton33->setStatusTip("Burn CD/DVD with ISO ...");
  connect(ToolButton33, &QToolButton::clicked, this, [this] { BurnImageItemClick(); });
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
