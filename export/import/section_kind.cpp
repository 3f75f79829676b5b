/*
 * Gives each kind its fixed English label; a value outside the enum also ends at "Ignore".
 */
#include "export/import/section_kind.h"

namespace qv {

QString sectionKindLabel(SectionKind kind) {
  switch (kind) {
    case SectionKind::chapter: return QStringLiteral("Chapter");
    case SectionKind::scene: return QStringLiteral("Scene");
    case SectionKind::ignore: break;
  }
  return QStringLiteral("Ignore");
}

}  // namespace qv
