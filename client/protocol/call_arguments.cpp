#include "client/protocol/call_arguments.h"

#include "platform/json/json.h"

#include <array>
#include <cstring>

namespace qv {
namespace {

QByteArray quoted(const char* text) { return dumpJson(Json(std::string(text))); }

// "0,".."255," with their lengths. Every entry is written as four bytes and the write position moves
// by the entry's length, so a byte list is written without a branch per byte.
struct ByteDigits {
  std::array<std::array<char, 4>, 256> text{};
  std::array<std::uint8_t, 256> length{};
  constexpr ByteDigits() {
    for (int i = 0; i < 256; ++i) {
      if (i >= 100) {
        text[i] = {char('0' + i / 100), char('0' + i / 10 % 10), char('0' + i % 10), ','};
        length[i] = 4;
      } else if (i >= 10) {
        text[i] = {char('0' + i / 10), char('0' + i % 10), ',', 0};
        length[i] = 3;
      } else {
        text[i] = {char('0' + i), ',', 0, 0};
        length[i] = 2;
      }
    }
  }
};
constexpr ByteDigits kDigits;

// The most a byte list of `count` bytes takes, with the room its last four-byte write needs.
qsizetype byteListBound(qsizetype count) { return 2 + 4 * count; }

// Writes the array of numbers at `p`, which has byteListBound(bytes.size()) bytes of room; returns
// the end of what was written.
char* writeByteList(char* p, QByteArrayView bytes) {
  *p++ = '[';
  if (bytes.isEmpty()) {
    *p++ = ']';
    return p;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* end = data + bytes.size();
  // Four bytes a step, each one's place worked out before any is written: the writes then no longer
  // wait on each other, which more than halves the time of a large upload's body.
  for (; end - data >= 4; data += 4) {
    char* at1 = p + kDigits.length[data[0]];
    char* at2 = at1 + kDigits.length[data[1]];
    char* at3 = at2 + kDigits.length[data[2]];
    std::memcpy(p, kDigits.text[data[0]].data(), 4);
    std::memcpy(at1, kDigits.text[data[1]].data(), 4);
    std::memcpy(at2, kDigits.text[data[2]].data(), 4);
    std::memcpy(at3, kDigits.text[data[3]].data(), 4);
    p = at3 + kDigits.length[data[3]];
  }
  for (; data != end; ++data) {
    std::memcpy(p, kDigits.text[*data].data(), 4);
    p += kDigits.length[*data];
  }
  p[-1] = ']';  // in place of the last comma
  return p;
}

char* put(char* p, const QByteArray& text) {
  std::memcpy(p, text.constData(), std::size_t(text.size()));
  return p + text.size();
}

}  // namespace

CallArguments& CallArguments::addEncoded(const char* name, QByteArray encoded) {
  m_items.push_back(Item{quoted(name), std::move(encoded), false});
  return *this;
}

CallArguments& CallArguments::addJson(const char* name, const Json& value) {
  return addEncoded(name, dumpJson(value));
}

CallArguments& CallArguments::addNull(const char* name) { return addEncoded(name, QByteArrayLiteral("null")); }

CallArguments& CallArguments::addByteList(const char* name, const QByteArray& bytes) {
  m_items.push_back(Item{quoted(name), bytes, true});
  return *this;
}

CallArguments& CallArguments::addByteList(const char* name, QByteArrayView bytes) {
  return addByteList(name, bytes.toByteArray());
}

CallArguments& CallArguments::addByteList(const char* name, const std::optional<QByteArray>& bytes) {
  return bytes ? addByteList(name, *bytes) : addNull(name);
}

QByteArray CallArguments::encode(std::optional<QStringView> method) const {
  QByteArray methodText;
  if (method) methodText = dumpJson(Json(method->toString().toStdString()));
  qsizetype size = 2;
  for (const Item& item : m_items) {
    size += item.key.size() + 2 + (item.byteList ? byteListBound(item.value.size()) : item.value.size());
  }
  if (method) size += 10 + methodText.size();

  QByteArray out(size, Qt::Uninitialized);
  char* p = out.data();
  *p++ = '{';
  bool first = true;
  for (const Item& item : m_items) {
    if (!first) *p++ = ',';
    first = false;
    p = put(p, item.key);
    *p++ = ':';
    p = item.byteList ? writeByteList(p, QByteArrayView(item.value)) : put(p, item.value);
  }
  if (method) {
    if (!first) *p++ = ',';
    p = put(p, QByteArrayLiteral("\"method\":"));
    p = put(p, methodText);
  }
  *p++ = '}';
  out.truncate(p - out.data());
  return out;
}

}  // namespace qv
