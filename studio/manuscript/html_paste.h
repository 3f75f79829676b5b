#pragma once

// Pasting formatted text into rich-text fields. What word processors and web pages put on the
// clipboard is parsed, rewritten so that its line breaks, indented paragraphs and paragraph
// boundaries survive the conversion, and converted to a Delta.

#include "platform/richtext/delta.h"

#include <QString>

#include <optional>

class QMimeData;

namespace qv {

class HtmlDocument;
class RichTextEditor;

namespace html_paste {

// An HTML file named on the clipboard is read only up to this size.
inline constexpr qint64 kMaxHtmlFileBytes = 4 * 1024 * 1024;

// The clipboard's HTML, else the text of a local .html file on the clipboard; none otherwise.
std::optional<QString> clipboardHtml(const QMimeData* mime);

// Each line break inside a text becomes a br; breaks at the very start or end of a text are dropped.
// Scripts and styles are left alone.
void promoteTextNewlinesToBr(HtmlDocument& doc, int node);
// Indented paragraphs with text start with four spaces.
void applyParagraphIndents(HtmlDocument& doc, int body);
// A br closes each paragraph that would otherwise run on into the content after it.
void separateParagraphs(HtmlDocument& doc, int body);

// The first node after the element in its parent that is an element or a text with more than white
// space; -1 when there is none. `indexInParent` is the element's place among its parent's children
// (-1 when it is not there).
int nextContentSibling(const HtmlDocument& doc, int element, qsizetype indexInParent);
// Whether text-indent, else margin-left, of an inline style is a positive number.
bool hasPositiveInlineIndent(const QString& style);
// Whether a class name (lower case) names an indent.
bool hasIndentClass(const QString& className);

// The Delta of the HTML after the three rewrites.
Delta convertPastedHtml(const QString& html);

}  // namespace html_paste

// The clipboard's HTML as a Delta, converted here and now, or none (also when HTML cannot be read on
// this computer).
std::optional<Delta> pasteHTML(const QMimeData* mime);

namespace html_paste {
// Pasted HTML of at least this many characters is converted on a worker, away from the UI thread.
inline constexpr qsizetype kWorkerPasteChars = 64 * 1024;
}  // namespace html_paste

// The paste handler of editable rich-text fields: the clipboard's HTML as a Delta, or none (the editor
// then pastes as it would without a handler; so too when HTML cannot be read on this computer). A large paste is converted on a worker: the editor
// holds the place it was made at and the text lands there (moved along by what the author typed
// meanwhile) once it is ready.
std::optional<Delta> pasteHTMLInto(const QMimeData* mime, RichTextEditor& editor, int at);

// Makes the editor paste formatted text through pasteHTMLInto.
void installRichPaste(RichTextEditor& editor);

}  // namespace qv
