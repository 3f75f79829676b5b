#pragma once

// The eight built-in formatting themes and the rule that picks one from a book's genre.

#include "export/format/format_spec.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct FormatPreset {
  QString key;
  QString label;
  QString description;
  FormatSpec spec;
};

class FormatPresets {
 public:
  // classicFiction, modern, elegant, fantasy, romance, thriller, nonfiction, manuscript.
  static const std::vector<FormatPreset>& all();
  // The preset whose key equals `key` exactly; classicFiction for any other text.
  static const FormatPreset& byKey(const QString& key);
  // The theme a genre suggests, by words it contains (lower-cased and trimmed): fantasy, "sci" or epic;
  // romance; thriller, mystery, crime, horror or suspense; nonfiction, memoir, self-help, business,
  // academic or history; else (and for no genre) classicFiction. Modern, elegant and manuscript are
  // only ever chosen by hand.
  static const FormatPreset& forGenre(const std::optional<QString>& genre);
};

}  // namespace qv
