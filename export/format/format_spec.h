#pragma once

// The typography of one prose export: fonts, sizes, paragraphs, chapter headings, drop
// caps, scene breaks, page size, margins, running headers and page numbers. Lengths are PostScript
// points. A spec built with no arguments (`FormatSpec{}`) is the built-in "Classic (serif)" theme; name
// the fields to change (`FormatSpec{.lineHeight = 2.0}`). Sizes and margins are carried unchecked.

#include "export/format/font_library.h"
#include "export/format/format_enums.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct BookFormat;
struct FormatSpecChanges;

struct FormatSpec {
  BookFont bodyFont = FontLibrary::defaultFont();
  BookFont headingFont = FontLibrary::defaultFont();  // title page, part and chapter headings
  double baseFontSizePt = 12;
  double lineHeight = 1.5;  // a multiple of the font size
  FormatTextAlign textAlign = FormatTextAlign::justify;
  bool firstLineIndent = true;
  bool blockParagraphs = false;  // separated by space, not indented
  ChapterHeadingStyle chapterHeadingStyle = ChapterHeadingStyle::plain;
  HeadingAlign chapterHeadingAlign = HeadingAlign::center;
  ChapterNumberFormat chapterNumberFormat = ChapterNumberFormat::numeric;
  bool chapterStartsRecto = false;
  bool dropCapEnabled = false;
  std::int64_t dropCapLines = 3;
  std::optional<BookFont> dropCapFont{};  // none: each writer's own choice
  std::int64_t firstLineSmallCapsWords = 0;       // opening words of a chapter in small capitals
  SceneBreakStyle sceneBreakStyle = SceneBreakStyle::glyph;
  QString sceneBreakGlyph = QStringLiteral("* * *");
  std::optional<QString> sceneBreakOrnamentKey{};
  std::optional<QString> sceneBreakCustomImagePath{};  // stored path of an uploaded break image
  TrimSize trimSize = TrimSize::letter;
  double marginTopPt = 72;
  double marginBottomPt = 72;
  double marginInsidePt = 72;  // the binding side
  double marginOutsidePt = 72;
  bool mirrorMargins = false;  // print layout: the inside and outside margins apply
  bool runningHeaderEnabled = false;
  RunningHeaderContent runningHeaderContent = RunningHeaderContent::authorTitle;
  bool pageNumbersEnabled = true;
  PageNumberPosition pageNumberPosition = PageNumberPosition::footerCenter;
  bool frontMatterRomanNumerals = false;  // i, ii, iii, then 1 again for the text
  std::optional<QString> backgroundImagePath{};

  bool operator==(const FormatSpec&) const = default;

  // A copy with the given fields replaced. A field left out keeps its value, so an optional field
  // cannot be cleared this way.
  FormatSpec copyWith(const FormatSpecChanges& changes) const;

  // The format of a formatting theme the author saved. Texts are matched exactly, case included; one
  // that names no member takes the default member ("Left" is justify, "A4" is letter). Drop-cap lines
  // are held to 2..4; a drop-cap font key that names no font gives the default font; a missing or
  // empty glyph gives "* * *". Numbers are copied without range checks.
  static FormatSpec fromBookFormat(const BookFormat& format);

  // The break drawn as text: the ornament's glyph for the ornament style (the asterisks when the key
  // names none), else sceneBreakGlyph. Writers use it also for the custom style without image bytes.
  QString sceneBreakText() const;
};

// One optional member per field of FormatSpec, in the same order: `spec.copyWith({.lineHeight = 2.0})`.
struct FormatSpecChanges {
  std::optional<BookFont> bodyFont{};
  std::optional<BookFont> headingFont{};
  std::optional<double> baseFontSizePt{};
  std::optional<double> lineHeight{};
  std::optional<FormatTextAlign> textAlign{};
  std::optional<bool> firstLineIndent{};
  std::optional<bool> blockParagraphs{};
  std::optional<ChapterHeadingStyle> chapterHeadingStyle{};
  std::optional<HeadingAlign> chapterHeadingAlign{};
  std::optional<ChapterNumberFormat> chapterNumberFormat{};
  std::optional<bool> chapterStartsRecto{};
  std::optional<bool> dropCapEnabled{};
  std::optional<std::int64_t> dropCapLines{};
  std::optional<BookFont> dropCapFont{};
  std::optional<std::int64_t> firstLineSmallCapsWords{};
  std::optional<SceneBreakStyle> sceneBreakStyle{};
  std::optional<QString> sceneBreakGlyph{};
  std::optional<QString> sceneBreakOrnamentKey{};
  std::optional<QString> sceneBreakCustomImagePath{};
  std::optional<TrimSize> trimSize{};
  std::optional<double> marginTopPt{};
  std::optional<double> marginBottomPt{};
  std::optional<double> marginInsidePt{};
  std::optional<double> marginOutsidePt{};
  std::optional<bool> mirrorMargins{};
  std::optional<bool> runningHeaderEnabled{};
  std::optional<RunningHeaderContent> runningHeaderContent{};
  std::optional<bool> pageNumbersEnabled{};
  std::optional<PageNumberPosition> pageNumberPosition{};
  std::optional<bool> frontMatterRomanNumerals{};
  std::optional<QString> backgroundImagePath{};
};

}  // namespace qv
