/*
 * Prepares a book's plain text for a language model and turns the model's loose answers into
 * reports of a fixed shape and bounded size. The "bookText" route gathers the text, parts() cuts
 * it by the word budget of wordsPerPart(), and each answer goes through reportOf(), or through
 * summaryOnly() when it holds no usable report. For merging, groups() bundles the reports by the
 * budget of mergeChars(), and joined() merges a bundle without the model. The functions share no
 * state, so the order of calls lies with the caller; joined() ends in reportOf(), which keeps its
 * result within the same bounds.
 */
#include "server/local/manuscript_analysis.h"

#include "server/local/access.h"
#include "server/local/ai_relay.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qv::server {

namespace manuscript_analysis {
namespace {

const char* const kLists[] = {"strengths", "concerns", "nextSteps"};

// The ellipsis counts toward the limit: with `most` 5, "abcdefg" becomes "abcd" and the ellipsis,
// 5 characters in all. The second trim keeps a blank from standing before the ellipsis.
QString cut(const QString& text, qsizetype most) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() <= most) return trimmed;
  return trimmed.left(most - 1).trimmed() + QChar(0x2026);
}

// A list entry as text: a number or a flag in its usual form; anything else is no entry.
std::optional<QString> entryText(const Json& value) {
  if (value.is_string()) return jsonToQString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number()) return QString::fromStdString(value.dump());
  return std::nullopt;
}

// Bounded, trimmed, without blanks and repeats; false when the value is there but no list.
bool readList(const Json& object, const char* key, Json& out) {
  // A missing key and a null both give an empty list and true, so an answer may leave a list out
  // without being rejected.
  out = Json::array();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  QSet<QString> seen;
  for (const Json& value : *it) {
    // The cap counts entries kept, not entries read: blanks, repeats and nested objects before it
    // use up no place.
    if (out.size() >= ManuscriptAnalysis::kMostEntries) break;
    const auto text = entryText(value);
    if (!text) continue;
    const QString entry = cut(*text, ManuscriptAnalysis::kMostEntry);
    // Repeats are compared after the cut and without regard to case, so "Slow pacing" and "slow
    // pacing" are one entry, in the spelling that came first.
    if (entry.isEmpty() || seen.contains(entry.toLower())) continue;
    seen.insert(entry.toLower());
    out.push_back(entry.toStdString());
  }
  return true;
}

// The flag is only ever raised here, never cleared, so a caller can read many fields with one flag
// and look at it once at the end. Missing and null are no error.
std::optional<QString> optionalText(const Json& object, const char* key, bool& wrongKind) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    wrongKind = true;
    return std::nullopt;
  }
  return jsonToQString(it->get<std::string>());
}

// This is the length of the encoded text, so a letter outside ASCII weighs more than one.
qsizetype jsonChars(const Json& report) { return qsizetype(dumpJson(report).size()); }

}  // namespace
}  // namespace manuscript_analysis

// A context of 8192 leaves 8192 - 1024 - 512 = 6656 tokens, and three quarters of that is 4992
// words. A context smaller than the reserved tokens gives a negative number, which the floor of
// 200 catches.
int ManuscriptAnalysis::wordsPerPart(int contextTokens) {
  return std::max(200, (contextTokens - kReplyTokens - kPromptTokens) * 3 / 4);
}

// For a context of 8192 this is 6656 * 4 = 26624 characters; the floor of 4000 holds for very
// small contexts.
qsizetype ManuscriptAnalysis::mergeChars(int contextTokens) {
  // About four characters to a token in the reports' JSON.
  return std::max<qsizetype>(4000, qsizetype(contextTokens - kReplyTokens - kPromptTokens) * 4);
}

// Paragraphs gather until the next one would pass the limit. With a limit of 10, paragraphs of 4,
// 5 and 3 words give one part of 9 words and one of 3. `mostWords` must be positive, since the
// loop that cuts long paragraphs steps by it; wordsPerPart() gives at least 200.
QStringList ManuscriptAnalysis::parts(const QString& text, int mostWords) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QStringList out;
  QStringList paragraphs;
  int words = 0;
  const auto flush = [&] {
    if (!paragraphs.isEmpty()) out << paragraphs.join(u'\n');
    paragraphs.clear();
    words = 0;
  };
  for (const QString& line : text.split(u'\n')) {
    const QString paragraph = line.trimmed();
    if (paragraph.isEmpty()) continue;
    const int count = countWords(paragraph);
    if (count > mostWords) {
      // One paragraph longer than a part: it goes in pieces of its own, cut between words.
      flush();
      const QStringList all = paragraph.split(blanks, Qt::SkipEmptyParts);
      // With a limit of 10, a paragraph of 25 words gives pieces of 10, 10 and 5. The last piece
      // is not filled up with the paragraph that follows.
      for (qsizetype at = 0; at < all.size(); at += mostWords) out << all.mid(at, mostWords).join(u' ');
      continue;
    }
    // The check comes before the paragraph is added, so a part never passes the limit and a
    // paragraph that fits a part is never split.
    if (words + count > mostWords) flush();
    paragraphs << paragraph;
    words += count;
  }
  flush();
  return out;
}

// Missing or null fields are filled with defaults, but a field of the wrong kind rejects the whole
// answer, so the caller can fall back on summaryOnly() or joined().
std::optional<Json> ManuscriptAnalysis::reportOf(const QString& modelText) {
  using namespace manuscript_analysis;
  const std::optional<Json> object = AiRelay::objectIn(modelText);
  if (!object) return std::nullopt;
  const Json& doc = *object;
  bool wrongKind = false;
  Json out = Json::object();
  out["summary"] = cut(optionalText(doc, "summary", wrongKind).value_or(QString()), kMostSummary).toStdString();
  bool anything = !out["summary"].get<std::string>().empty();
  for (const char* key : kLists) {
    Json list;
    if (!readList(doc, key, list)) return std::nullopt;
    anything = anything || !list.empty();
    out[key] = std::move(list);
  }
  Json sections = Json::array();
  const auto given = doc.find("sections");
  if (given != doc.end() && !given->is_null()) {
    if (!given->is_array()) return std::nullopt;
    for (const Json& s : *given) {
      if (!s.is_object()) continue;
      if (sections.size() >= kMostEntries) break;
      // A missing title becomes "Notes" here, and a blank one does below. The assessment has no
      // such default: a section without one is dropped.
      const QString title = cut(optionalText(s, "title", wrongKind).value_or(QStringLiteral("Notes")), kMostTitle);
      const QString assessment = cut(optionalText(s, "assessment", wrongKind).value_or(QString()), kMostAssessment);
      if (assessment.isEmpty()) continue;
      Json section = Json::object();
      section["title"] = (title.isEmpty() ? QStringLiteral("Notes") : title).toStdString();
      section["assessment"] = assessment.toStdString();
      sections.push_back(std::move(section));
    }
  }
  // Checked only now because the flag also gathers the sections' fields. A title that is a number
  // rejects the report even when its section was dropped for an empty assessment.
  if (wrongKind) return std::nullopt;
  anything = anything || !sections.empty();
  out["sections"] = std::move(sections);
  if (!anything) return std::nullopt;
  return out;
}

// Every key is present, as in a report from reportOf(), so whoever reads a report need not ask
// which of the two made it.
Json ManuscriptAnalysis::summaryOnly(const QString& modelText) {
  Json out = Json::object();
  out["summary"] = manuscript_analysis::cut(modelText, kMostSummary).toStdString();
  for (const char* key : manuscript_analysis::kLists) out[key] = Json::array();
  out["sections"] = Json::array();
  return out;
}

// Everything is first put together without limits, in the order of the reports, and cut
// afterwards. Where the bounds bite, the earlier reports win: three summaries of 600 characters
// join to 1804, and the first 1000 or so remain.
Json ManuscriptAnalysis::joined(const std::vector<Json>& reports) {
  using namespace manuscript_analysis;
  QStringList summaries;
  Json lists = Json::object();
  for (const char* key : kLists) lists[key] = Json::array();
  Json sections = Json::array();
  for (const Json& r : reports) {
    const QString summary = jsonToQString(r.value("summary", std::string()));
    if (!summary.isEmpty()) summaries << summary;
    for (const char* key : kLists) {
      if (const auto it = r.find(key); it != r.end() && it->is_array()) {
        for (const Json& e : *it) lists[key].push_back(e);
      }
    }
    if (const auto it = r.find("sections"); it != r.end() && it->is_array()) {
      for (const Json& s : *it) sections.push_back(s);
    }
  }
  Json merged = Json::object();
  merged["summary"] = summaries.join(QStringLiteral("\n\n")).toStdString();
  for (const char* key : kLists) merged[key] = lists[key];
  merged["sections"] = sections;
  // Through the reader again: repeats go and every part keeps its bounds.
  return reportOf(QString::fromUtf8(dumpJson(merged))).value_or(summaryOnly(QString()));
}

// With `mostChars` 10000, reports of 3000, 4000, 5000 and 2000 give two groups: the first two make
// 7000, the third would make 12000 and opens a new group, and the fourth joins it.
std::vector<std::vector<Json>> ManuscriptAnalysis::groups(const std::vector<Json>& reports, qsizetype mostChars) {
  using namespace manuscript_analysis;
  std::vector<std::vector<Json>> out;
  qsizetype chars = 0;
  for (const Json& r : reports) {
    const qsizetype size = jsonChars(r);
    // The second report joins whatever its size, so two reports of 6000 share a group under a
    // limit of 10000. A group of one would leave a round of merging with nothing merged.
    if (!out.empty() && (out.back().size() < 2 || chars + size <= mostChars)) {
      out.back().push_back(r);
      chars += size;
      continue;
    }
    out.push_back({r});
    chars = size;
  }
  // A last report alone joins the group before it.
  if (out.size() > 1 && out.back().size() == 1) {
    out[out.size() - 2].push_back(out.back().front());
    out.pop_back();
  }
  return out;
}

void installManuscriptAnalysisRoutes(Router& router) {
  router.reads(AiRelay::kInternalEndpoint, QStringLiteral("bookText"), [](CallContext& ctx) {
    const StoredRecord bookRow = Access::requireRecord(ctx, kindOf<Book>(), ctx.uuid("bookId"), Need::read);
    const Book book = decode<Book>(bookRow);
    // The draft the author writes in: the active one, else the first.
    std::optional<StoredRecord> draft;
    // The first draft is kept only as a fallback; the loop goes on until it meets an active one.
    for (const StoredRecord& d : ctx.store.children(kindOf<Draft>(), bookRow.id)) {
      if (!draft) draft = d;
      if (decode<Draft>(d).isActive) {
        draft = d;
        break;
      }
    }
    QStringList text;
    qint64 words = 0;
    if (draft) {
      for (const StoredRecord& c : ctx.store.children(kindOf<Chapter>(), draft->id)) {
        // Titles go into the text but not into `words`, which counts the scenes alone. A book
        // without a draft answers with empty text and 0 words.
        text << decode<Chapter>(c).title.trimmed();
        for (const StoredRecord& s : ctx.store.children(QStringLiteral("Scene"), c.id)) {
          const auto stored = ctx.store.sceneText(s.id);
          if (!stored || stored->content.isEmpty()) continue;
          QString plain;
          try {
            plain = plainText(parseQuillDocument(stored->content));
          } catch (const std::exception&) {
            continue;  // a scene text the editor could not open either
          }
          // U+FFFC is the Unicode placeholder for an embedded object; it is taken out before the
          // count so that it neither counts as text nor reaches the model.
          plain.remove(QChar(0xFFFC));
          words += countWords(plain);
          text << plain;
        }
      }
    }
    Json out = Json::object();
    out["title"] = book.title.toStdString();
    out["text"] = text.join(u'\n').toStdString();
    out["words"] = words;
    return out;
  });
}

}  // namespace qv::server
