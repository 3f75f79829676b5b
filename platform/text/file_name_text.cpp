/*
 * Filters a title one character at a time and trims what is left, so a title made only of
 * forbidden characters comes out empty.
 */
#include "platform/text/file_name_text.h"

namespace qv {

QString fileNameSafeTitle(const QString& title) {
  QString safe;
  safe.reserve(title.size());
  for (QChar c : title) {
    if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) continue;
    safe += c;
  }
  return safe.trimmed();
}

}  // namespace qv
