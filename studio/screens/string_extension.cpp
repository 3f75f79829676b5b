/*
 * Recases text in two slices, split after its first UTF-16 unit.
 */
#include "studio/screens/string_extension.h"

namespace qv {

QString capitalize(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1).toLower();
}

}  // namespace qv
