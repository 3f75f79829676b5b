#pragma once

// Full JSON header with the Qt adapters. Include it only in .cpp files (and heavy template headers).
#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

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
// Compact text with UTF-8 kept as is; throws on invalid UTF-8 rather than writing garbage.
QByteArray dumpJson(const Json& value);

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
