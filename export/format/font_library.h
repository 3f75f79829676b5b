#pragma once

// The seventeen fonts a book can be set in. Formatting themes store a font by its key; the four faces
// are TrueType files among the application's font assets, loaded through a FontBytesLoader.

#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct BookFont {
  QString key;    // stable, stored in formatting themes: "liberationSerif"
  QString label;  // shown to the author: "Serif (Times-like)"
  // File names of the four faces; a family without a face repeats another file there.
  QString regularFile;
  QString boldFile;
  QString italicFile;
  QString boldItalicFile;
  QString family;        // the CSS family name
  QString cssFallback;   // written after the family, inner quotes included: Georgia, "Times New Roman", serif
  QString docxFontName;  // the font name written into Word documents
  bool operator==(const BookFont&) const = default;
};

class FontLibrary {
 public:
  // In the order the choosers list them; the first, liberationSerif, is the default font.
  static const std::vector<BookFont>& all();
  static const BookFont& defaultFont();
  // The font whose key equals `key` exactly; the default font for no key or one that names no font.
  static const BookFont& byKey(const std::optional<QString>& key);
};

}  // namespace qv
