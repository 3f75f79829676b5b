#include "platform/json/json.h"

#include "platform/core/errors.h"

#include <cstring>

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

int jsonNestingDepth(QByteArrayView text, int stopAt) {
  int depth = 0, deepest = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    switch (text[i]) {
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
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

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
    if (depth == 0 && (c == ',' || c == ']')) {
      if (element == index) {
        if (start < 0) return std::nullopt;
        return text.sliced(start, end - start);
      }
      if (c == ']') return std::nullopt;
      ++element;
      start = -1;
      continue;
    }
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
    throw FormatError(QStringLiteral("Invalid JSON"));
  }
}

QByteArray dumpJson(const Json& value) {
  const std::string text = value.dump();
  return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace qv
