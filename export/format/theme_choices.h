#pragma once

// The formatting themes an export dialog offers: the built-in presets, then the author's saved themes,
// and how a chosen one becomes a FormatSpec.

#include "export/format/format_spec.h"

#include <QString>

#include <vector>

namespace qv {

struct Book;
struct BookFormat;

struct ThemeChoice {
  QString key;    // a preset key, or the id text of a saved theme
  QString label;  // the preset's label or the saved theme's name
  bool isSaved = false;
  bool operator==(const ThemeChoice&) const = default;
};

// Every preset in order, then every saved theme in the order given.
std::vector<ThemeChoice> themeChoices(const std::vector<BookFormat>& savedFormats);
// The first saved theme whose id text is `key`; else the preset of that key; else classicFiction.
FormatSpec resolveThemeSpec(const QString& key, const std::vector<BookFormat>& savedFormats);
// The book's own theme when it names one of the saved themes; else the preset its genre suggests.
QString defaultThemeKey(const Book& book, const std::vector<BookFormat>& savedFormats);

}  // namespace qv
