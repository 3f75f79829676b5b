#include "studio/manuscript/world_node_mentions.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_attributes.h"

#include <QRegularExpression>
#include <QStringMatcher>

#include <algorithm>
#include <map>
#include <unordered_map>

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
  // Where a match may start: the text's start and every place after a character that is not an ASCII
  // word character, filed under the folded character found there. Each term then checks only the
  // places that begin with its own first character instead of scanning the whole text.
  std::unordered_map<char16_t, std::vector<int>> startsByFirst;
  if (sameLength) {
    for (int at = 0; at < int(text.size()); ++at) {
      if (at == 0 || !world_node_mentions::isAsciiWordChar(text[at - 1])) startsByFirst[folded[at].unicode()].push_back(at);
    }
  }
  const std::vector<int> none;
  // One occurrence of a term: claims its span unless a longer term claimed part of it first; the same
  // span found for another node adds that node to the match.
  const auto take = [&](const WorldNode* node, int start, int end) {
    if (const auto same = bySpan.find({start, end}); same != bySpan.end()) {
      auto& ids = results[same->second].nodeIds;
      if (std::find(ids.begin(), ids.end(), node->id) == ids.end()) ids.push_back(node->id);
      return;
    }
    if (std::any_of(claimed.begin() + start, claimed.begin() + end, [](char c) { return c != 0; })) return;
    std::fill(claimed.begin() + start, claimed.begin() + end, 1);
    bySpan[{start, end}] = results.size();
    results.push_back({start, end - start, {node->id}, text.mid(start, end - start)});
  };
  for (const WorldNode* node : ordered) {
    for (const QString& term : world_node_mentions::searchTerms(*node)) {
      if (sameLength && !term.isEmpty()) {
        // Case is ignored by comparing with the folded text; simple folding keeps every position.
        const QString foldedTerm = term.toCaseFolded();
        const int termLength = int(foldedTerm.size());
        const auto places = startsByFirst.find(foldedTerm[0].unicode());
        int nextFrom = 0;
        for (const int start : places == startsByFirst.end() ? none : places->second) {
          if (start < nextFrom) continue;
          const int end = start + termLength;
          if (end > int(folded.size())) break;
          if (QStringView(folded).sliced(start, termLength) != foldedTerm) continue;
          if (end < text.size() && world_node_mentions::isAsciiWordChar(text[end])) continue;
          if (end > limit) break;
          // Occurrences of one term do not overlap: the next one starts after this one.
          nextFrom = end;
          take(node, start, end);
        }
        continue;
      }
      // Folding changed the text's length: a case-blind search of the text itself.
      const QStringMatcher matcher(term, Qt::CaseInsensitive);
      const int termLength = int(matcher.pattern().size());
      for (qsizetype at = matcher.indexIn(text, 0); at >= 0; at = matcher.indexIn(text, at + 1)) {
        const int start = int(at);
        const int end = start + termLength;
        if (start > 0 && world_node_mentions::isAsciiWordChar(text[start - 1])) continue;
        if (end < text.size() && world_node_mentions::isAsciiWordChar(text[end])) continue;
        if (end > limit) break;
        at = end - 1;
        take(node, start, end);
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
