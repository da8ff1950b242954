/*
 * Free helpers that fill and read the writer controls of the burn dialogs. FillWriters lists only
 * drives that can write CD-R or CD-RW, and stores each drive's index in the drive array as the
 * item's data. SelectedWriter and TakeWriterChoice map the chosen item back through that index.
 * ShowWriterAbilities enables the controls from the chosen drive's capabilities and refills the
 * speed list, whose item data holds kB/s.
 */
#include "gui/burn/burn_form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "gui/vcl/texts.h"

namespace {
// Write speeds are given in kB/s; 1X of a CD is 176 kB/s.
constexpr int kCdSpeedUnit = 176;
} // namespace

// Reported speeds show as whole X, e.g. 7056 kB/s gives 40X. With none reported, the list runs in
// even steps up to the maximum: 5292 kB/s gives top 30, so 2X to 30X. An earlier index past the
// new end is clamped to the last item, e.g. 5 with 3 items gives 2.
void FillSpeedList(QComboBox *list, const _CDC_CAPABILITIES &caps, const _Array<_CDC_WRITE_SPEED_DESC> &speeds) {
  const int remembered = list->currentIndex();
  list->clear();
  if (speeds.GetCount() > 0) {
    for (const _CDC_WRITE_SPEED_DESC &speed : speeds)
      list->addItem(QString::asprintf("%dX", speed.write_speed / kCdSpeedUnit), uint(speed.write_speed));
  } else {
    const int top = caps.max_write_speed / kCdSpeedUnit;
    for (int x = 2; x <= top; x += 2)
      list->addItem(QString::asprintf("%dX", x), uint(x * kCdSpeedUnit));
  }
  const int count = list->count();
  if (count == 0 || remembered < 0)
    list->setCurrentIndex(-1);
  else
    list->setCurrentIndex(remembered < count ? remembered : count - 1);
}

int FillWriters(QComboBox *list, _Array<_CDC_CDROM_INFO> &drives) {
  list->clear();
  GetDriveList(drives);
  for (int i = 0; i < drives.GetCount(); ++i) {
    _CDC_CAPABILITIES caps;
    if (!GetDriveCapabilities(drives[i].handle, caps) || (!caps.write_cdr && !caps.write_cdrw))
      continue;
    // The data is the drive's array index, not the list position, because non-writers are skipped.
    list->addItem(QString::fromUtf8(drives[i].name), i);
  }
  list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  return list->count();
}

_CDC_HANDLE1 *SelectedWriter(const QComboBox *list, _Array<_CDC_CDROM_INFO> &drives) {
  const int selected = list->currentIndex();
  if (selected < 0 || drives.GetCount() == 0)
    return nullptr;
  const int index = list->itemData(selected).toInt();
  // This check guards against an item whose index no longer fits the drive array.
  if (index < 0 || index >= drives.GetCount())
    return nullptr;
  return drives[index].handle;
}

bool ShowWriterAbilities(_CDC_HANDLE1 *drive, const WriterControls &c) {
  _CDC_CAPABILITIES caps;
  _Array<_CDC_WRITE_SPEED_DESC> speeds;
  if (drive == nullptr || !GetWriteSpeeds(drive, caps, speeds) || (!caps.write_cdr && !caps.write_cdrw)) {
    c.Erase->setEnabled(false);
    c.Burn->setEnabled(false);
    c.TestWrite->setEnabled(false);
    c.Proof->setEnabled(false);
    c.Speeds->setEnabled(false);
    return false;
  }
  // Erase is offered only by a CD-RW writer, and test writing only by a drive that reports it.
  c.Erase->setEnabled(caps.write_cdrw != 0);
  c.Burn->setEnabled(true);
  c.TestWrite->setEnabled(caps.test_write != 0);
  c.Proof->setEnabled(true);
  c.Speeds->setEnabled(true);
  FillSpeedList(c.Speeds, caps, speeds);
  // With no speed selected, Burn stays off.
  if (c.Speeds->currentIndex() < 0)
    c.Burn->setEnabled(false);
  return true;
}

WriterChoice TakeWriterChoice(const WriterControls &c, const QComboBox *writers, _Array<_CDC_CDROM_INFO> &drives) {
  WriterChoice choice;
  choice.TestWrite = c.TestWrite->isChecked() ? 1 : 0;
  const int speed = c.Speeds->currentIndex();
  // With no speed chosen, 0xFFFF is taken; with no writer chosen, the index is 0.
  choice.WriteSpeed = speed >= 0 ? uint16_t(c.Speeds->itemData(speed).toUInt()) : 0xFFFF;
  choice.BurnProof = c.Proof->isChecked() ? 1 : 0;
  const int writer = writers->currentIndex();
  choice.DriveIndex = writer >= 0 ? uint16_t(writers->itemData(writer).toUInt()) : 0;
  // An index beyond the array gives MaxTransfer 0.
  choice.MaxTransfer = choice.DriveIndex < drives.GetCount() ? drives[choice.DriveIndex].max_transfer : 0;
  return choice;
}

void StepGauge(QProgressBar *gauge) {
  if (gauge->value() < gauge->maximum())
    gauge->setValue(gauge->value() + 1);
}

// Both DVD-RW profiles share one name; any other profile gives null.
const char *DvdKindName(uint16_t profile) {
  switch (profile) {
  case kProfileDvdMinusR: return "DVD-R";
  case kProfileDvdMinusRwRestricted:
  case kProfileDvdMinusRwSequential: return "DVD-RW";
  case kProfileDvdPlusR: return "DVD+R";
  case kProfileDvdPlusRw: return "DVD+RW";
  default: return nullptr;
  }
}

QString DvdDiscInText(const char *kind) { return vcl::MessageText(192, "%s disc in").replace("%s", kind); }
