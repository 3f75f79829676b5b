/*
 * Writes a Json value as one canonical text, so that equal content gives equal bytes. A recursive
 * walk appends to a single QString, sorting each object's members on the way, and the result is
 * encoded as UTF-8 once at the end. For example, {"b": 1, "a": [true]} comes out as
 * {"a":[true],"b":1}.
 */
#include "platform/json/canonical_json.h"

#include "platform/json/json.h"
#include "platform/json/json_string.h"
#include "platform/text/number_text.h"

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

namespace canonical_json {
namespace {

void append(QString& out, const Json& value, CanonicalNumbers numbers) {
  switch (value.type()) {
    case Json::value_t::object: {
      // Holds pointers to the members, so sorting moves no values; they stay valid because `value`
      // is not changed during the walk.
      std::vector<std::pair<QString, const Json*>> members;
      members.reserve(value.size());
      for (const auto& [key, member] : value.items()) members.emplace_back(jsonToQString(key), &member);
      // QString compares UTF-16 code units, which puts characters beyond U+FFFF before U+E000..U+FFFF,
      // unlike the UTF-8 bytes of the keys.
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      out += u'{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += u',';
        // Lone surrogates are to be escaped because the final toUtf8 cannot encode them, and
        // different strings could then come out alike.
        appendJsonString(out, members[i].first, LoneSurrogate::escape);
        out += u':';
        append(out, *members[i].second, numbers);
      }
      out += u'}';
      return;
    }
    case Json::value_t::array: {
      out += u'[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += u',';
        first = false;
        append(out, element, numbers);
      }
      out += u']';
      return;
    }
    case Json::value_t::string:
      appendJsonString(out, jsonToQString(value.get_ref<const std::string&>()), LoneSurrogate::escape);
      return;
    case Json::value_t::number_integer: out += QString::number(value.get<std::int64_t>()); return;
    // Kept apart from the signed case: read as int64, a value from 2^63 up would turn negative.
    case Json::value_t::number_unsigned: out += QString::number(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float:
      out += numbers == CanonicalNumbers::formatDouble ? formatDouble(value.get<double>())
                                                       : QString::fromStdString(value.dump());
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? QLatin1StringView("true") : QLatin1StringView("false");
      return;
    default:  // null, and the binary and discarded kinds that parsing never gives
      out += QLatin1StringView("null");
      return;
  }
}

}  // namespace
}  // namespace canonical_json

QByteArray canonicalJson(const Json& value, CanonicalNumbers numbers) {
  QString out;
  canonical_json::append(out, value, numbers);
  return out.toUtf8();
}

}  // namespace qv
