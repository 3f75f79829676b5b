#pragma once

#include "export/screenplay/script_element_type.h"

#include <cstddef>

namespace qv {

// Where an element of one type stands on the page within a profile: its left indent in inches from
// the text margin, its alignment, and whether it is shown in capitals.
struct ScriptElementLayout {
  double indent = 0.0;
  ScriptTextAlign align = ScriptTextAlign::left;
  bool uppercase = false;

  bool operator==(const ScriptElementLayout&) const = default;
  // "ScriptElementLayout(4.5in, ScriptTextAlign.right, upper: true)"
  QString toString() const;
  std::size_t hash() const;
};

}  // namespace qv
