#include "platform/json/json.h"

#include "platform/core/errors.h"

namespace qv {

int jsonNestingDepth(QByteArrayView text, int stopAt) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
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
