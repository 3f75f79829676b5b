/*
 * Joins presets and saved themes under one kind of text key, which a dialog can list, preselect
 * and turn back into a FormatSpec. A saved theme's key is its id as text.
 */
#include "export/format/theme_choices.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_format.h"
#include "export/format/format_presets.h"

#include <algorithm>

namespace qv {

std::vector<ThemeChoice> themeChoices(const std::vector<BookFormat>& savedFormats) {
  std::vector<ThemeChoice> choices;
  choices.reserve(FormatPresets::all().size() + savedFormats.size());
  for (const FormatPreset& preset : FormatPresets::all()) choices.push_back({preset.key, preset.label, false});
  for (const BookFormat& format : savedFormats) choices.push_back({format.id.toString(), format.name, true});
  return choices;
}

// Saved themes are searched first, so an id text equal to a preset key would select the saved
// theme.
FormatSpec resolveThemeSpec(const QString& key, const std::vector<BookFormat>& savedFormats) {
  const auto saved = std::find_if(savedFormats.begin(), savedFormats.end(),
                                  [&](const BookFormat& f) { return f.id.toString() == key; });
  if (saved != savedFormats.end()) return FormatSpec::fromBookFormat(*saved);
  return FormatPresets::byKey(key).spec;
}

QString defaultThemeKey(const Book& book, const std::vector<BookFormat>& savedFormats) {
  if (book.formatId) {
    // A book may name a theme that is absent from the given list; its genre then decides.
    const bool saved = std::any_of(savedFormats.begin(), savedFormats.end(),
                                   [&](const BookFormat& f) { return f.id == *book.formatId; });
    if (saved) return book.formatId->toString();
  }
  return FormatPresets::forGenre(book.genre).key;
}

}  // namespace qv
