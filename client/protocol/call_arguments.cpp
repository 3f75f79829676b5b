#include "client/protocol/call_arguments.h"

#include "platform/json/json.h"

#include <array>

namespace qv {
namespace {

QByteArray quoted(const char* text) { return dumpJson(Json(std::string(text))); }

// "0".."255" with their lengths, so a byte list is written with table copies only.
struct ByteDigits {
  std::array<std::array<char, 3>, 256> text{};
  std::array<std::uint8_t, 256> length{};
  constexpr ByteDigits() {
    for (int i = 0; i < 256; ++i) {
      if (i >= 100) {
        text[i] = {char('0' + i / 100), char('0' + i / 10 % 10), char('0' + i % 10)};
        length[i] = 3;
      } else if (i >= 10) {
        text[i] = {char('0' + i / 10), char('0' + i % 10), 0};
        length[i] = 2;
      } else {
        text[i] = {char('0' + i), 0, 0};
        length[i] = 1;
      }
    }
  }
};
constexpr ByteDigits kDigits;

QByteArray encodeByteList(QByteArrayView bytes) {
  QByteArray out;
  out.resize(2 + bytes.size() * 4);
  char* p = out.data();
  *p++ = '[';
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i) *p++ = ',';
    const std::uint8_t b = data[i];
    const auto& digits = kDigits.text[b];
    const int n = kDigits.length[b];
    for (int k = 0; k < n; ++k) *p++ = digits[k];
  }
  *p++ = ']';
  out.truncate(p - out.data());
  return out;
}

}  // namespace

CallArguments& CallArguments::addEncoded(const char* name, QByteArray encoded) {
  m_items.emplace_back(quoted(name), std::move(encoded));
  return *this;
}

CallArguments& CallArguments::addJson(const char* name, const Json& value) {
  return addEncoded(name, dumpJson(value));
}

CallArguments& CallArguments::addNull(const char* name) { return addEncoded(name, QByteArrayLiteral("null")); }

CallArguments& CallArguments::addByteList(const char* name, QByteArrayView bytes) {
  return addEncoded(name, encodeByteList(bytes));
}

CallArguments& CallArguments::addByteList(const char* name, const std::optional<QByteArray>& bytes) {
  return bytes ? addByteList(name, QByteArrayView(*bytes)) : addNull(name);
}

QByteArray CallArguments::encode(std::optional<QStringView> method) const {
  qsizetype size = 2;
  for (const auto& [key, value] : m_items) size += key.size() + value.size() + 2;
  QByteArray methodText;
  if (method) {
    methodText = dumpJson(Json(method->toString().toStdString()));
    size += 10 + methodText.size();
  }
  QByteArray out;
  out.reserve(size);
  out.append('{');
  bool first = true;
  for (const auto& [key, value] : m_items) {
    if (!first) out.append(',');
    first = false;
    out.append(key).append(':').append(value);
  }
  if (method) {
    if (!first) out.append(',');
    out.append("\"method\":").append(methodText);
  }
  out.append('}');
  return out;
}

}  // namespace qv
