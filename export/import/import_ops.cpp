/*
 * Writes styled text inserts as compact JSON, reads such a list back as text with a character
 * count, cuts titles, compares ASCII words, and tallies what an import left behind. The readers
 * build their operations first, and the writer turns the whole list into one string in a single
 * pass. The tallies are separate from the text: they grow by adding or merging, and are turned
 * into sentences at the end.
 */
#include "export/import/import_ops.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/json/json_string.h"

#include <algorithm>
#include <climits>

namespace qv {

// A bold "a" with the footnote "n" comes out as
// [{"insert":"a","attributes":{"bold":true,"footnote":"n"}}]; an empty list gives [].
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
    // hasStyle must cover every key written below: a style it missed would be dropped when it
    // stands alone.
    if (op.hasStyle()) {
      out += QStringLiteral(",\"attributes\":{");
      // Shared by the lambda and the footnote and script branches, so a comma goes before every
      // key but the first, whichever keys are on.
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
      if (!op.script.isEmpty()) {
        if (!firstKey) out += u',';
        firstKey = false;
        out += QStringLiteral("\"script\":");
        appendJsonString(out, op.script, LoneSurrogate::replace);
      }
      out += u'}';
    }
    out += u'}';
  }
  out += u']';
  return out;
}

// An operation such as "text\n" does not count, because the whole insert is compared.
bool endsWithLineFeed(const std::vector<ImportOp>& ops) {
  return !ops.empty() && ops.back().insert == QStringLiteral("\n");
}

QString cutWithoutSplittingPair(const QString& text, qsizetype units) {
  if (text.size() <= units) return text;
  // The early return guarantees that index `units` exists here. With 57 units and a pair at
  // indexes 56 and 57, the cut moves back to 56.
  if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate()) --units;
  return text.left(units);
}

QString cutImportTitle(const QString& text) {
  if (text.size() <= 60) return text;
  return cutWithoutSplittingPair(text, 57) + QStringLiteral("…");
}

// Only `text` is folded to lower case, so a capital in `word` would never match. Positions outside
// the text give false, which lets callers try every index.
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
      // Inserts that are not strings add neither text nor characters.
      if (insert == op.end() || !insert->is_string()) continue;
      QString text = jsonToQString(insert->get_ref<const std::string&>());
      // Counted before the line feeds become blanks: "ab\ncd" gives 5 - 1 = 4 characters, while
      // `text` receives "ab cd".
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

void ImportFindings::add(ImportLoss loss, int count) {
  if (count <= 0) return;
  int& slot = m_counts[size_t(loss)];
  // Compares with the room left instead of adding first, since signed overflow is undefined; the
  // tally stops at INT_MAX.
  slot = count > INT_MAX - slot ? INT_MAX : slot + count;
}

// Goes through add, so merged tallies stop at the same limit.
void ImportFindings::merge(const ImportFindings& other) {
  for (size_t k = 0; k < kKinds; ++k) add(ImportLoss(k), other.m_counts[k]);
}

bool ImportFindings::isEmpty() const {
  return std::all_of(m_counts.begin(), m_counts.end(), [](int c) { return c == 0; });
}

// Each kind needs its own entry here; one without it would make isEmpty false yet yield no
// sentence.
QStringList ImportFindings::messages() const {
  QStringList out;
  const auto counted = [&](ImportLoss loss, const char* one, const char* many) {
    const int n = count(loss);
    if (n == 1) out << QString::fromUtf8(one);
    else if (n > 1) out << QString::fromUtf8(many).arg(n);
  };
  counted(ImportLoss::image, "1 image was left out", "%1 images were left out");
  counted(ImportLoss::chart, "1 chart was left out", "%1 charts were left out");
  counted(ImportLoss::embeddedObject, "1 embedded object was left out", "%1 embedded objects were left out");
  counted(ImportLoss::embeddedDocument, "An embedded document could not be read",
          "%1 embedded documents could not be read");
  counted(ImportLoss::comment, "Comments are not imported (1 was left out)",
          "Comments are not imported (%1 were left out)");
  // Reported once however many were met, so the sentence carries no number.
  if (count(ImportLoss::headerFooter) > 0) out << QStringLiteral("Headers and footers are not imported");
  counted(ImportLoss::tableAsText, "1 table was kept as text, a line per row",
          "%1 tables were kept as text, a line per row");
  counted(ImportLoss::smallCaps, "1 passage in small capitals was kept in ordinary letters",
          "%1 passages in small capitals were kept in ordinary letters");
  counted(ImportLoss::binderItem, "1 picture, PDF or web page in the binder was left out",
          "%1 pictures, PDFs or web pages in the binder were left out");
  counted(ImportLoss::snapshot, "1 snapshot of an earlier version was left out",
          "%1 snapshots of earlier versions were left out");
  counted(ImportLoss::trashedText, "1 text in the Trash was left out", "%1 texts in the Trash were left out");
  return out;
}

}  // namespace qv
