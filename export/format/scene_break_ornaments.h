#pragma once

// The built-in scene-break ornaments: a break drawn as a short text, chosen by key in a format.

#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct SceneBreakOrnament {
  QString key;
  QString label;
  QString glyph;  // the text drawn as the break: "⁂"
  bool operator==(const SceneBreakOrnament&) const = default;
};

class SceneBreakOrnaments {
 public:
  // In the order the choosers list them.
  static const std::vector<SceneBreakOrnament>& all();
  // The three asterisks, "* * *".
  static const SceneBreakOrnament& defaultOrnament();
  // The ornament whose key equals `key` exactly; the asterisks for no key or one that names none.
  static const SceneBreakOrnament& byKey(const std::optional<QString>& key);
};

}  // namespace qv
