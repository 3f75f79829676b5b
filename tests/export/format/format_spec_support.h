#pragma once

// What the format tests share: a library font by key, and the names of the fields in which two format
// specs differ, in field order, for a readable failure when specs are compared field by field.

#include "export/format/format_spec.h"

#include <string>
#include <vector>

namespace qv::test {

using Fields = std::vector<std::string>;

inline const BookFont& font(const char* key) { return FontLibrary::byKey(QString::fromUtf8(key)); }

inline std::vector<std::string> differingFields(const FormatSpec& a, const FormatSpec& b) {
  std::vector<std::string> out;
  const auto check = [&out](const char* name, const auto& x, const auto& y) {
    if (!(x == y)) out.emplace_back(name);
  };
#define QV_FIELD(f) check(#f, a.f, b.f)
  QV_FIELD(bodyFont);
  QV_FIELD(headingFont);
  QV_FIELD(baseFontSizePt);
  QV_FIELD(lineHeight);
  QV_FIELD(textAlign);
  QV_FIELD(firstLineIndent);
  QV_FIELD(blockParagraphs);
  QV_FIELD(chapterHeadingStyle);
  QV_FIELD(chapterHeadingAlign);
  QV_FIELD(chapterNumberFormat);
  QV_FIELD(chapterStartsRecto);
  QV_FIELD(dropCapEnabled);
  QV_FIELD(dropCapLines);
  QV_FIELD(dropCapFont);
  QV_FIELD(firstLineSmallCapsWords);
  QV_FIELD(sceneBreakStyle);
  QV_FIELD(sceneBreakGlyph);
  QV_FIELD(sceneBreakOrnamentKey);
  QV_FIELD(sceneBreakCustomImagePath);
  QV_FIELD(trimSize);
  QV_FIELD(marginTopPt);
  QV_FIELD(marginBottomPt);
  QV_FIELD(marginInsidePt);
  QV_FIELD(marginOutsidePt);
  QV_FIELD(mirrorMargins);
  QV_FIELD(runningHeaderEnabled);
  QV_FIELD(runningHeaderContent);
  QV_FIELD(pageNumbersEnabled);
  QV_FIELD(pageNumberPosition);
  QV_FIELD(frontMatterRomanNumerals);
  QV_FIELD(backgroundImagePath);
#undef QV_FIELD
  // A field added to FormatSpec and not above would make equal-looking specs compare unequal.
  if (out.empty() && !(a == b)) out.emplace_back("(a field this list misses)");
  return out;
}

}  // namespace qv::test
