/*
 * Turns a mind map into text by walking its links from parent to child. Both walks use an explicit
 * stack and a set of visited ids, so cycles end and a node with two parents appears once, under
 * the parent reached first. The Mermaid text covers the whole map, while the outline covers one
 * branch.
 */
#include "studio/planning/mind_map/mind_map_export.h"

#include "platform/json/json.h"
#include "studio/planning/mind_map/mind_map_layout.h"

namespace qv {

QString mindMapExportBaseName(const QString& mapName) {
  static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
  QString cleaned;
  cleaned.reserve(mapName.size());
  for (const QChar c : mapName) {
    // Characters are dropped, not replaced: "Plot: Act 1/2 " becomes "Plot Act 12" after trimming.
    if (c.unicode() < 0x20 || forbidden.contains(c)) continue;
    cleaned.append(c);
  }
  return cleaned.trimmed();
}

namespace {

QString mermaidLabel(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('"'), QLatin1Char('\''));
  // Replaced before the single characters, so a Windows line break gives one space and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

}  // namespace

QString buildMindMapMermaid(const MindMapContent& content, const QString& mapName) {
  if (content.nodes.empty()) return QStringLiteral("mindmap\n  root((") + mapName + QStringLiteral("))\n");
  const auto children = mindMapChildIds(content);
  QSet<QString> written;
  QString out = QStringLiteral("mindmap\n");
  // Iterative so a long chain of nodes cannot exhaust the stack.
  struct Item {
    QString id;
    int depth;
  };
  const auto write = [&](const QString& start, int startDepth) {
    std::vector<Item> stack{{start, startDepth}};
    while (!stack.empty()) {
      const Item item = std::move(stack.back());
      stack.pop_back();
      if (written.contains(item.id)) continue;
      const MindMapNode* node = content.nodeById(item.id);
      if (!node) continue;
      written.insert(item.id);
      // Depth decides the nesting: 3 spaces at depth 0, 5 at depth 1, 7 at depth 2.
      out += QString(2 * (item.depth + 1) + 1, QLatin1Char(' '));
      const QString label = mermaidLabel(node->text);
      out += item.depth == 0 ? QStringLiteral("root((") + label + QStringLiteral("))") : label;
      out += QLatin1Char('\n');
      const QStringList kids = children.value(item.id);
      // Pushed in reverse so the first child is popped first and the link order is kept.
      for (qsizetype i = kids.size() - 1; i >= 0; --i) stack.push_back({kids.at(i), item.depth + 1});
    }
  };
  // The id has a value here, as an empty map returned above.
  write(*mindMapRootId(content), 0);
  for (const MindMapNode& node : content.nodes) {
    // Starts at depth 1 because depth 0 would write a second root.
    if (!written.contains(node.id)) write(node.id, 1);
  }
  return out;
}

MindMapOutline mindMapBranchOutline(const MindMapContent& content, const QString& rootId) {
  const auto children = mindMapChildIds(content);
  QSet<QString> visited;
  Json ops = Json::array();
  struct Item {
    QString id;
    int depth;
  };
  std::vector<Item> stack{{rootId, 0}};
  while (!stack.empty()) {
    const Item item = std::move(stack.back());
    stack.pop_back();
    if (visited.contains(item.id)) continue;
    visited.insert(item.id);
    const MindMapNode* node = content.nodeById(item.id);
    if (!node) continue;
    // An empty node still gets a line, with a space as its text.
    ops.push_back(Json{{"insert", node->text.isEmpty() ? QStringLiteral(" ") : node->text}});
    Json attributes = Json{{"list", "bullet"}};
    // The line break carries the list attributes; indent is left out at depth 0.
    if (item.depth > 0) attributes["indent"] = item.depth;
    ops.push_back(Json{{"insert", "\n"}, {"attributes", std::move(attributes)}});
    const QStringList kids = children.value(item.id);
    for (qsizetype i = kids.size() - 1; i >= 0; --i) stack.push_back({kids.at(i), item.depth + 1});
  }
  const MindMapNode* root = content.nodeById(rootId);
  const QString trimmed = root ? root->text.trimmed() : QString();
  // " Plot " gives "Plot Outline"; a blank or missing root gives "Mind Map Outline".
  return {trimmed.isEmpty() ? QStringLiteral("Mind Map Outline") : trimmed + QStringLiteral(" Outline"),
          QString::fromUtf8(dumpJson(ops))};
}

}  // namespace qv

