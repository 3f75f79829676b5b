/*
 * Reads JSON text into Json values and writes them back. The plain parseJson scans the raw bytes
 * for nesting depth, then hands them to the nlohmann parser and turns its exceptions into
 * FormatError. The overload for stored text can go through StrictReader instead, a recursive
 * reader that counts depth itself and keeps numbers too large for a double as infinity.
 * jsonArrayElement cuts one element out of the text without parsing it, skipping strings with the
 * same helper as the depth scan.
 */
#include "platform/json/json.h"

#include "platform/core/errors.h"
#include "platform/text/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace qv {

namespace json_scan {
namespace {

// The offset of the quote closing the string whose content starts at `from`, or the text's size when
// it is not closed. A quote closes the string unless an odd run of backslashes stands right before it.
qsizetype stringEnd(QByteArrayView text, qsizetype from) {
  const char* const begin = text.data();
  const qsizetype size = text.size();
  while (from < size) {
    const void* found = std::memchr(begin + from, '"', std::size_t(size - from));
    if (!found) return size;
    const qsizetype quote = static_cast<const char*>(found) - begin;
    qsizetype backslashes = 0;
    for (qsizetype i = quote - 1; i >= from && begin[i] == '\\'; --i) ++backslashes;
    if (backslashes % 2 == 0) return quote;
    from = quote + 1;
  }
  return size;
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace
}  // namespace json_scan

// Counts the brackets open outside strings and returns the highest count: [[1],{"a":[]}] gives 3.
// It returns as soon as the count passes `stopAt`, so a result above `stopAt` says only that the
// text is too deep, not how deep.
int jsonNestingDepth(QByteArrayView text, int stopAt) {
  int depth = 0, deepest = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    switch (text[i]) {
      // Leaves i on the closing quote, which the loop then steps over. An unclosed string gives
      // the size and ends the loop.
      case '"': i = json_scan::stringEnd(text, i + 1); break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > stopAt) return deepest;
        }
        break;
      case ']':
      case '}':
        // A stray closing bracket must not push the count below zero, where it would hide nesting
        // that follows.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

// The result is a view into `text` and is valid only as long as those bytes. The element is not
// checked: in [1, [2,3] , x] index 1 gives [2,3] and index 2 gives x. Text that does not start
// with an array, or an index outside it, gives nullopt.
std::optional<QByteArrayView> jsonArrayElement(QByteArrayView text, qsizetype index) {
  using json_scan::isJsonSpace;
  const qsizetype size = text.size();
  qsizetype i = 0;
  while (i < size && isJsonSpace(text[i])) ++i;
  if (i == size || text[i] != '[' || index < 0) return std::nullopt;
  ++i;
  qsizetype element = 0;
  qsizetype start = -1;  // where the current element's text starts
  qsizetype end = -1;    // just past its last character other than a space
  int depth = 0;
  for (; i < size; ++i) {
    const char c = text[i];
    // Commas and brackets inside a nested value have a depth above 0 and so do not end the
    // element.
    if (depth == 0 && (c == ',' || c == ']')) {
      if (element == index) {
        // Only spaces stood in this place, as in [] or between the commas of [1,,2].
        if (start < 0) return std::nullopt;
        return text.sliced(start, end - start);
      }
      if (c == ']') return std::nullopt;
      ++element;
      start = -1;
      continue;
    }
    // Spaces do not move `end`, so trailing ones are left off, while those inside an element are
    // taken in when a later character moves it.
    if (isJsonSpace(c)) continue;
    if (start < 0) start = i;
    switch (c) {
      case '"': i = json_scan::stringEnd(text, i + 1); break;
      case '[':
      case '{': ++depth; break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
    end = i + 1;
  }
  return std::nullopt;
}

Json parseJson(QByteArrayView text) {
  // Copying, comparing, writing and walking a value recurse once per level, so a value nested deeper
  // than any the studio writes could exhaust the stack long after it was read. Refuse it here, where
  // every outside text comes in. The scan follows strings exactly for valid JSON, and any text it
  // misreads is not valid JSON and fails in the parser below.
  if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    throw FormatError(QStringLiteral("Invalid JSON: nested deeper than %1 levels").arg(kMaxJsonDepth));
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw FormatError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(e.what())));
  } catch (const nlohmann::json::out_of_range&) {
    // A number such as 1e400 that no double holds.
    throw FormatError(QStringLiteral("Invalid JSON: a number is out of range"));
  } catch (const nlohmann::json::exception&) {
    // The base class of the two exceptions above, so it has to be caught last.
    throw FormatError(QStringLiteral("Invalid JSON"));
  }
}

namespace {

// ---- the strict reader of stored text whose numbers may not fit a double ----

locale_t cLocale() {
  // Made on first use and kept for the run. With it strtod_l takes "." as the decimal point
  // whatever locale the process has set.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

// Reads a document in one pass, with _p moving towards _end. Each reader of a value leaves _p just
// past what it took, and errors leave by exception, so no half-read value is returned. The text
// and `what` are referred to, not copied, and must outlive the reader.
class StrictReader {
 public:
  StrictReader(std::string_view text, const QString& what) : _p(text.data()), _end(text.data() + text.size()), _what(what) {}

  Json readDocument() {
    // A leading byte-order mark is not part of the text.
    if (_end - _p >= 3 && std::string_view(_p, 3) == "\xEF\xBB\xBF") _p += 3;
    Json value = readValue(0);
    skipSpace();
    if (_p != _end) fail("unexpected text after the end");
    return value;
  }

 private:
  const char* _p;
  const char* _end;
  const QString& _what;

  [[noreturn]] void fail(const char* what) const {
    const QString subject = _what.isEmpty() ? QStringLiteral("The text") : _what;
    throw FormatError(QStringLiteral("%1 is not valid JSON (%2)").arg(subject, QLatin1String(what)));
  }

  void skipSpace() {
    while (_p != _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
  }

  bool take(char c) {
    if (_p != _end && *_p == c) {
      ++_p;
      return true;
    }
    return false;
  }

  void expectWord(std::string_view word) {
    // The length is compared first so that the view cannot reach past _end. Only the word itself
    // is matched: in truex the x is left for the caller to refuse.
    if (std::size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) fail("unknown word");
    _p += word.size();
  }

  // `depth` is the number of containers open around the value. The first character picks the
  // reader; one that starts no other kind goes to readNumber, which refuses it as "expected a
  // value".
  Json readValue(int depth) {
    skipSpace();
    if (_p == _end) fail("unexpected end");
    switch (*_p) {
      case '{': return readObject(depth + 1);
      case '[': return readArray(depth + 1);
      case '"': return Json(readString());
      case 't': expectWord("true"); return Json(true);
      case 'f': expectWord("false"); return Json(false);
      case 'n': expectWord("null"); return Json(nullptr);
      default: return readNumber();
    }
  }

  Json readObject(int depth) {
    // The outermost container counts as 1, as in jsonNestingDepth, so both ways of reading accept
    // the same number of levels.
    if (depth > kMaxJsonDepth) fail("nested too deeply");
    ++_p;
    Json object = Json::object();
    skipSpace();
    if (take('}')) return object;
    for (;;) {
      skipSpace();
      // Also refuses a trailing comma: in {"a":1,} the loop comes back for a key and meets the
      // closing brace.
      if (_p == _end || *_p != '"') fail("expected a key");
      std::string key = readString();
      skipSpace();
      if (!take(':')) fail("expected ':'");
      // When a key comes twice, the later value replaces the earlier one.
      object[key] = readValue(depth);
      skipSpace();
      if (take('}')) return object;
      if (!take(',')) fail("expected ',' or '}'");
    }
  }

  Json readArray(int depth) {
    if (depth > kMaxJsonDepth) fail("nested too deeply");
    ++_p;
    Json array = Json::array();
    skipSpace();
    if (take(']')) return array;
    for (;;) {
      // In [1,] the bracket after the comma reaches readNumber and is refused there.
      array.push_back(readValue(depth));
      skipSpace();
      if (take(']')) return array;
      if (!take(',')) fail("expected ',' or ']'");
    }
  }

  // Shifts in four bits for each digit, in either case: 00e9 gives 0xE9. Leaves _p after the
  // fourth digit.
  unsigned readHex4() {
    if (_end - _p < 4) fail("short escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++_p) {
      const char c = *_p;
      value <<= 4;
      if (c >= '0' && c <= '9') value |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
      else fail("bad escape");
    }
    return value;
  }

  // Splits the code point into groups of six bits, lowest last, with the remaining high bits in
  // the first byte: U+00E9 becomes C3 A9. Surrogates must not come here; readString has already
  // joined or refused them.
  static void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // Bytes inside strings are taken as they stand: the text is UTF-8 (made from a QString, say).
  std::string readString() {
    ++_p;  // the opening quote
    std::string out;
    for (;;) {
      if (_p == _end) fail("unterminated string");
      const char c = *_p++;
      if (c == '"') return out;
      // Compared as unsigned because the bytes of non-ASCII characters are negative where char is
      // signed and would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (_p == _end) fail("unterminated string");
      switch (*_p++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp = readHex4();
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!(take('\\') && take('u'))) fail("lone surrogate");
            const char32_t low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
            // Joins a pair into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  Json readNumber() {
    const char* start = _p;
    take('-');
    if (_p == _end || !isDigit(*_p)) fail("expected a value");
    // A leading zero stands alone: 012 is read as 0, and the caller refuses the 12 that follows.
    if (*_p == '0') {
      ++_p;
    } else {
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    bool integral = true;
    if (take('.')) {
      integral = false;
      if (_p == _end || !isDigit(*_p)) fail("expected a digit");
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    if (_p != _end && (*_p == 'e' || *_p == 'E')) {
      integral = false;
      ++_p;
      if (!take('+')) take('-');
      if (_p == _end || !isDigit(*_p)) fail("expected a digit");
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    // Copied because strtod_l needs a terminating null, which the text behind the view may not
    // have.
    const std::string token(start, _p);
    if (integral) {
      // Whole numbers stay exact while they fit: int64 for negative ones, uint64 for the rest.
      // 18446744073709551616 is one too large, so it falls through and is read as a double.
      if (token[0] == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) return Json(v);
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) return Json(v);
      }
    }
    // Overflow gives ±infinity, underflow a zero or the nearest subnormal.
    return Json(strtod_l(token.c_str(), nullptr, cLocale()));
  }
};

// ---- the writer of reals as formatDouble writes them ----

void writeValue(std::string& out, const Json& value);

// Wraps the text in a Json value to use the library's quoting and escaping; its dump throws when
// the text is not valid UTF-8.
void writeString(std::string& out, const std::string& text) { out += Json(text).dump(); }

void writeNumber(std::string& out, double value) {
  // JSON has no infinities; the studio never makes one, so only an odd stored value could.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  out += formatDouble(value).toStdString();
}

// Walks the containers itself because a real may sit at any depth, and leaves the other kinds to
// the library. Members are written in the order the object holds them, with no spaces.
void writeValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        writeString(out, it.key());
        out += ':';
        writeValue(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        writeValue(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: writeNumber(out, value.get<double>()); break;
    case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); break;
    default: out += value.dump(); break;  // null, booleans, integers
  }
}

}  // namespace

// With `fail`, a number such as 1e400 throws and `what` is not used; otherwise it is read as
// infinity, and `what` names the text in error messages.
Json parseJson(QByteArrayView text, JsonOutOfRange outOfRange, const QString& what) {
  if (outOfRange == JsonOutOfRange::fail) return parseJson(text);
  return StrictReader(std::string_view(text.data(), std::size_t(text.size())), what).readDocument();
}

// Adds to what `out` already holds. The two styles differ for reals only: 1e20 is 1e+20 from dump,
// but 100000000000000000000.0 from formatDouble.
void appendJson(std::string& out, const Json& value, JsonReals reals) {
  if (reals == JsonReals::shortest) {
    out += value.dump();
    return;
  }
  writeValue(out, value);
}

QByteArray dumpJson(const Json& value) {
  const std::string text = value.dump();
  return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace qv
