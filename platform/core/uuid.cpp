/*
 * Mints, reads and writes UUIDs as 16 raw bytes. Minting draws on one random buffer shared by the
 * whole process and guarded by a mutex. Reading goes through a single check that fills the bytes
 * as it goes, so they count only when its verdict is Valid; parse turns the other verdicts into
 * FormatError and tryParse turns them into false.
 */
#include "platform/core/uuid.h"

#include "platform/core/errors.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

#include <mutex>

namespace qv {
namespace {

// Secure random bytes in blocks, so minting thousands of ids does not cost a system call each.
class SecureBytes {
 public:
  // The lock covers the whole copy, so no two callers are handed the same place in the buffer. A
  // request may run across a refill.
  void fill(std::uint8_t* out, std::size_t n) {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < n; ++i) {
      if (m_pos == m_buffer.size()) refill();
      out[i] = m_buffer[m_pos++];
    }
  }

 private:
  void refill() {
    std::array<quint32, 256> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    // 256 words of 4 bytes fill the 1024-byte buffer exactly. The length comes from the buffer, so
    // the two sizes must change together.
    std::memcpy(m_buffer.data(), words.data(), m_buffer.size());
    m_pos = 0;
  }
  std::mutex m_mutex;
  std::array<std::uint8_t, 1024> m_buffer{};
  // Starting at the buffer's size makes the first fill draw random bytes instead of handing out
  // the zeroed buffer.
  std::size_t m_pos = 1024;
};

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// MicrosoftGuid is for text that is well formed except for a variant digit outside 8..b; it is
// refused like Invalid, but with its own message.
enum class Check { Valid, Invalid, MicrosoftGuid };

// Checks the 36-character RFC 4122 form and fills bytes; the text is compared lower-cased.
Check check(QStringView text, std::array<std::uint8_t, 16>& bytes) {
  if (text.size() != 36) return Check::Invalid;
  int b = 0;
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != u'-') return Check::Invalid;
      ++i;
      continue;
    }
    // The groups have 8, 4, 4, 4 and 12 digits, all even, so i + 1 stays inside the group and the
    // text.
    const int hi = hexValue(text[i].unicode());
    const int lo = hexValue(text[i + 1].unicode());
    if (hi < 0 || lo < 0) return Check::Invalid;
    bytes[b++] = std::uint8_t(hi * 16 + lo);
    i += 2;
  }
  const bool allZero = std::all_of(bytes.begin(), bytes.end(), [](auto v) { return v == 0; });
  const bool allOnes = std::all_of(bytes.begin(), bytes.end(), [](auto v) { return v == 0xff; });
  // Must come before the tests below: all ones would fail on version 15, and nil on variant 0.
  if (allZero || allOnes) return Check::Valid;
  const int version = bytes[6] >> 4;  // the digit after the second "-"
  if (version > 8) return Check::Invalid;
  const int variant = bytes[8] >> 4;  // the digit after the third "-"
  if (variant < 8 || variant > 0xb) return Check::MicrosoftGuid;
  return Check::Valid;
}

[[noreturn]] void fail(Check result, QStringView text) {
  const QString source = text.toString().toLower();
  if (result == Check::MicrosoftGuid) {
    throw FormatError(QStringLiteral(
                          "The provided UUID is not RFC4122 compliant. It seems you might be using a "
                          "Microsoft GUID. A lenient check would accept it."),
                      source);
  }
  throw FormatError(QStringLiteral("The provided UUID is invalid."), source);
}

}  // namespace

Uuid Uuid::mint() {
  static SecureBytes source;
  Uuid u;
  source.fill(u.m_bytes.data(), u.m_bytes.size());
  // Version 4 goes into the high half of byte 6 and the bits 10 to the top of byte 8: 0xff becomes
  // 0x4f and 0xbf. The other 122 bits stay random.
  u.m_bytes[6] = std::uint8_t((u.m_bytes[6] & 0x0f) | 0x40);
  u.m_bytes[8] = std::uint8_t((u.m_bytes[8] & 0x3f) | 0x80);
  return u;
}

Uuid Uuid::parse(QStringView text) {
  Uuid u;
  const Check result = check(text, u.m_bytes);
  if (result != Check::Valid) fail(result, text);
  return u;
}

Uuid Uuid::parse(std::string_view text) {
  // Fast path for the 36 ASCII characters a UUID text has; anything else goes through QString.
  if (text.size() == 36) {
    char16_t wide[36];
    for (int i = 0; i < 36; ++i) wide[i] = char16_t(static_cast<unsigned char>(text[i]));
    return parse(QStringView(wide, 36));
  }
  return parse(QStringView(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

// Works on a copy because check may fill some bytes before it refuses; `out` changes only on
// success.
bool Uuid::tryParse(QStringView text, Uuid& out) {
  Uuid u;
  if (check(text, u.m_bytes) != Check::Valid) return false;
  out = u;
  return true;
}

std::string Uuid::toStdString() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s(36, '-');
  std::size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    // Skipping a place before these bytes leaves the hyphens already in the string at 8, 13, 18
    // and 23.
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    s[at++] = digits[m_bytes[i] >> 4];
    s[at++] = digits[m_bytes[i] & 0xf];
  }
  return s;
}

QString Uuid::toString() const {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  QString s(36, QLatin1Char('-'));
  QChar* out = s.data();
  std::size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    out[at++] = QChar(digits[m_bytes[i] >> 4]);
    out[at++] = QChar(digits[m_bytes[i] & 0xf]);
  }
  return s;
}

bool Uuid::isNil() const {
  return std::all_of(m_bytes.begin(), m_bytes.end(), [](auto v) { return v == 0; });
}

}  // namespace qv

std::size_t std::hash<qv::Uuid>::operator()(const qv::Uuid& u) const noexcept {
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, u.bytes().data(), 8);
  std::memcpy(&b, u.bytes().data() + 8, 8);
  // Multiplying one half first keeps UUIDs with two equal halves from all hashing to 0, as a plain
  // XOR would.
  return std::size_t(a ^ (b * 0x9E3779B97F4A7C15ull));
}
