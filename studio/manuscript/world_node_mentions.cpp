#include "studio/manuscript/world_node_mentions.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_attributes.h"

#include <QRegularExpression>
#include <QStringMatcher>

#include <algorithm>
#include <map>

namespace qv {

namespace world_node_mentions {
namespace {

bool isThe(const QString& term) { return term.compare(QStringLiteral("the"), Qt::CaseInsensitive) == 0; }

// Name, then (for a name of several words) each word of three or more characters, then the tags;
// blanks and "the" dropped, repeats used once.
QStringList searchTerms(const WorldNode& node) {
  QStringList terms;
  const auto add = [&terms](const QString& term) {
    if (term.isEmpty() || isThe(term) || terms.contains(term)) return;
    terms << term;
  };
  add(node.name);
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  const QStringList words = node.name.trimmed().split(spaces, Qt::SkipEmptyParts);
  if (words.size() >= 2)
    for (const QString& word : words)
      if (word.size() >= 3) add(word);
  if (node.tags)
    for (const QString& tag : *node.tags) add(tag);
  return terms;
}

bool isAsciiWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

void flattenInto(const std::vector<WorldNode>& nodes, std::vector<WorldNode>& out) {
  for (const WorldNode& node : nodes) {
    if (node.type != WorldNodeType::folder) out.push_back(node);
    if (node.children) flattenInto(*node.children, out);
  }
}

}  // namespace
}  // namespace world_node_mentions

std::vector<WorldNodeMentionMatch> findWorldNodeMentionMatches(const QString& text, const std::vector<WorldNode>& nodes) {
  const int limit = int(text.size()) - (text.endsWith(u'\n') ? 1 : 0);
  if (limit < 1) return {};
  std::vector<const WorldNode*> ordered;
  ordered.reserve(nodes.size());
  for (const WorldNode& node : nodes) ordered.push_back(&node);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const WorldNode* a, const WorldNode* b) { return a->name.size() > b->name.size(); });

  std::vector<char> claimed(size_t(limit), 0);
  std::map<std::pair<int, int>, size_t> bySpan;
  std::vector<WorldNodeMentionMatch> results;
  // Case is ignored by searching the folded text for the folded term: one fast literal search per term
  // instead of a regular expression. Simple folding keeps every position where it was.
  const QString folded = text.toCaseFolded();
  const bool sameLength = folded.size() == text.size();
  for (const WorldNode* node : ordered) {
    for (const QString& term : world_node_mentions::searchTerms(*node)) {
      const QString foldedTerm = term.toCaseFolded();
      const QStringMatcher matcher(sameLength ? foldedTerm : term, sameLength ? Qt::CaseSensitive : Qt::CaseInsensitive);
      const QString& haystack = sameLength ? folded : text;
      const int termLength = int(matcher.pattern().size());
      for (qsizetype at = matcher.indexIn(haystack, 0); at >= 0; at = matcher.indexIn(haystack, at + 1)) {
        const int start = int(at);
        const int end = start + termLength;
        if (start > 0 && world_node_mentions::isAsciiWordChar(text[start - 1])) continue;
        if (end < text.size() && world_node_mentions::isAsciiWordChar(text[end])) continue;
        if (end > limit) break;
        // Occurrences of one term do not overlap: the next search starts after this one.
        at = end - 1;
        if (const auto same = bySpan.find({start, end}); same != bySpan.end()) {
          auto& ids = results[same->second].nodeIds;
          if (std::find(ids.begin(), ids.end(), node->id) == ids.end()) ids.push_back(node->id);
          continue;
        }
        if (std::any_of(claimed.begin() + start, claimed.begin() + end, [](char c) { return c != 0; })) continue;
        std::fill(claimed.begin() + start, claimed.begin() + end, 1);
        bySpan[{start, end}] = results.size();
        results.push_back({start, end - start, {node->id}, text.mid(start, end - start)});
      }
    }
  }
  std::sort(results.begin(), results.end(),
            [](const WorldNodeMentionMatch& a, const WorldNodeMentionMatch& b) { return a.start < b.start; });
  return results;
}

QString encodeWorldNodeIds(const std::vector<Uuid>& ids) {
  if (ids.size() == 1) return ids.front().toString();
  Json array = Json::array();
  for (const Uuid& id : ids) array.push_back(id.toString().toStdString());
  return QString::fromUtf8(dumpJson(array));
}

QStringList decodeWorldNodeIds(const QString& value) { return worldNodeIds(Json(value.toStdString())); }

std::vector<WorldNode> flattenWorldNodes(const std::vector<WorldNode>& nodes) {
  std::vector<WorldNode> out;
  world_node_mentions::flattenInto(nodes, out);
  return out;
}

}  // namespace qv
