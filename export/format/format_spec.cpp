/*
 * Produces specs in two ways: by laying a set of changes over an existing spec, and by translating
 * a saved theme, whose choices are stored as text. Translation never fails, since a text or key
 * that is not recognised gives a default. Both functions list the fields one by one, so a field
 * added to FormatSpec must be added in both or it is silently left behind. The ornament key is
 * kept as stored and looked up when the break text is asked for.
 */
#include "export/format/format_spec.h"

#include "client/protocol/definitions/book_format.h"
#include "export/format/scene_break_ornaments.h"

#include <algorithm>

namespace qv {

FormatSpec FormatSpec::copyWith(const FormatSpecChanges& c) const {
  FormatSpec s = *this;
  // Tests whether a change is present, not its value: {.firstLineIndent = false} does replace
  // true. An empty optional leaves the field alone.
  const auto apply = [](auto& field, const auto& change) {
    if (change) field = *change;
  };
  apply(s.bodyFont, c.bodyFont);
  apply(s.headingFont, c.headingFont);
  apply(s.baseFontSizePt, c.baseFontSizePt);
  apply(s.lineHeight, c.lineHeight);
  apply(s.textAlign, c.textAlign);
  apply(s.firstLineIndent, c.firstLineIndent);
  apply(s.blockParagraphs, c.blockParagraphs);
  apply(s.chapterHeadingStyle, c.chapterHeadingStyle);
  apply(s.chapterHeadingAlign, c.chapterHeadingAlign);
  apply(s.chapterNumberFormat, c.chapterNumberFormat);
  apply(s.chapterStartsRecto, c.chapterStartsRecto);
  apply(s.dropCapEnabled, c.dropCapEnabled);
  apply(s.dropCapLines, c.dropCapLines);
  apply(s.dropCapFont, c.dropCapFont);
  apply(s.firstLineSmallCapsWords, c.firstLineSmallCapsWords);
  apply(s.sceneBreakStyle, c.sceneBreakStyle);
  apply(s.sceneBreakGlyph, c.sceneBreakGlyph);
  apply(s.sceneBreakOrnamentKey, c.sceneBreakOrnamentKey);
  apply(s.sceneBreakCustomImagePath, c.sceneBreakCustomImagePath);
  apply(s.trimSize, c.trimSize);
  apply(s.marginTopPt, c.marginTopPt);
  apply(s.marginBottomPt, c.marginBottomPt);
  apply(s.marginInsidePt, c.marginInsidePt);
  apply(s.marginOutsidePt, c.marginOutsidePt);
  apply(s.mirrorMargins, c.mirrorMargins);
  apply(s.runningHeaderEnabled, c.runningHeaderEnabled);
  apply(s.runningHeaderContent, c.runningHeaderContent);
  apply(s.pageNumbersEnabled, c.pageNumbersEnabled);
  apply(s.pageNumberPosition, c.pageNumberPosition);
  apply(s.frontMatterRomanNumerals, c.frontMatterRomanNumerals);
  apply(s.backgroundImagePath, c.backgroundImagePath);
  return s;
}

FormatSpec FormatSpec::fromBookFormat(const BookFormat& f) {
  // An untouched default spec that supplies the fallback for each choice read by name.
  const FormatSpec d;
  FormatSpec s;
  s.bodyFont = FontLibrary::byKey(f.bodyFontKey);
  s.headingFont = FontLibrary::byKey(f.headingFontKey);
  s.baseFontSizePt = f.baseFontSizePt;
  s.lineHeight = f.lineHeight;
  s.textAlign = enumFromNameOr(f.textAlign, d.textAlign);
  s.firstLineIndent = f.firstLineIndent;
  s.blockParagraphs = f.blockParagraphs;
  s.chapterHeadingStyle = enumFromNameOr(f.chapterHeadingStyle, d.chapterHeadingStyle);
  s.chapterHeadingAlign = enumFromNameOr(f.chapterHeadingAlign, d.chapterHeadingAlign);
  s.chapterNumberFormat = enumFromNameOr(f.chapterNumberFormat, d.chapterNumberFormat);
  s.chapterStartsRecto = f.chapterStartsRecto;
  s.dropCapEnabled = f.dropCapEnabled;
  // Stored values outside the range move to its nearer end: 1 becomes 2 and 7 becomes 4.
  s.dropCapLines = std::clamp<std::int64_t>(f.dropCapLines, 2, 4);
  // The check keeps "no font chosen" apart from a chosen one. byKey would turn a missing key into
  // the default font, and writers could no longer make their own choice.
  if (f.dropCapFontKey) s.dropCapFont = FontLibrary::byKey(f.dropCapFontKey);
  s.firstLineSmallCapsWords = f.firstLineSmallCapsWords;
  s.sceneBreakStyle = enumFromNameOr(f.sceneBreakStyle, d.sceneBreakStyle);
  // When skipped, s keeps the "* * *" it was built with.
  if (f.sceneBreakGlyph && !f.sceneBreakGlyph->isEmpty()) s.sceneBreakGlyph = *f.sceneBreakGlyph;
  s.sceneBreakOrnamentKey = f.sceneBreakOrnamentKey;
  s.sceneBreakCustomImagePath = f.sceneBreakCustomImagePath;
  s.trimSize = trimSizeFromKey(f.trimSize);
  s.marginTopPt = f.marginTopPt;
  s.marginBottomPt = f.marginBottomPt;
  s.marginInsidePt = f.marginInsidePt;
  s.marginOutsidePt = f.marginOutsidePt;
  s.mirrorMargins = f.mirrorMargins;
  s.runningHeaderEnabled = f.runningHeaderEnabled;
  s.runningHeaderContent = enumFromNameOr(f.runningHeaderContent, d.runningHeaderContent);
  s.pageNumbersEnabled = f.pageNumbersEnabled;
  s.pageNumberPosition = enumFromNameOr(f.pageNumberPosition, d.pageNumberPosition);
  s.frontMatterRomanNumerals = f.frontMatterRomanNumerals;
  s.backgroundImagePath = f.backgroundImagePath;
  return s;
}

QString FormatSpec::sceneBreakText() const {
  // byKey accepts a missing key as well, so the ornament style yields some glyph in any case:
  // "dots" gives "• • •", no key gives "* * *".
  if (sceneBreakStyle == SceneBreakStyle::ornament) return SceneBreakOrnaments::byKey(sceneBreakOrnamentKey).glyph;
  return sceneBreakGlyph;
}

}  // namespace qv
