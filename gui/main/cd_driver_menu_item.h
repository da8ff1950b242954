#pragma once
// TCDDriverMenuItem: an item of the drive submenus, carrying the name of
// the drive it stands for exactly as the drive list gives it; a click finds
// the drive again by that name, so an item outlives the list it came from.
#include <QAction>
#include <QByteArray>

class TCDDriverMenuItem : public QAction {
public:
  explicit TCDDriverMenuItem(QObject *owner) : QAction(owner) {}
  QByteArray DriveName;
};
