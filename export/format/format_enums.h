#pragma once

// The value types a prose format holds besides fonts: the choices of alignment, headings, numbering,
// scene breaks, running headers and page numbers, and the trim sizes. Each enumeration is written and
// read by its member name (enumName, enumFromName); its text form is "ChapterHeadingStyle.plain".
// Members keep their order: choosers list them by position.

#include "client/protocol/record.h"

#include <QSizeF>
#include <QString>

namespace qv {

enum class FormatTextAlign { justify, left };
enum class ChapterHeadingStyle { plain, uppercase, smallCaps };
enum class HeadingAlign { left, center, right };
enum class ChapterNumberFormat { numeric, word, roman, none };
enum class SceneBreakStyle { glyph, ornament, custom };
// authorTitle: the author on left-hand pages and the book title on right-hand pages.
enum class RunningHeaderContent { authorTitle, chapter, none };
enum class PageNumberPosition { footerCenter, footerOuter };
enum class TrimSize { s5x8, s55x85, s6x9, letter, a4 };

// The enumeration name, a point and the member name: "ChapterHeadingStyle.plain".
template <RecordEnum E>
QString enumText(E value) {
  return detail::viewText(EnumTraits<E>::name) + QLatin1Char('.') + detail::viewText(enumName(value));
}

// The member whose name equals `name` exactly (case counts); `fallback` for any other text.
template <RecordEnum E>
E enumFromNameOr(const QString& name, E fallback) {
  const QByteArray utf8 = name.toUtf8();
  const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
  const auto& members = EnumTraits<E>::members;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i] == text) return E(i);
  }
  return fallback;
}

// A trim size as stored in a saved format ("5x8", "5.5x8.5", "6x9", "letter", "a4"), its size in
// PostScript points and the label the export dialogs show ("5\" × 8\"", "US Letter").
QString trimSizeKey(TrimSize size);
double trimSizeWidthPt(TrimSize size);
double trimSizeHeightPt(TrimSize size);
QString trimSizeLabel(TrimSize size);
// The page of that size in points, exactly as listed (A4 is 595.28 by 841.89), with no margins.
QSizeF trimSizePageFormat(TrimSize size);
// The size whose key equals `key` exactly; letter for any other text.
TrimSize trimSizeFromKey(const QString& key);

}  // namespace qv

template <>
struct qv::EnumTraits<qv::FormatTextAlign> {
  static constexpr std::string_view name = "FormatTextAlign";
  static constexpr auto members = std::to_array<std::string_view>({"justify", "left"});
};
template <>
struct qv::EnumTraits<qv::ChapterHeadingStyle> {
  static constexpr std::string_view name = "ChapterHeadingStyle";
  static constexpr auto members = std::to_array<std::string_view>({"plain", "uppercase", "smallCaps"});
};
template <>
struct qv::EnumTraits<qv::HeadingAlign> {
  static constexpr std::string_view name = "HeadingAlign";
  static constexpr auto members = std::to_array<std::string_view>({"left", "center", "right"});
};
template <>
struct qv::EnumTraits<qv::ChapterNumberFormat> {
  static constexpr std::string_view name = "ChapterNumberFormat";
  static constexpr auto members = std::to_array<std::string_view>({"numeric", "word", "roman", "none"});
};
template <>
struct qv::EnumTraits<qv::SceneBreakStyle> {
  static constexpr std::string_view name = "SceneBreakStyle";
  static constexpr auto members = std::to_array<std::string_view>({"glyph", "ornament", "custom"});
};
template <>
struct qv::EnumTraits<qv::RunningHeaderContent> {
  static constexpr std::string_view name = "RunningHeaderContent";
  static constexpr auto members = std::to_array<std::string_view>({"authorTitle", "chapter", "none"});
};
template <>
struct qv::EnumTraits<qv::PageNumberPosition> {
  static constexpr std::string_view name = "PageNumberPosition";
  static constexpr auto members = std::to_array<std::string_view>({"footerCenter", "footerOuter"});
};
template <>
struct qv::EnumTraits<qv::TrimSize> {
  static constexpr std::string_view name = "TrimSize";
  static constexpr auto members = std::to_array<std::string_view>({"s5x8", "s55x85", "s6x9", "letter", "a4"});
};
