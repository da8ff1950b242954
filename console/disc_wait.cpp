/*
 * Polls a drive until it holds a disc fit for the task, announcing each disc it finds in colour.
 * Each round resets the drive and reads its write capabilities, then asks for both unit readiness
 * and disc information. Classify turns the erasable flag and the current profile into a disc type
 * and its text. The reported and repeat flags announce each inserted disc once and bring the
 * waiting text back after a disc is turned down.
 */
#include <cstdio>

#include "console/console_output.h"
#include "console/disc_commands.h"
#include "console/messages.h"
#include "engine/device/mmc_commands.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kPollMs = 500;

struct DetectedDisc {
  int type;
  const char *text;
};

// An erasable disc is a DVD-RW or DVD+RW by its profile and a CD-RW otherwise; a write-once disc
// falls back to CD-R the same way, so the 0 set when profiles cannot be read gives a CD type.
DetectedDisc Classify(bool erasable, uint16_t profile) {
  if (erasable) {
    if (profile == kProfileDvdMinusRwRestricted || profile == kProfileDvdMinusRwSequential)
      return {kDiscDvdMinusRw, "- Detected DVD-RW disc.\n"};
    if (profile == kProfileDvdPlusRw)
      return {kDiscDvdPlusRw, "- Detected DVD+RW disc.\n"};
    return {kDiscCdRw, "- Detected CD-RW disc.\n"};
  }
  if (profile == kProfileDvdPlusR)
    return {kDiscDvdPlusR, "- Detected DVD+R disc.\n"};
  if (profile == kProfileDvdMinusR)
    return {kDiscDvdMinusR, "- Detected DVD-R disc.\n"};
  return {kDiscCdR, "- Detected CD-R disc.\n"};
}

} // namespace

bool WaitForDisc(_CDC_HANDLE1 *drive, bool eraseMode, int *type, bool readMode) {
  const char *waiting = eraseMode ? kMsgWaitErasable : kMsgWaitWritable;
  std::fputs(waiting, stdout);
  if (type)
    *type = kDiscNone;
  bool reported = false; // the disc in the drive has been announced
  bool repeat = false;   // the waiting text is due again
  _CDC_CAPABILITIES caps;
  for (;;) {
    RezeroUnit(drive);
    _Array<_CDC_WRITE_SPEED_DESC> speeds(16);
    const bool answered = GetWriteSpeeds(drive, caps, speeds);
    // After a disc was turned down, a drive that stops answering brings the waiting text back, and
    // the next disc found is announced afresh.
    if (!answered && repeat) {
      std::fputs(waiting, stdout);
      reported = repeat = false;
    }
    if (!answered) {
      // The drive says nothing this time: ask again at the next poll.
    } else if (!caps.write_cdr && !caps.write_cdrw) {
      SetConsoleColour(kColourBrightRed);
      std::fputs(kMsgNonRecordableDrive, stdout);
      SetConsoleColour(kColourNormal);
      // A drive that cannot write will not learn to: waiting on would only
      // repeat the line for ever.
      return readMode;
    } else {
      if (repeat) {
        std::fputs(waiting, stdout);
        repeat = false;
      }
      uint8_t ready = 0;
      _CDC_DISC_INFO info;
      // Both are asked every poll; the disc counts only when both answer.
      const bool unitAnswered = TestUnitReady(drive, ready);
      const bool discAnswered = ReadDiscInformation(drive, info);
      const bool present = unitAnswered && discAnswered && ready;
      if (!present) {
        // Once the disc is gone, the next disc inserted is announced again.
        reported = false;
      } else if (!reported) {
        _Array<_CDC_DEVICE_PROFILE> profiles(16);
        uint16_t current = 0;
        if (!GetProfiles(drive, profiles, &current))
          current = 0;
        const DetectedDisc disc = Classify(info.erasable != 0, current);
        if (info.erasable) {
          SetConsoleColour(kColourBrightBlue);
          std::fputs(disc.text, stdout);
          SetConsoleColour(kColourNormal);
          if (type)
            *type = disc.type;
          return true;
        }
        // In erase mode a write-once disc is shown in red and refused, and polling goes on. Repeat
        // prints the waiting text on the next round, while reported keeps the same disc from being
        // announced again until it is taken out.
        SetConsoleColour(eraseMode ? kColourBrightRed : kColourBrightBlue);
        std::fputs(disc.text, stdout);
        SetConsoleColour(kColourNormal);
        reported = repeat = true;
        if (!eraseMode) {
          if (type)
            *type = disc.type;
          return true;
        }
      }
    }
    std::fflush(stdout);
    platform::ScaledSleep(kPollMs);
  }
}
