/*
 * Turns stored rich text into Markdown or an HTML fragment, one line at a time. Both writers pull
 * lines from a DeltaLineWalker, turn each run into inline markup, then let the line's attributes
 * choose the block around it: list first, then heading, quote and paragraph. In Markdown the note
 * texts gather in one vector whose length numbers each reference, so runs must be converted in
 * reading order. The HTML writer instead keeps the name of the open list element from line to
 * line.
 */
#include "export/delta_convert.h"

#include "export/delta_lines.h"
#include "export/xml_text.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace qv {

namespace delta_convert {
namespace {

bool flag(const Attributes& attributes, const char* key) { return deltaFlag(attributes, key); }

std::optional<QString> link(const Attributes& attributes) { return deltaText(attributes, "link"); }

// "ordered", "bullet", another text, or none.
std::optional<QString> listKind(const Attributes& attributes) {
  const Json* value = attributes.find("list");
  // A null list counts as absent; any other value that is not text throws and ends the whole
  // conversion.
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw TypeError(QStringLiteral("A list attribute is not text"));
  return jsonToQString(value->get<std::string>());
}

std::optional<int> headerLevel(const Attributes& attributes) {
  const Json* value = attributes.find("header");
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_number_integer()) throw TypeError(QStringLiteral("A header attribute is not a whole number"));
  const auto level = value->get<std::int64_t>();
  // Markdown and HTML have six heading levels, so 0 becomes 1 and 9 becomes 6.
  return int(std::clamp<std::int64_t>(level, 1, 6));
}

QString trimmedEnd(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

QString escapeHtml(const QString& text) { return escapeXmlElementText(text); }

// A link's address as an HTML attribute: only web and mail addresses are kept, so a page that shows the
// text elsewhere runs nothing an author's link names ("javascript:", "data:").
std::optional<QString> hrefOf(const QString& target) {
  const QUrl url(target.trimmed(), QUrl::TolerantMode);
  // An address without a scheme, such as "example.com", has an empty one here and gets no link.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto")) return std::nullopt;
  // Encoding comes before escaping, so an "&" between two query values ends as an entity within
  // the attribute.
  return escapeXmlText(url.toString(QUrl::FullyEncoded), XmlApostrophe::escaped);
}

// A footnoted run is its anchor followed by the note's reference "[^n]", n counting the notes of the
// text from 1; the note itself is written at the end.
QString markdownInline(const DeltaRun& s, std::vector<QString>& notes) {
  const std::optional<QString> note = deltaFootnote(s);
  QString t = note ? footnoteAnchor(s) : s.text;
  // The note is stored before its number is read, so the first one gives size 1 and "[^1]".
  if (note) notes.push_back(*note);
  const QString reference = note ? QStringLiteral("[^%1]").arg(notes.size()) : QString();
  // Without this return an empty anchor would still be wrapped, and a bold one would print "****".
  if (t.isEmpty()) return reference;
  // Markers go on from the inside out and the reference after them all: a bold, linked "x" with
  // the first note gives "[**x**](address)[^1]".
  if (flag(s.attributes, "code")) t = QLatin1Char('`') + t + QLatin1Char('`');
  if (flag(s.attributes, "bold")) t = QStringLiteral("**") + t + QStringLiteral("**");
  if (flag(s.attributes, "italic")) t = QLatin1Char('*') + t + QLatin1Char('*');
  if (flag(s.attributes, "strike")) t = QStringLiteral("~~") + t + QStringLiteral("~~");
  if (const auto target = link(s.attributes)) t = QLatin1Char('[') + t + QStringLiteral("](") + *target + QLatin1Char(')');
  return t + reference;
}

QString markdownLines(const std::optional<QString>& deltaJson, std::vector<QString>& notes) {
  QString out;
  int counter = 0;
  DeltaLineWalker lines(deltaJson);
  while (const auto line = lines.next()) {
    QString text;
    for (const DeltaRun& run : line->runs) text += markdownInline(run, notes);
    // Two blanks at the end of a line would ask Markdown for a hard break.
    text = trimmedEnd(text);
    const auto list = listKind(line->attributes);
    if (list == QStringLiteral("ordered")) {
      ++counter;
      out += QString::number(counter) + QStringLiteral(". ") + text + QLatin1Char('\n');
      continue;
    }
    // A line that is not numbered restarts the count: ordered, ordered, bullet, ordered gives 1,
    // 2, a dash, then 1.
    counter = 0;
    if (list == QStringLiteral("bullet")) {
      out += QStringLiteral("- ") + text + QLatin1Char('\n');
    } else if (const auto level = headerLevel(line->attributes)) {
      out += QString(*level, QLatin1Char('#')) + QLatin1Char(' ') + text + QStringLiteral("\n\n");
    } else if (flag(line->attributes, "blockquote")) {
      out += QStringLiteral("> ") + text + QLatin1Char('\n');
    } else if (!text.isEmpty()) {
      out += text + QStringLiteral("\n\n");
    } else {
      out += QLatin1Char('\n');
    }
  }
  return out.trimmed();
}

QString htmlInline(const DeltaRun& s) {
  // Escaping must come first, or the tags added below would be escaped too.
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
  if (const DeltaScript script = deltaScript(s.attributes); script != DeltaScript::none)
    wrap(script == DeltaScript::super ? "sup" : "sub");
  if (const auto target = link(s.attributes)) {
    // When hrefOf refuses the address the text stays, only without its link.
    if (const auto href = hrefOf(*target)) t = QStringLiteral("<a href=\"") + *href + QStringLiteral("\">") + t + QStringLiteral("</a>");
  }
  return t;
}

}  // namespace
}  // namespace delta_convert

QString DeltaConvert::toMarkdown(const std::optional<QString>& deltaJson, std::vector<QString>* notes) {
  using namespace delta_convert;
  std::vector<QString> ownNotes;
  std::vector<QString>& collected = notes ? *notes : ownNotes;
  const std::size_t notesBefore = collected.size();
  try {
    QString out = markdownLines(deltaJson, collected);
    if (notes || collected.empty()) return out;
    return (out + QStringLiteral("\n\n") + markdownNotes(collected)).trimmed();
  } catch (...) {
    // With 3 notes before and 2 added ahead of the failure, this cuts back to 3, so the caller's
    // next reference is still "[^4]".
    collected.resize(notesBefore);
    throw;
  }
}

QString DeltaConvert::markdownNotes(const std::vector<QString>& notes) {
  QString out;
  for (std::size_t n = 0; n < notes.size(); ++n) {
    // Further lines of a note are indented so that they stay part of it.
    QStringList lines = notes[n].split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty()) lines[i] = QStringLiteral("    ") + lines[i];
    // Numbers follow the position in the vector, which is the order markdownInline stored the
    // notes in, so a reference and its definition meet.
    out += QStringLiteral("\n[^%1]: ").arg(n + 1) + lines.join(QLatin1Char('\n'));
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
  DeltaLineWalker lines(deltaJson);
  while (const auto line = lines.next()) {
    QString text;
    for (const DeltaRun& run : line->runs) text += htmlInline(run);
    const auto list = listKind(line->attributes);
    if (list == QStringLiteral("ordered") || list == QStringLiteral("bullet")) {
      const QString element = *list == QStringLiteral("ordered") ? QStringLiteral("ol") : QStringLiteral("ul");
      // Covers both no open list and one of the other kind, so a bullet after numbered items
      // closes "ol" before "ul" opens.
      if (openList != element) {
        closeList();
        out += QLatin1Char('<') + element + QStringLiteral(">\n");
        openList = element;
      }
      out += QStringLiteral("  <li>") + text + QStringLiteral("</li>\n");
      continue;
    }
    // A line outside a list must end it first, or its block would stand inside the list element.
    closeList();
    if (const auto level = headerLevel(line->attributes)) {
      const QString tag = QStringLiteral("h") + QString::number(*level);
      out += QLatin1Char('<') + tag + QLatin1Char('>') + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
    } else if (flag(line->attributes, "blockquote")) {
      out += QStringLiteral("<blockquote>") + text + QStringLiteral("</blockquote>\n");
    } else if (!text.trimmed().isEmpty()) {
      out += QStringLiteral("<p>") + text + QStringLiteral("</p>\n");
    }
  }
  // A text that ends on a list item has no later line to close the list.
  closeList();
  return out.trimmed();
}

}  // namespace qv
