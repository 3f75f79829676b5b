/*
 * Reads HTML into a flat vector of nodes linked by index, lets callers rewrite and search that
 * tree, and turns a subtree into a Delta. The text goes as UTF-8 to gumbo on a separate thread,
 * where gumbo's tree is copied into the vector and freed before the caller goes on. The conversion
 * walks the nodes with an explicit stack, handing inline and line formats down by value and
 * writing text and line ends in document order. A node's id is its index: adding nodes keeps ids
 * valid, but may invalidate references to nodes.
 */
#include "platform/richtext/html_document.h"

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"
#include "platform/json/json.h"
#include "platform/richtext/attributes.h"
#include "shared_library_names.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gumbo.h>

#include <memory>

namespace qv {

namespace html_document {
namespace {

// gumbo's functions and default options, looked up when the first HTML is read (pasting formatted
// text): nothing at start needs the parser.
struct LibGumbo {
  // Must stay the first member: members are initialised in declaration order, and those below are
  // looked up in it.
  SharedLibrary library{QV_GUMBO_SONAME};
#define QV_GUMBO_FUNCTION(name) const decltype(&::name) name = library.function<decltype(&::name)>(#name)
  QV_GUMBO_FUNCTION(gumbo_parse_with_options);
  QV_GUMBO_FUNCTION(gumbo_destroy_output);
  QV_GUMBO_FUNCTION(gumbo_normalized_tagname);
#undef QV_GUMBO_FUNCTION
  // This symbol is data, not a function, so the lookup asks for a pointer to it; the reference
  // points into the library and is good only while that stays open.
  const GumboOptions& defaultOptions = *library.function<const GumboOptions*>("kGumboDefaultOptions");
};

// Opened once; a failed open throws and is tried again by the next read.
const LibGumbo& libgumbo() {
  // A local static whose initialisation throws counts as not initialised, which is what lets the
  // next call try again.
  static const LibGumbo loaded;
  return loaded;
}

// gumbo frees its tree recursively: parsing and freeing run on a thread whose stack fits any tree
// that an input of kMaxLength can build. The stack is reserved, not used, until a deep tree needs it.
constexpr uint kParseStackBytes = 512u * 1024u * 1024u;

// All tags gumbo does not know share one name, which droppedTags() lists, so the conversion drops
// them with their content.
QString tagName(const LibGumbo& lib, const GumboElement& element) {
  if (element.tag == GUMBO_TAG_UNKNOWN) return QStringLiteral("#unknown");
  return QString::fromLatin1(lib.gumbo_normalized_tagname(element.tag));
}

struct Copy {
  std::vector<HtmlNode> nodes;
  int body = -1;
};

// Copies gumbo's tree into the flat list without recursion.
Copy copyTree(const LibGumbo& lib, const GumboNode* document) {
  Copy out;
  struct Pending {
    const GumboNode* node;
    int parent;
    int depth;
  };
  std::vector<Pending> stack;
  // Pushed last to first, so the first child is popped first and its whole subtree is copied
  // before the next sibling. Ids therefore follow document order, and a parent's id is lower than
  // its children's.
  auto pushChildren = [&](const GumboVector& children, int parent, int depth) {
    for (unsigned i = children.length; i > 0; --i)
      stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), parent, depth});
  };
  pushChildren(document->v.document.children, -1, 0);
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    const GumboNode* g = p.node;
    if (g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = g->v.element;
      // Depths 0 to 255 are kept. The children of an element at depth 256 are pushed with its own
      // parent and depth, so elements among them are skipped in turn and their text ends up under
      // the element at depth 255.
      if (p.depth >= HtmlDocument::kMaxDepth) {
        pushChildren(element.children, p.parent, p.depth);  // too deep: the content moves up
        continue;
      }
      HtmlNode node;
      node.kind = HtmlNode::Kind::element;
      node.tag = tagName(lib, element);
      node.parent = p.parent;
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        node.attributes.emplace_back(QString::fromUtf8(a->name).toLower(), QString::fromUtf8(a->value));
      }
      const int id = int(out.nodes.size());
      out.nodes.push_back(std::move(node));
      // The parent is reached by index after the push_back, which may have moved every node; a
      // reference taken before it would dangle.
      if (p.parent >= 0) out.nodes[std::size_t(p.parent)].children.push_back(id);
      if (out.body < 0 && element.tag == GUMBO_TAG_BODY && p.parent >= 0 &&
          out.nodes[std::size_t(p.parent)].tag == u"html")
        out.body = id;
      pushChildren(element.children, id, p.depth + 1);
    } else if (g->type == GUMBO_NODE_TEXT || g->type == GUMBO_NODE_WHITESPACE || g->type == GUMBO_NODE_CDATA) {
      // Text directly under the document has no element to belong to and would be reachable from
      // no node.
      if (p.parent < 0) continue;
      HtmlNode node;
      node.kind = HtmlNode::Kind::text;
      node.text = QString::fromUtf8(g->v.text.text);
      node.parent = p.parent;
      const int id = int(out.nodes.size());
      out.nodes.push_back(std::move(node));
      out.nodes[std::size_t(p.parent)].children.push_back(id);
    }
    // Comments are left out.
  }
  return out;
}

// The library is opened on the calling thread, so a failure throws to the caller and not inside
// the new thread. The lambda's references stay good because wait() blocks until it is done. When
// gumbo returns no output, the result stays empty with body -1.
Copy parseOnLargeStack(const QByteArray& html) {
  const LibGumbo& lib = libgumbo();
  Copy result;
  auto work = [&lib, &html, &result] {
    // A copy, because the defaults belong to the library; max_errors 0 keeps gumbo from recording
    // parse errors, which are not read here.
    GumboOptions options = lib.defaultOptions;
    options.max_errors = 0;
    GumboOutput* output = lib.gumbo_parse_with_options(&options, html.constData(), std::size_t(html.size()));
    if (!output) return;
    // Every string is copied out of gumbo's memory here, so the tree can be destroyed right after.
    result = copyTree(lib, output->document);
    lib.gumbo_destroy_output(&options, output);
  };
  std::unique_ptr<QThread> thread(QThread::create(work));
  // Has to come before start(): the stack size of a running thread cannot be changed.
  thread->setStackSize(kParseStackBytes);
  thread->start();
  thread->wait();
  return result;
}

// ---- conversion ----

const QSet<QString>& droppedTags() {
  // run() drops a tag that is listed here or missing from keptTags(), so keeping one more tag
  // means adding it there and taking it out of here.
  static const QSet<QString> tags = {
      "script", "style",  "head",    "title",    "meta",     "link",   "base",   "template", "noscript",
      "iframe", "frame",  "frameset", "object",  "embed",    "applet", "img",    "image",    "picture",
      "source", "track",  "video",   "audio",    "canvas",   "svg",    "math",   "map",      "area",
      "input",  "button", "select",  "option",   "optgroup", "textarea", "datalist", "output", "progress",
      "meter",  "dialog", "param",   "col",      "colgroup", "#unknown"};
  return tags;
}

// Elements whose text is kept; anything else is dropped with its content.
const QSet<QString>& keptTags() {
  static const QSet<QString> tags = {
      "html",  "body",  "p",      "br",     "div",     "span",    "font",    "a",       "b",     "strong", "i",
      "em",    "u",     "ins",    "s",      "strike",  "del",     "code",    "kbd",     "samp",  "tt",     "pre",
      "h1",    "h2",    "h3",     "h4",     "h5",      "h6",      "ul",      "ol",      "li",    "blockquote",
      "sup",   "sub",   "small",  "big",    "mark",    "abbr",    "cite",    "q",       "label", "time",   "dfn",
      "var",   "bdi",   "bdo",    "data",   "wbr",     "nobr",    "center",  "section", "article", "main",
      "header", "footer", "nav",  "aside",  "figure",  "figcaption", "address", "details", "summary", "dl",
      "dt",    "dd",    "table",  "thead",  "tbody",   "tfoot",   "tr",      "td",      "th",    "caption",
      "form",  "fieldset", "legend", "hr",  "span",    "o:p"};
  return tags;
}

// Elements that stand on lines of their own.
const QSet<QString>& lineTags() {
  // p and br are not here because run() treats them by rules of their own. Nor are td and th:
  // cells do not break the line of their row.
  static const QSet<QString> tags = {"div",     "li",      "ul",      "ol",     "h1",      "h2",     "h3",
                                     "h4",      "h5",      "h6",      "blockquote", "pre",  "center", "section",
                                     "article", "main",    "header",  "footer", "nav",     "aside",  "figure",
                                     "figcaption", "address", "details", "summary", "dl",  "dt",     "dd",
                                     "table",   "thead",   "tbody",   "tfoot",  "tr",      "caption", "hr",
                                     "form",    "fieldset", "legend"};
  return tags;
}

// A paragraph followed by one of these gets its own line end from the conversion.
const QSet<QString>& paragraphBreakingTags() {
  // code is listed although it is not in lineTags(): a p followed by a code element gets its line
  // end from this set alone.
  static const QSet<QString> tags = {"div", "li", "ul", "ol", "blockquote", "pre", "code",
                                     "h1",  "h2", "h3", "h4", "h5",         "h6"};
  return tags;
}

// The declarations of a style attribute: property (lower case) -> value (lower case, trimmed).
QHash<QString, QString> styleDeclarations(const std::optional<QString>& style) {
  QHash<QString, QString> out;
  if (!style) return out;
  for (const QString& part : style->split(QLatin1Char(';'))) {
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    // Skips parts without a colon or without a name before it. "Font-Weight: BOLD; color" gives
    // just font-weight -> bold. Of a property declared twice, the later value replaces the
    // earlier.
    if (colon <= 0) continue;
    out.insert(part.left(colon).trimmed().toLower(), part.mid(colon + 1).trimmed().toLower());
  }
  return out;
}

// Three answers: 700 gives true, 500 gives false, and a value such as "inherit" gives nullopt,
// which leaves the format as the tag and the surroundings set it.
std::optional<bool> boldFromWeight(const QString& weight) {
  if (weight.isEmpty()) return std::nullopt;
  if (weight == u"bold" || weight == u"bolder") return true;
  if (weight == u"normal" || weight == u"lighter") return false;
  bool ok = false;
  const int value = weight.toInt(&ok);
  if (ok) return value >= 600;
  return std::nullopt;
}

// Off removes the key instead of storing false, so text whose format was switched off has the same
// attributes as text that never had it.
Attributes setFlag(const Attributes& attributes, std::string_view key, bool on) {
  return on ? attributes.with(key, Json(true)) : attributes.without(key);
}

struct Converter {
  const HtmlDocument& doc;
  Delta delta;
  QChar last;  // the last character written, null when nothing is written yet

  void insert(const QString& text, const Attributes& attributes) {
    if (text.isEmpty()) return;
    delta.insert(text, attributes);
    last = text.back();
  }
  void endLine(const Attributes& lineAttributes) { insert(QStringLiteral("\n"), lineAttributes); }
  // Nothing written yet counts as a line start, so a document that opens with a div does not begin
  // with an empty line.
  bool atLineStart() const { return last.isNull() || last == QLatin1Char('\n'); }

  // The tag is applied first and the style after it, so the style wins: a b element with
  // font-weight normal gives text that is not bold, even inside another b.
  Attributes inlineOf(int id, const Attributes& inherited, bool inPre) const {
    const HtmlNode& n = doc.node(id);
    Attributes a = inherited;
    if (n.tag == u"b" || n.tag == u"strong") a = setFlag(a, "bold", true);
    if (n.tag == u"i" || n.tag == u"em") a = setFlag(a, "italic", true);
    if (n.tag == u"u" || n.tag == u"ins") a = setFlag(a, "underline", true);
    if (n.tag == u"s" || n.tag == u"strike" || n.tag == u"del") a = setFlag(a, "strike", true);
    // Inside pre the line itself carries code-block, so a nested code element adds no inline
    // format.
    if (!inPre && (n.tag == u"code" || n.tag == u"kbd" || n.tag == u"samp" || n.tag == u"tt"))
      a = setFlag(a, "code", true);
    const auto style = styleDeclarations(doc.attribute(id, QStringLiteral("style")));
    if (const auto bold = boldFromWeight(style.value(QStringLiteral("font-weight")))) a = setFlag(a, "bold", *bold);
    const QString fontStyle = style.value(QStringLiteral("font-style"));
    if (fontStyle == u"italic" || fontStyle == u"oblique") a = setFlag(a, "italic", true);
    if (fontStyle == u"normal") a = setFlag(a, "italic", false);
    // The longhand is preferred when present. The value may name several lines, hence contains():
    // "underline line-through" sets both, while "none" also takes away what was inherited.
    QString decoration = style.value(QStringLiteral("text-decoration-line"));
    if (decoration.isEmpty()) decoration = style.value(QStringLiteral("text-decoration"));
    if (decoration.contains(u"underline")) a = setFlag(a, "underline", true);
    if (decoration.contains(u"line-through")) a = setFlag(a, "strike", true);
    if (decoration.startsWith(u"none")) a = a.without("underline").without("strike");
    return a;
  }

  // The line formats of an element over those of its surroundings.
  Attributes lineOf(int id, const Attributes& inherited) const {
    const HtmlNode& n = doc.node(id);
    Attributes a = inherited;
    // The digit range keeps hr, also two characters long, from being taken for a heading; h3 gives
    // header 3.
    if (n.tag.size() == 2 && n.tag[0] == QLatin1Char('h') && n.tag[1] >= QLatin1Char('1') &&
        n.tag[1] <= QLatin1Char('6'))
      a = a.with("header", Json(n.tag[1].digitValue()));
    if (n.tag == u"li") {
      // The nearest list decides the kind.
      for (int p = n.parent; p >= 0; p = doc.node(p).parent) {
        if (doc.node(p).tag == u"ol") {
          a = a.with("list", Json("ordered"));
          break;
        }
        if (doc.node(p).tag == u"ul") {
          a = a.with("list", Json("bullet"));
          break;
        }
      }
      if (!a.contains("list")) a = a.with("list", Json("bullet"));
    }
    if (n.tag == u"blockquote") a = a.with("blockquote", Json(true));
    if (n.tag == u"pre") a = a.with("code-block", Json(true));
    if (n.tag == u"center") a = a.with("align", Json("center"));
    const auto style = styleDeclarations(doc.attribute(id, QStringLiteral("style")));
    QString align = doc.attribute(id, QStringLiteral("align")).value_or(QString()).trimmed().toLower();
    // A text-align in the style overrides the align attribute. "left" is stored as no align at
    // all, which also cancels an inherited one; values not named below change nothing.
    if (style.contains(QStringLiteral("text-align"))) align = style.value(QStringLiteral("text-align"));
    if (align == u"center" || align == u"right" || align == u"justify") a = a.with("align", Json(align.toStdString()));
    if (align == u"left") a = a.without("align");
    const QString dir = doc.attribute(id, QStringLiteral("dir")).value_or(QString()).trimmed().toLower();
    if (dir == u"rtl" || style.value(QStringLiteral("direction")) == u"rtl") a = a.with("direction", Json("rtl"));
    return a;
  }

  // Decides whether a p ends its line when it is left. Two plain paragraphs "a" and "b" in a row
  // do not: the next element is a p, which is not in paragraphBreakingTags(), so both land on one
  // line, "ab".
  bool paragraphEndsLine(int id) const {
    const auto align = doc.attribute(id, QStringLiteral("align"));
    const QString style = doc.attribute(id, QStringLiteral("style")).value_or(QString()).toLower();
    // The mere presence counts, whatever the value: align="left" ends the line too.
    if (align || style.contains(u"text-align")) return true;
    if (doc.attribute(id, QStringLiteral("dir")).value_or(QString()).trimmed().toLower() == u"rtl") return true;
    static const QRegularExpression rtl(QStringLiteral("direction\\s*:\\s*rtl"));
    if (rtl.match(style).hasMatch()) return true;
    if (doc.attribute(id, QStringLiteral("class")).value_or(QString()).contains(u"ql-indent-")) return true;
    // The next content sibling.
    const HtmlNode& n = doc.node(id);
    if (n.parent < 0) return false;
    const auto& siblings = doc.node(n.parent).children;
    // Stepping past the result relies on the parent listing this node, so edits have to keep
    // parent and children in step.
    auto it = std::find(siblings.begin(), siblings.end(), id);
    for (++it; it != siblings.end(); ++it) {
      // The first element sibling decides alone. White space between the tags is passed over, but
      // other text in between means no line end.
      if (doc.isElement(*it)) return paragraphBreakingTags().contains(doc.node(*it).tag);
      if (!doc.node(*it).text.trimmed().isEmpty()) return false;
    }
    return false;
  }

  // Source line breaks go, with the white space at either side of them.
  static QString joinSourceLines(const QString& text) {
    // Without a source line break the text is returned as it is, runs of spaces included.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return text;
    static const QRegularExpression breaks(QStringLiteral("[ \\t\\f\\v]*[\\r\\n]+[ \\t\\f\\v]*"));
    QString out = text;
    out.replace(breaks, QString());
    return out;
  }

  // A kept element other than br is visited twice. The entry frame carries the formats of its
  // surroundings; the exit frame, pushed before the children and so popped after them, carries the
  // element's own.
  void run(int root) {
    struct Frame {
      int id;
      bool exit;
      Attributes inlineAttrs;
      Attributes lineAttrs;
      bool inPre;
    };
    std::vector<Frame> stack{{root, false, {}, {}, false}};
    while (!stack.empty()) {
      Frame f = std::move(stack.back());
      stack.pop_back();
      const HtmlNode& n = doc.node(f.id);
      if (n.kind == HtmlNode::Kind::text) {
        insert(joinSourceLines(n.text), f.inlineAttrs);
        continue;
      }
      if (!f.exit) {
        // No children are pushed, which is what drops the content along with the element.
        if (droppedTags().contains(n.tag) || !keptTags().contains(n.tag)) continue;
        if (n.tag == u"br") {
          // Written even at a line start, so "a" followed by two br gives the line "a" and then an
          // empty one.
          endLine(f.lineAttrs);
          continue;
        }
        const bool isLine = lineTags().contains(n.tag);
        // Ends the text standing before the element with the formats of the surroundings, not the
        // element's. For a blockquote holding "a" and then an h2 "b", the line "a" gets blockquote
        // alone and "b" gets blockquote and header 2.
        if (isLine && !atLineStart()) endLine(f.lineAttrs);
        Frame exit{f.id, true, inlineOf(f.id, f.inlineAttrs, f.inPre), lineOf(f.id, f.lineAttrs),
                   f.inPre || n.tag == u"pre"};
        stack.push_back(exit);
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
          stack.push_back({*it, false, exit.inlineAttrs, exit.lineAttrs, exit.inPre});
        continue;
      }
      // Leaving an element: f carries its own formats.
      if (lineTags().contains(n.tag)) {
        // An empty div adds no line, and a ul adds none after its last li has already ended one.
        if (!atLineStart()) endLine(f.lineAttrs);
      } else if (n.tag == u"p") {
        if (!atLineStart() && paragraphEndsLine(f.id)) endLine(f.lineAttrs);
      }
    }
    // Text still open gets a plain line end, and content that wrote nothing becomes a single empty
    // line.
    if (!atLineStart() || delta.isEmpty()) endLine({});
  }
};

}  // namespace
}  // namespace html_document

bool HtmlDocument::readerAvailable() {
  try {
    (void)html_document::libgumbo();
    return true;
  } catch (const Error&) {
    return false;
  }
}

HtmlDocument HtmlDocument::parse(const QString& html) {
  HtmlDocument doc;
  // Counted in UTF-16 units before the conversion to UTF-8. The limit also bounds how deep gumbo's
  // tree can get, so raising it means looking at kParseStackBytes again. The document returned has
  // no nodes and body() -1.
  if (html.size() > kMaxLength) return doc;
  html_document::Copy copy = html_document::parseOnLargeStack(html.toUtf8());
  doc.m_nodes = std::move(copy.nodes);
  doc.m_body = copy.body;
  return doc;
}

// Without a tag every element matches. The comparison is exact, so pass the tag in lower case.
bool HtmlDocument::isElement(int id, const char* tag) const {
  const HtmlNode& n = node(id);
  return n.kind == HtmlNode::Kind::element && (!tag || n.tag == QLatin1String(tag));
}

// The name must be in lower case. An attribute present with an empty value gives an empty string,
// not nullopt.
std::optional<QString> HtmlDocument::attribute(int id, const QString& name) const {
  for (const auto& [key, value] : node(id).attributes)
    if (key == name) return value;
  return std::nullopt;
}

// The node belongs to no parent until replaceWith(), insertChild() or appendChild() places it.
int HtmlDocument::createText(const QString& text) {
  HtmlNode n;
  n.kind = HtmlNode::Kind::text;
  n.text = text;
  m_nodes.push_back(std::move(n));
  return int(m_nodes.size()) - 1;
}

int HtmlDocument::createElement(const QString& tag) {
  HtmlNode n;
  n.kind = HtmlNode::Kind::element;
  n.tag = tag.toLower();
  m_nodes.push_back(std::move(n));
  return int(m_nodes.size()) - 1;
}

// Children 4, 5, 6 with 5 replaced by 8 and 9 become 4, 8, 9, 6; an empty list just removes the
// child. Replacements are not taken out of a former parent's list, and the child itself must not
// be among them, since its parent is cleared last.
void HtmlDocument::replaceWith(int child, const std::vector<int>& replacements) {
  const int parent = node(child).parent;
  if (parent < 0) return;
  auto& siblings = node(parent).children;
  auto it = std::find(siblings.begin(), siblings.end(), child);
  if (it == siblings.end()) return;
  it = siblings.erase(it);
  siblings.insert(it, replacements.begin(), replacements.end());
  for (int r : replacements) node(r).parent = parent;
  node(child).parent = -1;
}

void HtmlDocument::insertChild(int parent, int index, int child) {
  auto& children = node(parent).children;
  // An index below 0 means the front and one past the end means the end. A child that still has a
  // parent must be detached first: its old list is not touched.
  index = std::clamp(index, 0, int(children.size()));
  children.insert(children.begin() + index, child);
  node(child).parent = parent;
}

void HtmlDocument::appendChild(int parent, int child) { insertChild(parent, int(node(parent).children.size()), child); }

// The ids are gathered before they are returned, so a caller can rewrite the tree while going
// through them.
std::vector<int> HtmlDocument::subtree(int root) const {
  std::vector<int> out;
  std::vector<int> stack{root};
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    out.push_back(id);
    const auto& children = node(id).children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Nothing is put between blocks: paragraphs "a" and "b" give "ab".
QString HtmlDocument::textContent(int id) const {
  QString text;
  for (int n : subtree(id))
    if (isText(n)) text += node(n).text;
  return text;
}

std::vector<int> HtmlDocument::elementsByTag(int root, const QString& tag) const {
  std::vector<int> out;
  for (int n : subtree(root))
    if (n != root && node(n).kind == HtmlNode::Kind::element && node(n).tag == tag) out.push_back(n);
  return out;
}

Delta htmlToDelta(const HtmlDocument& document, int root) {
  html_document::Converter converter{document, {}, {}};
  // A root of -1, as body() gives for an empty document, is accepted and yields one empty line.
  if (root >= 0) converter.run(root);
  if (converter.delta.isEmpty()) converter.delta.insert(QStringLiteral("\n"));
  return converter.delta;
}

}  // namespace qv
