/*
 * Builds a CUE sheet as one string, line by line. The constructor writes the FILE line; each
 * Session, Track and LeadOut call then appends its lines at the end, so the caller must call them
 * in the order the sheet lists them, and Text returns what has been built so far. SheetTime turns
 * sector counts into INDEX and remark times, and CueFlagsOfControl turns a CONTROL nibble into the
 * FLAGS bits that Track writes.
 */
#include "engine/image/cue_sheet_writer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/image/cue_sheet.h"

std::string CueSheetPath(const std::string &binPath) {
  const size_t slash = binPath.find_last_of('/');
  const size_t dot = binPath.find_last_of('.');
  // A dot that comes before the last slash belongs to a folder name, so "dir.v2/disc" becomes
  // "dir.v2/disc.cue" while "dir/disc.bin" becomes "dir/disc.cue".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return binPath + ".cue";
  return binPath.substr(0, dot + 1) + "cue";
}

std::string SheetTime(uint32_t sector) {
  char text[16];
  // For example, sector 4575 gives 4575/4500 = 1 minute, 4575/75 = 61 and 61 mod 60 = 1 second,
  // and 4575 mod 75 = 0 frames, so "01:01:00".
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(sector / 4500), unsigned(sector / 75 % 60),
                unsigned(sector % 75));
  return text;
}

CueSheetWriter::CueSheetWriter(std::string_view binName, int trackIndent) : trackIndent_(trackIndent) {
  text_.append("FILE \"").append(binName).append("\" BINARY\r\n");
}

void CueSheetWriter::Session(unsigned number) {
  char line[32];
  std::snprintf(line, sizeof line, "REM SESSION %02u\r\n", number);
  text_ += line;
}

uint32_t CueFlagsOfControl(uint8_t control) {
  const bool audio = (control & 4) == 0;
  // Bit 0x04 of CONTROL marks a data track. An audio track keeps bits 0x0B and a data track keeps
  // only 0x02, and shifting left by 4 puts them on CUE_FLAG_PRE, DCP and 4CH. For example, audio
  // control 0x0A gives 0xA0, which is DCP|4CH.
  return uint32_t(control & (audio ? 0x0B : 0x02)) << 4;
}

void CueSheetWriter::Track(unsigned number, std::string_view type, uint32_t startSector, uint32_t beforeIndexOne,
                           uint32_t flags) {
  char line[64];
  std::snprintf(line, sizeof line, "TRACK %02u", number);
  text_.append(size_t(trackIndent_), ' ').append(line);
  if (!type.empty())
    text_.append(" ").append(type);
  text_ += "\r\n";
  const std::string indent(size_t(trackIndent_) * 2, ' ');
  if (flags & (CUE_FLAG_DCP | CUE_FLAG_4CH | CUE_FLAG_PRE)) {
    text_.append(indent).append("FLAGS");
    // The words always come in the order DCP, 4CH, PRE, whatever order the bits have.
    for (const auto &[bit, word] : {std::pair{CUE_FLAG_DCP, " DCP"}, {CUE_FLAG_4CH, " 4CH"}, {CUE_FLAG_PRE, " PRE"}})
      if (flags & bit)
        text_ += word;
    text_ += "\r\n";
  }
  if (beforeIndexOne != 0)
    text_.append(indent)
        .append("INDEX 00 ")
        .append(SheetTime(startSector - std::min(beforeIndexOne, startSector)))
        .append("\r\n");
  text_.append(indent).append("INDEX 01 ").append(SheetTime(startSector)).append("\r\n");
}

void CueSheetWriter::LeadOut(uint32_t sector) {
  text_.append("REM LEAD-OUT ").append(SheetTime(sector)).append("\r\n");
}
