#include "gui/main/left_out_message.h"

#include <QStringList>
#include <cstring>

#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/left_out_entries.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/texts.h"
#include "platform/text.h"

namespace {

// Entries named in the message; the count says how many there were in all.
constexpr size_t kShownEntries = 20;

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
  lines << vcl::MessageText(231, "Entries not added to the image: %d").replace("%d", QString::number(leftOut.Count))
        << QString();
  for (size_t i = 0; i < leftOut.Entries.size() && i < kShownEntries; ++i) {
    const LeftOutEntry &entry = leftOut.Entries[i];
    lines << QString("'%1': %2").arg(QString::fromStdString(platform::ShownText(entry.Path)), WhyLeftOut(entry));
  }
  if (leftOut.Count > kShownEntries)
    lines << QString::fromUtf8("\u2026");
  return lines.join('\n');
}
