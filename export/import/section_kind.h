#pragma once

#include <QString>

namespace qv {

// What an imported section becomes, in the order of the review menu. Readers propose only chapter or
// scene; ignore is the author's choice during review.
enum class SectionKind { chapter, scene, ignore };

// "Chapter", "Scene" or "Ignore".
QString sectionKindLabel(SectionKind kind);

}  // namespace qv
