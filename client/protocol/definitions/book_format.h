/*
 * Carries the typography and page layout choices of one saved theme as plain data. Nearly every
 * setting has a starting value, so a new theme needs little more than authorId and name filled in.
 * Choices such as alignment and trim size are held as strings, so the record itself accepts any
 * text for them.
 */
#pragma once

// BookFormat: an author's saved formatting theme.

#include "client/protocol/record.h"

namespace qv {

// Declared only by name because AuthorProfile holds a list of BookFormat in turn, so neither type
// can require the other to be complete first.
struct AuthorProfile;

struct BookFormat {
  Uuid id = Uuid::mint();
  Nested<AuthorProfile> author{};
  Uuid authorId;
  QString name;
  bool isPublic = false;
  std::optional<QString> genrePreset{};
  QString bodyFontKey = QStringLiteral("liberationSerif");
  QString headingFontKey = QStringLiteral("liberationSerif");
  // Lengths ending in Pt are typographic points.
  double baseFontSizePt = 12.0;
  double lineHeight = 1.5;
  QString textAlign = QStringLiteral("justify");
  bool firstLineIndent = true;
  bool blockParagraphs = false;
  QString chapterHeadingStyle = QStringLiteral("plain");
  QString chapterHeadingAlign = QStringLiteral("center");
  QString chapterNumberFormat = QStringLiteral("numeric");
  bool chapterStartsRecto = false;
  bool dropCapEnabled = false;
  // Keeps its value while dropCapEnabled is false, so switching that flag on needs no second
  // change.
  std::int64_t dropCapLines = 3;
  std::optional<QString> dropCapFontKey{};
  std::int64_t firstLineSmallCapsWords = 0;
  // A new theme pairs the "glyph" style with an empty sceneBreakGlyph, so code that reads both
  // must expect no glyph to be set.
  QString sceneBreakStyle = QStringLiteral("glyph");
  std::optional<QString> sceneBreakGlyph{};
  std::optional<QString> sceneBreakOrnamentKey{};
  std::optional<QString> sceneBreakCustomImagePath{};
  QString trimSize = QStringLiteral("letter");
  // There are 72 points to an inch, so all four margins start at one inch.
  double marginTopPt = 72.0;
  double marginBottomPt = 72.0;
  double marginInsidePt = 72.0;
  double marginOutsidePt = 72.0;
  bool mirrorMargins = false;
  bool runningHeaderEnabled = false;
  QString runningHeaderContent = QStringLiteral("authorTitle");
  bool pageNumbersEnabled = true;
  QString pageNumberPosition = QStringLiteral("footerCenter");
  bool frontMatterRomanNumerals = false;
  std::optional<QString> backgroundImagePath{};
  std::int64_t usageCount = 0;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

// The marker follows the declaration: QV_DEF for members with a concrete starting value, QV_OPT
// for optional or Nested ones, and QV_REQ for authorId and name. Change the marker together with
// the member.
QV_RECORD(qv::BookFormat, "BookFormat", QV_DEF(id), QV_OPT(author), QV_REQ(authorId), QV_REQ(name), QV_DEF(isPublic),
          QV_OPT(genrePreset), QV_DEF(bodyFontKey), QV_DEF(headingFontKey), QV_DEF(baseFontSizePt), QV_DEF(lineHeight),
          QV_DEF(textAlign), QV_DEF(firstLineIndent), QV_DEF(blockParagraphs), QV_DEF(chapterHeadingStyle),
          QV_DEF(chapterHeadingAlign), QV_DEF(chapterNumberFormat), QV_DEF(chapterStartsRecto), QV_DEF(dropCapEnabled),
          QV_DEF(dropCapLines), QV_OPT(dropCapFontKey), QV_DEF(firstLineSmallCapsWords), QV_DEF(sceneBreakStyle),
          QV_OPT(sceneBreakGlyph), QV_OPT(sceneBreakOrnamentKey), QV_OPT(sceneBreakCustomImagePath), QV_DEF(trimSize),
          QV_DEF(marginTopPt), QV_DEF(marginBottomPt), QV_DEF(marginInsidePt), QV_DEF(marginOutsidePt),
          QV_DEF(mirrorMargins), QV_DEF(runningHeaderEnabled), QV_DEF(runningHeaderContent), QV_DEF(pageNumbersEnabled),
          QV_DEF(pageNumberPosition), QV_DEF(frontMatterRomanNumerals), QV_OPT(backgroundImagePath), QV_DEF(usageCount),
          QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
