#include "export/import/rtf_to_quill.h"

#include "export/import/import_ops.h"
#include "platform/core/errors.h"

#include <QSet>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

namespace rtf_to_quill_detail {
namespace {

// Character state of a group. `skip` discards the group's text (a destination); `fallbackCount` is
// how many fallback characters follow each "\u" word ("\ucN", 1 unless the document says otherwise).
struct _Fmt {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool skip = false;
  std::int64_t fallbackCount = 1;

  bool sameInline(const _Fmt& other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline && strike == other.strike;
  }
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Windows-1252 for hex escapes: 0x80 to 0x9F as the code page defines them, the five codes it leaves
// undefined as themselves, everything else as Latin-1.
char16_t _win1252(int code) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (code >= 0x80 && code <= 0x9F) return kHigh[code - 0x80];
  return char16_t(code);
}

const QSet<QByteArray>& destinations() {
  static const QSet<QByteArray> names{
      "fonttbl",   "colortbl",         "stylesheet",         "info",      "pict",    "object",
      "listtable", "listoverridetable", "rsidtbl",           "generator", "expandedcolortbl",
      "colorschememapping", "themedata", "fldinst",           "mmathPr",   "pgdsctbl", "revtbl"};
  return names;
}

class _RtfParser {
 public:
  explicit _RtfParser(const QByteArray& bytes) : m_bytes(bytes), m_size(bytes.size()) {}

  QString parse() {
    const qsizetype open = m_bytes.indexOf('{');
    if (open < 0) return writeImportOps({{QStringLiteral("\n")}});
    m_pos = open + 1;
    parseContent();
    resolveHighSurrogate();
    flush();
    while (!m_ops.empty() && m_ops.back().insert == u"\n") m_ops.pop_back();
    m_ops.push_back({QStringLiteral("\n")});
    return writeImportOps(m_ops);
  }

 private:
  char at(qsizetype i) const { return m_bytes.at(i); }

  // Groups are kept on an explicit stack, so deep nesting costs no native stack.
  void parseContent() {
    while (m_pos < m_size) {
      const char c = at(m_pos);
      if (c == '\n' || c == '\r') {
        ++m_pos;
      } else if (c == '\\') {
        parseControlWord();
      } else if (c == '{') {
        ++m_pos;
        if (m_stack.size() >= size_t(RtfToQuill::kMaxGroupDepth)) {
          throw FormatError(QStringLiteral("The text nests its groups more than %1 levels deep.")
                                .arg(RtfToQuill::kMaxGroupDepth));
        }
        m_stack.push_back(m_current);
        parseGroupHead();
      } else if (c == '}') {
        if (m_stack.empty()) return;  // the outermost group ends the document
        ++m_pos;
        m_current = m_stack.back();
        m_stack.pop_back();
      } else {
        parseText();
      }
    }
  }

  void parseText() {
    const qsizetype start = m_pos;
    while (m_pos < m_size) {
      const char c = at(m_pos);
      if (c == '\n' || c == '\r' || c == '\\' || c == '{' || c == '}') break;
      ++m_pos;
    }
    if (!m_current.skip) appendText(QString::fromLatin1(m_bytes.constData() + start, m_pos - start));
  }

  QByteArray consumeName() {
    const qsizetype start = m_pos;
    while (m_pos < m_size && isLetter(at(m_pos))) ++m_pos;
    return m_bytes.mid(start, m_pos - start);
  }

  // An optional minus sign and digits; none without digits (the minus sign is then left unread).
  std::optional<std::int64_t> consumeNumber() {
    qsizetype p = m_pos;
    const bool negative = p < m_size && at(p) == '-';
    if (negative) ++p;
    if (p >= m_size || !isDigit(at(p))) return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    std::uint64_t value = 0;
    while (p < m_size && isDigit(at(p))) {
      const std::uint64_t digit = std::uint64_t(at(p) - '0');
      if (value > (limit - digit) / 10) throw FormatError(QStringLiteral("The text holds a number too large to read."));
      value = value * 10 + digit;
      ++p;
    }
    m_pos = p;
    if (!negative) return std::int64_t(value);
    return value == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(value);
  }

  void consumeSpace() {
    if (m_pos < m_size && at(m_pos) == ' ') ++m_pos;
  }

  void skipBlanks() {
    while (m_pos < m_size && (at(m_pos) == ' ' || at(m_pos) == '\t')) ++m_pos;
  }

  void parseControlWord() {
    ++m_pos;
    if (m_pos >= m_size) return;
    const char c = at(m_pos);
    if (c == '\n' || c == '\r') {
      ++m_pos;
      if (c == '\r' && m_pos < m_size && at(m_pos) == '\n') ++m_pos;
      if (!m_current.skip) lineFeed();
    } else if (c == '\'') {
      ++m_pos;
      if (m_size - m_pos < 2) return;
      const int high = hexValue(at(m_pos));
      const int low = hexValue(at(m_pos + 1));
      m_pos += 2;
      if (high >= 0 && low >= 0) appendText(QString(QChar(_win1252(high * 16 + low))));
    } else if (isLetter(c)) {
      const QByteArray name = consumeName();
      const std::optional<std::int64_t> number = consumeNumber();
      consumeSpace();
      applyControl(name, number);
    } else {
      ++m_pos;
      switch (c) {
        case '~': appendText(QString(QChar(0x00A0))); break;
        case '_': appendText(QString(QChar(0x2011))); break;
        case '\\': case '{': case '}': appendText(QString(QLatin1Char(c))); break;
        default: break;
      }
    }
  }

  void parseGroupHead() {
    skipBlanks();
    if (m_pos >= m_size || at(m_pos) != '\\') return;
    ++m_pos;
    if (m_pos < m_size && at(m_pos) == '*') {
      ++m_pos;
      m_current.skip = true;
      skipBlanks();
      if (m_pos < m_size && at(m_pos) == '\\') {
        ++m_pos;
        consumeName();
      }
      return;
    }
    if (m_pos >= m_size || !isLetter(at(m_pos))) {
      --m_pos;  // a control symbol: the content step reads it
      return;
    }
    const QByteArray name = consumeName();
    const std::optional<std::int64_t> number = consumeNumber();
    consumeSpace();
    if (destinations().contains(name)) {
      m_current.skip = true;
    } else {
      applyControl(name, number);
    }
  }

  void setStyle(bool _Fmt::*flag, const std::optional<std::int64_t>& number) {
    flush();
    m_current.*flag = !(number && *number == 0);
  }

  void applyControl(const QByteArray& name, const std::optional<std::int64_t>& number) {
    // Binary data follows "\binN" in any group, discarded or not: its bytes are no RTF.
    if (name == "bin") {
      if (number && *number > 0) m_pos += std::min<std::int64_t>(*number, m_size - m_pos);
      return;
    }
    if (m_current.skip) return;
    if (name == "b") {
      setStyle(&_Fmt::bold, number);
    } else if (name == "i") {
      setStyle(&_Fmt::italic, number);
    } else if (name == "ul") {
      setStyle(&_Fmt::underline, number);
    } else if (name == "ulnone") {
      flush();
      m_current.underline = false;
    } else if (name == "strike" || name == "striked") {
      setStyle(&_Fmt::strike, number);
    } else if (name == "pard") {
      flush();
      m_current.bold = m_current.italic = m_current.underline = m_current.strike = false;
    } else if (name == "par" || name == "line") {
      lineFeed();
    } else if (name == "tab") {
      appendText(QStringLiteral("\t"));
    } else if (name == "uc") {
      m_current.fallbackCount = number ? std::max<std::int64_t>(*number, 0) : 1;
    } else if (name == "u" && number) {
      const std::int64_t code = *number < 0 ? *number + 65536 : *number;
      if (code < 0 || code > 0x10FFFF)
        throw FormatError(QStringLiteral("The text holds a character code that is no character: %1").arg(*number));
      appendCodePoint(char32_t(code));
      for (std::int64_t k = 0; k < m_current.fallbackCount && m_pos < m_size; ++k) skipOneFallback();
    }
  }

  void skipOneFallback() {
    skipBlanks();
    if (m_pos >= m_size) return;
    if (at(m_pos) != '\\') {
      ++m_pos;
      return;
    }
    ++m_pos;
    if (m_pos < m_size && at(m_pos) == '\'') {
      m_pos = std::min(m_pos + 3, m_size);
      return;
    }
    consumeName();
    consumeNumber();
    consumeSpace();
  }

  // A surrogate pair may come as two "\u" words: the first half waits for the second; a half alone
  // becomes U+FFFD.
  void appendCodePoint(char32_t code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
      resolveHighSurrogate();
      m_highSurrogate = char16_t(code);
      return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
      if (m_highSurrogate) {
        const QChar pair[2] = {QChar(*m_highSurrogate), QChar(char16_t(code))};
        m_highSurrogate.reset();
        appendRaw(QString(pair, 2));
      } else {
        appendRaw(QString(QChar(0xFFFD)));
      }
      return;
    }
    appendText(QString::fromUcs4(&code, 1));
  }

  void resolveHighSurrogate() {
    if (!m_highSurrogate) return;
    m_highSurrogate.reset();
    appendRaw(QString(QChar(0xFFFD)));
  }

  void appendText(const QString& text) {
    if (m_current.skip) return;
    resolveHighSurrogate();
    appendRaw(text);
  }

  void appendRaw(const QString& text) {
    if (m_pending && !m_pending->sameInline(m_current)) flush();
    m_buffer += text;
    if (!m_pending) m_pending = m_current;
  }

  void flush() {
    if (m_buffer.isEmpty()) return;
    m_ops.push_back({m_buffer, m_pending->bold, m_pending->italic, m_pending->underline, m_pending->strike});
    m_buffer.clear();
    m_pending.reset();
  }

  void lineFeed() {
    resolveHighSurrogate();
    flush();
    m_ops.push_back({QStringLiteral("\n")});
  }

  const QByteArray& m_bytes;
  const qsizetype m_size;
  qsizetype m_pos = 0;
  std::vector<_Fmt> m_stack;
  _Fmt m_current;
  std::vector<ImportOp> m_ops;
  QString m_buffer;
  std::optional<_Fmt> m_pending;
  std::optional<char16_t> m_highSurrogate;
};

}  // namespace
}  // namespace rtf_to_quill_detail

QString RtfToQuill::convert(const QByteArray& bytes) { return rtf_to_quill_detail::_RtfParser(bytes).parse(); }

}  // namespace qv
