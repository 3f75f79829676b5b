#pragma once

// A small tree of parsed HTML that code can rewrite in place, and its conversion to a Delta.
// HTML from outside (the clipboard, files) is parsed by gumbo and copied into a flat list of nodes,
// so no walk over it recurses and a hostile nesting depth cannot exhaust the stack.

#include "platform/richtext/delta.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct HtmlNode {
  enum class Kind { element, text };
  Kind kind = Kind::text;
  QString tag;   // lower case; empty for text
  QString text;  // text nodes only
  std::vector<std::pair<QString, QString>> attributes;  // names in lower case
  int parent = -1;
  std::vector<int> children;
};

class HtmlDocument {
 public:
  // Elements nested deeper than this are left out; their content moves up into the deepest kept one.
  static constexpr int kMaxDepth = 256;
  // Longer HTML is not parsed (an empty document).
  static constexpr qsizetype kMaxLength = 8 * 1024 * 1024;

  // Whether HTML can be read here: the parser's library is opened by the first call (or the first
  // parse) and stays open. False when it is missing from this computer.
  static bool readerAvailable();
  // Text that is not HTML gives whatever an HTML parser makes of it. Throws Error, naming what is
  // missing, only when the parser's library cannot be opened (readerAvailable() is false).
  static HtmlDocument parse(const QString& html);

  // The body element, or -1.
  int body() const { return m_body; }
  const HtmlNode& node(int id) const { return m_nodes[std::size_t(id)]; }
  HtmlNode& node(int id) { return m_nodes[std::size_t(id)]; }
  bool isElement(int id, const char* tag = nullptr) const;
  bool isText(int id) const { return node(id).kind == HtmlNode::Kind::text; }
  std::optional<QString> attribute(int id, const QString& name) const;

  int createText(const QString& text);
  int createElement(const QString& tag);
  // Puts the nodes in place of `child` in its parent, in order; `child` is detached.
  void replaceWith(int child, const std::vector<int>& replacements);
  void insertChild(int parent, int index, int child);
  void appendChild(int parent, int child);

  // The text of every text node under the node, in document order.
  QString textContent(int id) const;
  // The elements under the node (not the node itself) with that tag, in document order.
  std::vector<int> elementsByTag(int root, const QString& tag) const;
  // The nodes of the subtree in document order, the root first.
  std::vector<int> subtree(int root) const;

 private:
  std::vector<HtmlNode> m_nodes;
  int m_body = -1;
};

// The Delta of an element and its content: line breaks in the source are dropped with the spaces
// around them, br ends a line, headings, list items, block quotes, code blocks and divisions are
// lines of their own, a paragraph ends its line only when it is aligned, right to left or indented
// or when a list, heading, division, block quote or code block follows it. Bold, italic, underline,
// strike-through and inline code are kept, as are the line formats header, list, align, direction,
// blockquote and code-block. Scripts, styles, images, embedded content, form controls and unknown
// elements are dropped with their content; nothing the HTML names is fetched. The result ends with "\n".
Delta htmlToDelta(const HtmlDocument& document, int root);

}  // namespace qv
