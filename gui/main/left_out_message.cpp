#include "gui/main/left_out_message.h"

#include <QStringList>
#include <cstring>

#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/left_out_entries.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/texts.h"
#include "platform/text.h"

namespace {

// Entries named in a message; the count says how many there were in all.
constexpr size_t kShownEntries = 20;

// The message's head (the count of entries, then an empty line) and the
// first kShownEntries lines, an ellipsis standing for the rest of total.
QString CountedList(const QString &head, QStringList lines, size_t total) {
  lines = lines.mid(0, qsizetype(kShownEntries));
  lines.prepend(QString());
  lines.prepend(head);
  if (total > kShownEntries)
    lines << QString::fromUtf8("\u2026");
  return lines.join('\n');
}

// The system's reason, as the console prints it.
QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString WhyLeftOut(const LeftOutEntry &entry) {
  switch (entry.Reason) {
  case LeftOutReason::NoFileData: return vcl::MessageText(235, "a FIFO, device or socket holds no file data");
  case LeftOutReason::LinkNotFollowed:
    return vcl::MessageText(236, "a link that does not lead to a file is not followed");
  case LeftOutReason::UnreadableFile: return FileCannotBeReadText(entry.Error);
  case LeftOutReason::UnreadableFolder:
    return vcl::MessageText(233, "the folder cannot be read (%s)").replace("%s", SystemReason(entry.Error));
  case LeftOutReason::TooDeep:
    return vcl::MessageText(234, "the folder lies more than %d levels deep")
        .replace("%d", QString::number(OrvekISONodeTree::kMaxDepth));
  case LeftOutReason::AddFailed: break;
  }
  return GetErrorMessage(uint32_t(entry.Error));
}

} // namespace

QString FileCannotBeReadText(int error) {
  return vcl::MessageText(232, "the file cannot be read (%s)").replace("%s", SystemReason(error));
}

QString LeftOutMessage(const LeftOutCollector &leftOut) {
  if (leftOut.Count == 0)
    return {};
  QStringList lines;
  for (size_t i = 0; i < leftOut.Entries.size() && i < kShownEntries; ++i) {
    const LeftOutEntry &entry = leftOut.Entries[i];
    lines << QString("'%1': %2").arg(QString::fromStdString(platform::ShownText(entry.Path)), WhyLeftOut(entry));
  }
  return CountedList(
      vcl::MessageText(231, "Entries not added to the image: %d").replace("%d", QString::number(leftOut.Count)), lines,
      leftOut.Count);
}

QString NotExtractedMessage(const std::vector<TISOExtractNotifyForm::ItemFailure> &failures,
                            const std::vector<std::string> &notTried) {
  if (failures.empty())
    return {};
  if (failures.size() == 1 && notTried.empty() && failures[0].Reason.find('\n') == std::string::npos)
    return EngineFailureText(uint32_t(failures[0].Code), failures[0].Reason);
  // Each entry by the engine's own words, which name it; without them, by
  // its path with the code's text.
  QStringList lines;
  for (const TISOExtractNotifyForm::ItemFailure &failure : failures) {
    if (failure.Reason.empty()) {
      lines << QString("'%1': %2")
                   .arg(QString::fromStdString(platform::ShownText(failure.Path)),
                        GetErrorMessage(uint32_t(failure.Code)));
      continue;
    }
    for (const QString &line : QString::fromStdString(failure.Reason).split('\n', Qt::SkipEmptyParts))
      lines << line;
  }
  for (const std::string &path : notTried)
    lines << QString::fromStdString(NotTriedForFullDiskText(platform::ShownText(path)));
  return CountedList(vcl::MessageText(350, "Entries not extracted: %d").replace("%d", QString::number(lines.size())),
                     lines, size_t(lines.size()));
}
