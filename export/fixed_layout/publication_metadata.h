#pragma once

// The rules of a fixed-layout book's publication settings: optional texts, the ISBN with its check
// digit, the publication day written as YYYY-MM-DD and the language tag.

#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QString>

#include <optional>

namespace qv {

// The publication identity of a comic or picture book, as the publication settings edit it; each
// field fills the document field of the same name.
struct FixedLayoutPublicationMetadata {
  std::optional<QString> creator{};    // trimmed, none when empty
  QString language = QStringLiteral("en");  // a language tag, trimmed
  std::optional<QString> publisher{};  // trimmed, none when empty
  std::optional<QString> isbn{};       // ten or thirteen characters, no separators, upper case
  std::optional<Timestamp> publicationDate{};  // midnight UTC of the day
  std::optional<Uuid> coverAssetId{};  // the illustration shown as the digital cover

  bool operator==(const FixedLayoutPublicationMetadata&) const = default;
};

// Trimmed; none for none and for a text with nothing left.
std::optional<QString> normalizeFixedLayoutOptionalText(const std::optional<QString>& text);

// None for no ISBN (none or blank). Otherwise white space and hyphens are dropped and letters put in
// upper case, and the rest must be an ISBN-10 (nine ASCII digits and a digit or "X", weights 10 down
// to 1, the sum divisible by 11) or an ISBN-13 (thirteen ASCII digits, weights 1 and 3, the sum
// divisible by 10); anything else throws FormatError "Enter a valid ISBN-10 or ISBN-13.".
std::optional<QString> normalizeFixedLayoutIsbn(const std::optional<QString>& text);

// Midnight UTC of the day written as YYYY-MM-DD in ASCII digits; none for a blank text. Another form
// throws FormatError "Use YYYY-MM-DD."; a day the calendar does not have (month 13, 31 April,
// 29 February of a common year, the year 0) throws "Enter a real calendar date.".
std::optional<Timestamp> parseFixedLayoutPublicationDate(const QString& text);

// A language tag: 2 to 8 ASCII letters, then any number of parts of 1 to 8 ASCII letters or digits,
// each after a hyphen ("en", "en-US", "zh-Hant-TW"); checked on the trimmed text, letter case free.
bool isValidFixedLayoutLanguage(const QString& text);

// The UTC calendar day of a time as YYYY-MM-DD, the year padded to four digits.
QString _dateText(Timestamp time);

}  // namespace qv
