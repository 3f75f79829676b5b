#include "export/delta_convert.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace qv {

namespace delta_convert {
namespace {

struct Segment {
  QString text;
  Json attributes;  // an object, or null
};

struct Line {
  std::vector<Segment> segments;
  Json attributes;  // the block attributes of the newline's operation, or null
};

Json attributesOf(const Json& op) {
  auto it = op.find("attributes");
  if (it == op.end() || it->is_null()) return Json();
  if (!it->is_object()) throw TypeError(QStringLiteral("The attributes of a rich-text operation are not a map"));
  return *it;
}

std::vector<Line> splitLines(const std::optional<QString>& content) {
  std::vector<Line> lines;
  if (!content || content->trimmed().isEmpty()) return lines;
  Json doc;
  try {
    doc = parseJson(content->toUtf8());
  } catch (const Error&) {
    return lines;
  }
  if (!doc.is_array()) return lines;
  std::vector<Segment> pending;
  for (const Json& op : doc) {
    if (!op.is_object()) continue;
    auto insert = op.find("insert");
    if (insert == op.end() || !insert->is_string()) continue;
    const Json attributes = attributesOf(op);
    const QString text = jsonToQString(insert->get<std::string>());
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text.at(i) != QLatin1Char('\n')) continue;
      if (i > from) pending.push_back({text.mid(from, i - from), attributes});
      lines.push_back({std::move(pending), attributes});
      pending.clear();
      from = i + 1;
    }
    if (from < text.size()) pending.push_back({text.mid(from), attributes});
  }
  if (!pending.empty()) lines.push_back({std::move(pending), Json()});
  return lines;
}

bool flag(const Json& attributes, const char* key) {
  if (!attributes.is_object()) return false;
  auto it = attributes.find(key);
  return it != attributes.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> link(const Json& attributes) {
  if (!attributes.is_object()) return std::nullopt;
  auto it = attributes.find("link");
  if (it == attributes.end() || !it->is_string()) return std::nullopt;
  QString target = jsonToQString(it->get<std::string>());
  if (target.isEmpty()) return std::nullopt;
  return target;
}

// "ordered", "bullet", another text, or none.
std::optional<QString> listKind(const Json& attributes) {
  if (!attributes.is_object()) return std::nullopt;
  auto it = attributes.find("list");
  if (it == attributes.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw TypeError(QStringLiteral("A list attribute is not text"));
  return jsonToQString(it->get<std::string>());
}

std::optional<int> headerLevel(const Json& attributes) {
  if (!attributes.is_object()) return std::nullopt;
  auto it = attributes.find("header");
  if (it == attributes.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) throw TypeError(QStringLiteral("A header attribute is not a whole number"));
  const auto level = it->get<std::int64_t>();
  return int(std::clamp<std::int64_t>(level, 1, 6));
}

QString trimmedEnd(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

QString escapeHtml(QString text) {
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return text;
}

QString markdownInline(const Segment& s) {
  QString t = s.text;
  if (flag(s.attributes, "code")) t = QLatin1Char('`') + t + QLatin1Char('`');
  if (flag(s.attributes, "bold")) t = QStringLiteral("**") + t + QStringLiteral("**");
  if (flag(s.attributes, "italic")) t = QLatin1Char('*') + t + QLatin1Char('*');
  if (flag(s.attributes, "strike")) t = QStringLiteral("~~") + t + QStringLiteral("~~");
  if (const auto target = link(s.attributes)) t = QLatin1Char('[') + t + QStringLiteral("](") + *target + QLatin1Char(')');
  return t;
}

QString htmlInline(const Segment& s) {
  QString t = escapeHtml(s.text);
  const auto wrap = [&t](const char* tag) {
    const QString name = QString::fromLatin1(tag);
    t = QLatin1Char('<') + name + QLatin1Char('>') + t + QStringLiteral("</") + name + QLatin1Char('>');
  };
  if (flag(s.attributes, "code")) wrap("code");
  if (flag(s.attributes, "bold")) wrap("strong");
  if (flag(s.attributes, "italic")) wrap("em");
  if (flag(s.attributes, "underline")) wrap("u");
  if (flag(s.attributes, "strike")) wrap("s");
  if (const auto target = link(s.attributes))
    t = QStringLiteral("<a href=\"") + escapeHtml(*target) + QStringLiteral("\">") + t + QStringLiteral("</a>");
  return t;
}

}  // namespace
}  // namespace delta_convert

QString DeltaConvert::toMarkdown(const std::optional<QString>& deltaJson) {
  using namespace delta_convert;
  QString out;
  int counter = 0;
  for (const Line& line : splitLines(deltaJson)) {
    QString text;
    for (const Segment& s : line.segments) text += markdownInline(s);
    text = trimmedEnd(text);
    const auto list = listKind(line.attributes);
    if (list == QStringLiteral("ordered")) {
      ++counter;
      out += QString::number(counter) + QStringLiteral(". ") + text + QLatin1Char('\n');
      continue;
    }
    counter = 0;
    if (list == QStringLiteral("bullet")) {
      out += QStringLiteral("- ") + text + QLatin1Char('\n');
    } else if (const auto level = headerLevel(line.attributes)) {
      out += QString(*level, QLatin1Char('#')) + QLatin1Char(' ') + text + QStringLiteral("\n\n");
    } else if (flag(line.attributes, "blockquote")) {
      out += QStringLiteral("> ") + text + QLatin1Char('\n');
    } else if (!text.isEmpty()) {
      out += text + QStringLiteral("\n\n");
    } else {
      out += QLatin1Char('\n');
    }
  }
  return out.trimmed();
}

QString DeltaConvert::toHtml(const std::optional<QString>& deltaJson) {
  using namespace delta_convert;
  QString out;
  QString openList;
  const auto closeList = [&] {
    if (openList.isEmpty()) return;
    out += QStringLiteral("</") + openList + QStringLiteral(">\n");
    openList.clear();
  };
  for (const Line& line : splitLines(deltaJson)) {
    QString text;
    for (const Segment& s : line.segments) text += htmlInline(s);
    const auto list = listKind(line.attributes);
    if (list == QStringLiteral("ordered") || list == QStringLiteral("bullet")) {
      const QString element = *list == QStringLiteral("ordered") ? QStringLiteral("ol") : QStringLiteral("ul");
      if (openList != element) {
        closeList();
        out += QLatin1Char('<') + element + QStringLiteral(">\n");
        openList = element;
      }
      out += QStringLiteral("  <li>") + text + QStringLiteral("</li>\n");
      continue;
    }
    closeList();
    if (const auto level = headerLevel(line.attributes)) {
      const QString tag = QStringLiteral("h") + QString::number(*level);
      out += QLatin1Char('<') + tag + QLatin1Char('>') + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
    } else if (flag(line.attributes, "blockquote")) {
      out += QStringLiteral("<blockquote>") + text + QStringLiteral("</blockquote>\n");
    } else if (!text.trimmed().isEmpty()) {
      out += QStringLiteral("<p>") + text + QStringLiteral("</p>\n");
    }
  }
  closeList();
  return out.trimmed();
}

}  // namespace qv
