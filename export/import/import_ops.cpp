#include "export/import/import_ops.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/json/json_string.h"

namespace qv {

QString writeImportOps(const std::vector<ImportOp>& ops) {
  QString out;
  out.reserve(16);
  out += u'[';
  bool first = true;
  for (const ImportOp& op : ops) {
    if (!first) out += u',';
    first = false;
    out += QStringLiteral("{\"insert\":");
    appendJsonString(out, op.insert, LoneSurrogate::replace);
    if (op.hasStyle()) {
      out += QStringLiteral(",\"attributes\":{");
      bool firstKey = true;
      const auto key = [&](bool on, QStringView name) {
        if (!on) return;
        if (!firstKey) out += u',';
        firstKey = false;
        out += u'"';
        out += name;
        out += QStringLiteral("\":true");
      };
      key(op.bold, u"bold");
      key(op.italic, u"italic");
      key(op.underline, u"underline");
      key(op.strike, u"strike");
      if (!op.footnote.isEmpty()) {
        if (!firstKey) out += u',';
        firstKey = false;
        out += QStringLiteral("\"footnote\":");
        appendJsonString(out, op.footnote, LoneSurrogate::replace);
      }
      out += u'}';
    }
    out += u'}';
  }
  out += u']';
  return out;
}

bool endsWithLineFeed(const std::vector<ImportOp>& ops) {
  return !ops.empty() && ops.back().insert == QStringLiteral("\n");
}

QString cutWithoutSplittingPair(const QString& text, qsizetype units) {
  if (text.size() <= units) return text;
  if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate()) --units;
  return text.left(units);
}

QString cutImportTitle(const QString& text) {
  if (text.size() <= 60) return text;
  return cutWithoutSplittingPair(text, 57) + QStringLiteral("…");
}

bool matchesAsciiNoCase(QStringView text, qsizetype at, QLatin1StringView word) {
  if (at < 0 || at + word.size() > text.size()) return false;
  for (qsizetype k = 0; k < word.size(); ++k) {
    char16_t c = text[at + k].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != char16_t(word[k].unicode())) return false;
  }
  return true;
}

ImportOpsText importOpsText(const QString& content) {
  ImportOpsText out;
  try {
    const Json ops = parseJson(content.toUtf8());
    if (!ops.is_array()) return {};
    for (const Json& op : ops) {
      if (!op.is_object()) continue;
      const auto insert = op.find("insert");
      if (insert == op.end() || !insert->is_string()) continue;
      QString text = jsonToQString(insert->get_ref<const std::string&>());
      out.characters += int(text.size() - text.count(u'\n'));
      out.joined += text;
      text.replace(u'\n', u' ');
      out.text += text;
    }
  } catch (const Error&) {
    return {};
  }
  return out;
}

}  // namespace qv
