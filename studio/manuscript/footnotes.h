#pragma once

// Footnotes of scene text: the inline mark "footnote" whose value is the note's text, added or edited
// through a small dialog and shown when the author taps the marked text.

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qv {

class FootnoteDialog;
class RichTextEditor;
struct Theme;

// Asks for the footnote text; none when cancelled or dismissed. The answer is untrimmed.
QCoro::Task<std::optional<QString>> promptFootnoteText(Theme theme, QWidget* anchor, QString initial);

// Adds, edits or (with an empty text) removes the footnote of the editor's selection; at a caret it
// first inserts "*" as the anchor. Edits made while the dialog is open move the range along; an editor
// gone by then drops the answer.
QCoro::Task<void> insertFootnote(Theme theme, QWidget* anchor, QPointer<RichTextEditor> editor);

// Shows a footnote's text in a dialog with a Close button.
void showFootnote(const Theme& theme, QWidget* anchor, const QString& text);

}  // namespace qv
