/*
 * Holds the fixed list of book fonts and finds them by key. The list is built once, on first use,
 * by helpers that derive the four file names from a prefix and then replace those of faces a
 * family lacks. Lookups return references into that one list, so they stay valid while the program
 * runs, and an absent or unknown key gives the first entry.
 */
#include "export/format/font_library.h"

namespace qv {

namespace font_library {
namespace {

// The four faces named <prefix>-Regular.ttf, -Bold.ttf, -Italic.ttf and -BoldItalic.ttf.
BookFont family(const char* key, const char* label, const char* prefix, const char* family, const QString& fallback,
                const char* docxName) {
  const QString base = QString::fromUtf8(prefix);
  // The values are matched by position, so they must stay in the order BookFont takes them; the
  // compiler would not notice two swapped file names.
  return {QString::fromUtf8(key),
          QString::fromUtf8(label),
          base + QStringLiteral("-Regular.ttf"),
          base + QStringLiteral("-Bold.ttf"),
          base + QStringLiteral("-Italic.ttf"),
          base + QStringLiteral("-BoldItalic.ttf"),
          QString::fromUtf8(family),
          fallback,
          QString::fromUtf8(docxName)};
}

// A family without a bold italic face: its italic file stands in.
BookFont withoutBoldItalic(BookFont font) {
  // Overwrites the name that family() derived, so bold italic text in Cardo loads Cardo-Italic.ttf
  // instead of Cardo-BoldItalic.ttf.
  font.boldItalicFile = font.italicFile;
  return font;
}

// A family of one face, used for all four.
BookFont singleFace(BookFont font) {
  // Assignment runs from right to left, so Benne ends with Benne-Regular.ttf in all four fields.
  font.boldFile = font.italicFile = font.boldItalicFile = font.regularFile;
  return font;
}

std::vector<BookFont> makeLibrary() {
  // Locals, not file constants: a spec built during another file's static start-up reads the library.
  const QString serifFallback = QStringLiteral("Georgia, \"Times New Roman\", serif");
  const QString georgiaFallback = QStringLiteral("Georgia, serif");
  const QString sansFallback = QStringLiteral("Helvetica, Arial, sans-serif");
  // The first entry is the default font, so moving another one to the top changes what unknown
  // keys resolve to. Keys must stay unique, since the lookup stops at the first match.
  return {
      family("liberationSerif", "Serif (Times-like)", "LiberationSerif", "Liberation Serif", serifFallback,
             "Times New Roman"),
      family("ebGaramond", "EB Garamond", "EBGaramond", "EB Garamond", serifFallback, "Garamond"),
      family("lora", "Lora", "Lora", "Lora", georgiaFallback, "Georgia"),
      withoutBoldItalic(family("cardo", "Cardo", "Cardo", "Cardo", serifFallback, "Garamond")),
      family("crimsonPro", "Crimson Pro", "CrimsonPro", "Crimson Pro", serifFallback, "Garamond"),
      family("libreBaskerville", "Libre Baskerville", "LibreBaskerville", "Libre Baskerville",
             QStringLiteral("Baskerville, Georgia, serif"), "Georgia"),
      withoutBoldItalic(family("libreCaslon", "Libre Caslon", "LibreCaslonText", "Libre Caslon Text", serifFallback,
                               "Georgia")),
      family("spectral", "Spectral", "Spectral", "Spectral", georgiaFallback, "Georgia"),
      singleFace(family("benne", "Benne", "Benne", "Benne", georgiaFallback, "Georgia")),
      singleFace(family("youngSerif", "Young Serif", "YoungSerif", "Young Serif", georgiaFallback, "Georgia")),
      family("liberationSans", "Sans-serif (Helvetica-like)", "LiberationSans", "Liberation Sans", sansFallback,
             "Arial"),
      family("openSans", "Open Sans", "OpenSans", "Open Sans", sansFallback, "Arial"),
      family("ptSans", "PT Sans", "PTSans", "PT Sans", sansFallback, "Arial"),
      family("rosario", "Rosario", "Rosario", "Rosario", sansFallback, "Arial"),
      family("sourceSans", "Source Sans 3", "SourceSans3", "Source Sans 3", sansFallback, "Arial"),
      family("liberationMono", "Monospace (Courier-like)", "LiberationMono", "Liberation Mono",
             QStringLiteral("\"Courier New\", monospace"), "Courier New"),
      family("openDyslexic", "OpenDyslexic (accessible)", "OpenDyslexic", "OpenDyslexic",
             QStringLiteral("\"Comic Sans MS\", sans-serif"), "Comic Sans MS"),
  };
}

}  // namespace
}  // namespace font_library

const std::vector<BookFont>& FontLibrary::all() {
  // A function-local static is initialized on the first call, and only once even when several
  // threads arrive together.
  static const std::vector<BookFont> fonts = font_library::makeLibrary();
  return fonts;
}

const BookFont& FontLibrary::defaultFont() { return all().front(); }

const BookFont& FontLibrary::byKey(const std::optional<QString>& key) {
  if (key) {
    for (const BookFont& font : all()) {
      // The comparison is exact and minds letter case: "lora" finds Lora, while "Lora" matches no
      // key and gives the default.
      if (font.key == *key) return font;
    }
  }
  return defaultFont();
}

}  // namespace qv
