/*
 * Turns HTML from the clipboard, or from a copied local HTML file, into a Delta for the editor.
 * The parsed document is reshaped in place before conversion: newlines inside text become breaks,
 * indented paragraphs get leading spaces, and some neighbouring paragraphs get an extra break
 * between them. Small pastes are converted at once. Larger ones go to a worker thread, while the
 * editor holds the place where the result will land.
 */
#include "studio/manuscript/html_paste.h"

#include "platform/richtext/html_document.h"
#include "platform/async/user_action.h"
#include "platform/richtext/rich_text_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QRegularExpression>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <unordered_map>

namespace qv {

namespace html_paste {

namespace {

bool isScriptOrStyle(const HtmlDocument& doc, int id) {
  return doc.isElement(id) && (doc.node(id).tag == u"script" || doc.node(id).tag == u"style");
}

bool blank(const QString& text) { return text.trimmed().isEmpty(); }

const QRegularExpression& rtlDirection() {
  static const QRegularExpression pattern(QStringLiteral("direction\\s*:\\s*rtl"));
  return pattern;
}

// Gives nothing when the file cannot be opened or is over the limit. The size is checked first to
// avoid a large read, and one byte beyond the limit is then asked for, so a file that grew or
// misreported its size is still caught.
std::optional<QString> readHtmlFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > kMaxHtmlFileBytes) return std::nullopt;
  const QByteArray bytes = file.read(kMaxHtmlFileBytes + 1);
  if (bytes.size() > kMaxHtmlFileBytes) return std::nullopt;
  return QString::fromUtf8(bytes);
}

}  // namespace

// HTML held directly on the clipboard wins. Otherwise the first local .html or .htm file that can
// be read is used; one that fails is passed over for the next.
std::optional<QString> clipboardHtml(const QMimeData* mime) {
  if (!mime) return std::nullopt;
  if (mime->hasHtml()) return mime->html();
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"html" && suffix != u"htm") continue;
    if (auto text = readHtmlFile(path)) return text;
  }
  return std::nullopt;
}

// Line breaks at the ends of a text are dropped and inner ones become br elements: "\nfoo\nbar\n"
// gives foo, br, bar, and "a\n\nb" keeps its empty line as two breaks. Texts of white space alone
// are left as they are, since they are usually just the source's layout.
void promoteTextNewlinesToBr(HtmlDocument& doc, int node) {
  // The texts to rewrite, found first, then replaced: the walk skips scripts and styles whole.
  std::vector<int> texts;
  std::vector<int> stack{node};
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    if (doc.isText(id)) {
      const QString& text = doc.node(id).text;
      if (text.contains(QLatin1Char('\n')) && !blank(text)) texts.push_back(id);
      continue;
    }
    if (isScriptOrStyle(doc, id)) continue;
    const auto& children = doc.node(id).children;
    // Pushed in reverse, so the stack gives the children back in document order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  for (int id : texts) {
    QStringList pieces = doc.node(id).text.split(QLatin1Char('\n'));
    while (!pieces.isEmpty() && pieces.front().isEmpty()) pieces.removeFirst();
    while (!pieces.isEmpty() && pieces.back().isEmpty()) pieces.removeLast();
    std::vector<int> replacement;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) replacement.push_back(doc.createElement(QStringLiteral("br")));
      if (!pieces[i].isEmpty()) replacement.push_back(doc.createText(pieces[i]));
    }
    doc.replaceWith(id, replacement);
  }
}

// Only the sign matters, so units are stripped: "text-indent: 1.5em" leaves 1.5 and counts, while
// "-18pt" and "0" do not. The pattern ties the name to the start or a semicolon, so a longer
// property name ending in "text-indent" is not taken for it. Either property is enough.
bool hasPositiveInlineIndent(const QString& style) {
  if (style.isEmpty()) return false;
  const QString lower = style.toLower();
  // Compiled once: a paste of many paragraphs runs this for each of them.
  static const QRegularExpression notNumber(QStringLiteral("[^\\d.\\-]"));
  static const QRegularExpression properties[] = {
      QRegularExpression(QStringLiteral("(?:^|;)\\s*text-indent\\s*:\\s*([^;]+)")),
      QRegularExpression(QStringLiteral("(?:^|;)\\s*margin-left\\s*:\\s*([^;]+)")),
  };
  for (const QRegularExpression& pattern : properties) {
    const auto match = pattern.match(lower);
    if (!match.hasMatch()) continue;
    QString value = match.captured(1);
    value.remove(notNumber);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && number > 0) return true;
  }
  return false;
}

// Matches any part of the name and is case-sensitive, so the caller lowers the class list first.
bool hasIndentClass(const QString& className) { return className.contains(u"indent"); }

// Stands in for an indent with four spaces as the paragraph's first child. The inline style is
// tried first and class names only if it shows none. Blank paragraphs get no spaces.
void applyParagraphIndents(HtmlDocument& doc, int body) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  for (int p : doc.elementsByTag(body, QStringLiteral("p"))) {
    bool indented = hasPositiveInlineIndent(doc.attribute(p, QStringLiteral("style")).value_or(QString()));
    if (!indented) {
      if (const auto classes = doc.attribute(p, QStringLiteral("class"))) {
        for (const QString& name : classes->toLower().split(spaces, Qt::SkipEmptyParts)) {
          if (hasIndentClass(name)) {
            indented = true;
            break;
          }
        }
      }
    }
    if (indented && !blank(doc.textContent(p))) doc.insertChild(p, 0, doc.createText(QStringLiteral("    ")));
  }
}

// Finds the next sibling that is an element or a text with visible characters, skipping the white
// space between tags. Gives -1 when there is none, or when the index does not really point at the
// element.
int nextContentSibling(const HtmlDocument& doc, int element, qsizetype indexInParent) {
  const int parent = doc.node(element).parent;
  if (parent < 0) return -1;
  const auto& siblings = doc.node(parent).children;
  if (indexInParent < 0 || indexInParent >= qsizetype(siblings.size()) || siblings[std::size_t(indexInParent)] != element)
    return -1;
  for (auto it = siblings.begin() + indexInParent + 1; it != siblings.end(); ++it) {
    if (doc.isElement(*it)) return *it;
    if (doc.isText(*it) && !blank(doc.node(*it).text)) return *it;
  }
  return -1;
}

// Adds a br at the end of a paragraph that is followed by more content: of two plain paragraphs A
// and B, A gets one and B, being last, does not. Blank paragraphs, those before a listed block,
// and those with their own alignment or right-to-left direction are left alone.
void separateParagraphs(HtmlDocument& doc, int body) {
  static const QStringList kBlockFollowers = {QStringLiteral("div"), QStringLiteral("li"), QStringLiteral("ul"),
                                              QStringLiteral("ol"),  QStringLiteral("blockquote"),
                                              QStringLiteral("pre"), QStringLiteral("code"), QStringLiteral("h1"),
                                              QStringLiteral("h2"),  QStringLiteral("h3"), QStringLiteral("h4"),
                                              QStringLiteral("h5"),  QStringLiteral("h6")};
  // Each paragraph's place among its siblings, found in one walk: looking it up per paragraph made a
  // paste of many paragraphs quadratic. The breaks added below go at the end of a paragraph's own
  // children, so no place found here moves.
  std::unordered_map<int, qsizetype> place;
  const std::vector<int> paragraphs = doc.elementsByTag(body, QStringLiteral("p"));
  place.reserve(paragraphs.size());
  // A place of -1 makes nextContentSibling answer that nothing follows, so the paragraph is
  // skipped.
  for (int p : paragraphs) place.emplace(p, -1);
  for (int id : doc.subtree(body)) {
    const auto& children = doc.node(id).children;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (const auto it = place.find(children[i]); it != place.end()) it->second = qsizetype(i);
    }
  }
  for (int p : paragraphs) {
    if (blank(doc.textContent(p))) continue;
    const int next = nextContentSibling(doc, p, place[p]);
    if (next < 0) continue;
    if (doc.isElement(next) && kBlockFollowers.contains(doc.node(next).tag)) continue;
    const QString style = doc.attribute(p, QStringLiteral("style")).value_or(QString()).toLower();
    if (doc.attribute(p, QStringLiteral("align")) || style.contains(u"text-align")) continue;
    if (doc.attribute(p, QStringLiteral("dir")).value_or(QString()).toLower() == u"rtl") continue;
    if (rtlDirection().match(style).hasMatch()) continue;
    const auto& children = doc.node(p).children;
    // A paragraph that already ends in a break must not get a second one.
    if (!children.empty() && doc.isElement(children.back(), "br")) continue;
    doc.appendChild(p, doc.createElement(QStringLiteral("br")));
  }
}

// The three passes change one document in turn. Newlines come first because replacing a text by
// several nodes shifts its siblings, and separateParagraphs relies on places counted afterwards. A
// document without a body is converted with no reshaping.
Delta convertPastedHtml(const QString& html) {
  HtmlDocument doc = HtmlDocument::parse(html);
  const int body = doc.body();
  if (body < 0) return htmlToDelta(doc, -1);
  promoteTextNewlinesToBr(doc, body);
  applyParagraphIndents(doc, body);
  separateParagraphs(doc, body);
  return htmlToDelta(doc, body);
}

}  // namespace html_paste

// Converts on the calling thread whatever the size. No value means there was no HTML or no reader
// for it.
std::optional<Delta> pasteHTML(const QMimeData* mime) {
  const auto html = html_paste::clipboardHtml(mime);
  if (!html || !HtmlDocument::readerAvailable()) return std::nullopt;
  return html_paste::convertPastedHtml(*html);
}

namespace html_paste {
namespace {

// Converts on a worker and lands the text at the held place, if the editor is still there.
QCoro::Task<void> landLargePaste(QPointer<RichTextEditor> editor, RichTextEditor::HeldPlace place, QString html) {
  QFuture<Delta> converting = QtConcurrent::run(&convertPastedHtml, html);
  // The editor may be destroyed during this wait, so it is held by QPointer and tested again
  // before use.
  const Delta content = co_await converting;
  if (editor) editor->insertAtHeldPlace(place, content);
}

}  // namespace
}  // namespace html_paste

// The result has three meanings: no value leaves the paste to the editor's plain text, a filled
// Delta is the converted content, and an empty one means the text will land later.
std::optional<Delta> pasteHTMLInto(const QMimeData* mime, RichTextEditor& editor, int at) {
  auto html = html_paste::clipboardHtml(mime);
  // Without the HTML reader (missing from this computer) the formatting cannot be kept: the editor
  // pastes the clipboard's plain text, as it would without a handler.
  if (!html || !HtmlDocument::readerAvailable()) return std::nullopt;
  if (html->size() < html_paste::kWorkerPasteChars) return html_paste::convertPastedHtml(*html);
  // The place is held now, before control returns to the editor, so that the later insert refers
  // to it and not to the bare position.
  startBackground(QStringLiteral("pasting formatted text"),
                  html_paste::landLargePaste(QPointer<RichTextEditor>(&editor), editor.holdPlace(at), std::move(*html)));
  return Delta();
}

void installRichPaste(RichTextEditor& editor) { editor.setPasteHandler(&pasteHTMLInto); }

}  // namespace qv
