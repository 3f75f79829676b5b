#pragma once

// Full JSON header with the Qt adapters. Include it only in .cpp files (and heavy template headers).
#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qv {

inline QString jsonToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string qStringToStd(const QString& s) { return s.toStdString(); }

// The deepest nesting of arrays and objects that outside text may have. The studio's own records nest
// a few dozen levels at most.
inline constexpr int kMaxJsonDepth = 512;

// The deepest nesting of arrays and objects in JSON text, counting brackets outside strings. Stops
// counting once it passes `stopAt`.
int jsonNestingDepth(QByteArrayView text, int stopAt = kMaxJsonDepth);

// The text of the element at `index` of a JSON array, without the spaces around it; none when the text
// is not an array or has fewer elements. Meant for text already known to be valid JSON (parsed or
// written by the studio): it finds the elements' bounds and checks nothing else.
std::optional<QByteArrayView> jsonArrayElement(QByteArrayView text, qsizetype index);

// Parses text into Json; throws FormatError on malformed input, on nesting deeper than kMaxJsonDepth
// and on numbers out of range. Every text from outside the process (server replies, stream messages,
// cache and queue files, the clipboard) is read through here.
Json parseJson(QByteArrayView text);
// How a number that no double holds (1e400) reads.
enum class JsonOutOfRange {
  fail,      // a FormatError, as parseJson above
  infinity,  // ±infinity (an underflow reads as 0 or the nearest subnormal), for stored text some other
             // writer produced whose reader repairs such values
};
// parseJson with the choice for out-of-range numbers. With `infinity` the text is read by the strict
// reader of stored text: the JSON grammar to the letter (a leading byte-order mark allowed), the same
// depth limit, bytes inside strings as they stand (the text is UTF-8), and errors that name `what`
// ("The board's text is not valid JSON (expected a value)").
Json parseJson(QByteArrayView text, JsonOutOfRange outOfRange, const QString& what = {});

// Compact text with UTF-8 kept as is; throws on invalid UTF-8 rather than writing garbage.
QByteArray dumpJson(const Json& value);

// How reals are written; integers are always plain decimal digits.
enum class JsonReals {
  shortest,      // as dumpJson: the shortest text that reads back the same (1e+20, 12.0)
  formatDouble,  // as formatDouble writes them (exponent form only from 1e21 up), a non-finite real as null
};
// Appends the compact text of `value` to `out`, keys in their order.
void appendJson(std::string& out, const Json& value, JsonReals reals);

}  // namespace qv

namespace nlohmann {
template <>
struct adl_serializer<QString> {
  static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
  static void from_json(const ordered_json& j, QString& s) {
    s = qv::jsonToQString(j.get_ref<const std::string&>());
  }
};
}  // namespace nlohmann
