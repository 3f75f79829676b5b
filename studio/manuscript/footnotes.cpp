/*
 * Lets the author write, edit, remove and read footnotes through dialogs. Inserting is a
 * coroutine: it notes the editor's selection and any note already there, waits for the prompt,
 * then writes the answer back as an attribute on that range. While the prompt is open, a shared
 * range follows the editor's changes, so the positions read at the start are not trusted
 * afterwards. Reading a note starts its own background task and returns at once.
 */
#include "studio/manuscript/footnotes.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/rich_text_attributes.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace footnotes {
namespace {

// A multi-line field one line high at first, growing to five as the text needs.
class GrowingTextField : public QPlainTextEdit {
 public:
  explicit GrowingTextField(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("footnoteText"));
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
    // No textChanged has fired yet, so the first height must be set by hand.
    fit();
  }
  // A plain text document reports its height in lines, not pixels, so the count can be clamped
  // directly: three lines give a height of 3 line spacings plus margins and frame, while seven are
  // held at 5 and the field scrolls.
  void fit() {
    const int lines = std::clamp(int(document()->size().height()), 1, 5);
    const int line = fontMetrics().lineSpacing();
    setFixedHeight(lines * line + 2 * int(document()->documentMargin()) + 2 * frameWidth());
  }
};

}  // namespace
}  // namespace footnotes

QCoro::Task<std::optional<QString>> promptFootnoteText(Theme theme, QWidget* anchor, QString initial) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* field = new footnotes::GrowingTextField(body);
  field->setPlaceholderText(QStringLiteral("Footnote text (leave empty to remove)"));
  field->setPlainText(initial);
  column->addWidget(field);
  // The buttons must exist before the dialog that takes them, so their callbacks hold a reference
  // to this variable, filled in below. It lives in the coroutine's frame and stays valid while the
  // coroutine waits.
  QuorvantaDialog* dialog = nullptr;
  auto* cancel = QuorvantaDialog::actionButton(
      QStringLiteral("Cancel"), [&dialog] { if (dialog) dialog->closeWithoutResult(); }, false);
  auto* save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [&dialog, field] {
    if (dialog) dialog->closeWith(QVariant(field->toPlainText()));
  });
  cancel->setObjectName(QStringLiteral("footnoteCancel"));
  save->setObjectName(QStringLiteral("footnoteSave"));
  dialog = new QuorvantaDialog(theme, QStringLiteral("Footnote"), body, std::vector<QWidget*>{cancel, save});
  dialog->setObjectName(QStringLiteral("footnoteDialog"));
  // Focus is set on the next turn of the event loop, after the dialog has been opened below. With
  // the field as context, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, dialog);
  // No result means cancelled, which callers must keep apart from an empty string: that one is a
  // real answer and removes the note.
  if (!result) co_return std::nullopt;
  co_return result->toString();
}

QCoro::Task<void> insertFootnote(Theme theme, QWidget* anchor, QPointer<RichTextEditor> editor) {
  if (!editor) co_return;
  const TextSelection selection = editor->selection();
  if (selection.anchor < 0 || selection.position < 0) co_return;
  QString initial;
  if (const Json* value = editor->selectionAttributes().find(kFootnoteAttribute); value && value->is_string())
    initial = jsonToQString(value->get_ref<const std::string&>());

  // The range as read now; edits made while the dialog is open carry it along.
  struct Range {
    int start;
    int end;
  };
  // Shared between the slot and this coroutine, so both see the same moving range.
  auto range = std::make_shared<Range>(Range{selection.start(), selection.end()});
  const bool collapsed = selection.isCollapsed();
  const QMetaObject::Connection follow =
      QObject::connect(editor.data(), &RichTextEditor::deltaChanged, editor.data(), [range, collapsed](const Delta& change) {
        // A caret's end copies its start and so stays empty; for a selection the end is kept from
        // falling before the start.
        range->start = change.transformPosition(range->start, false);
        range->end = collapsed ? range->start : std::max(range->start, change.transformPosition(range->end, true));
      });
  const std::optional<QString> answer = co_await promptFootnoteText(theme, anchor, initial);
  // Harmless if the editor has gone, since its connections went with it.
  QObject::disconnect(follow);
  if (!answer || !editor) co_return;

  const int last = std::max(0, editor->delta().length() - 1);  // the final line end stays unmarked
  // With a delta of length 10, last is 9, so a range of 4 to 12 becomes 4 to 9.
  int start = std::clamp(range->start, 0, last);
  int end = std::clamp(range->end, start, last);
  // A caret has no text to carry the mark, so "*" is inserted: at 4 the range becomes 4 to 5.
  if (collapsed) {
    editor->compose(Delta().retain(start).insert(QStringLiteral("*")), ChangeSource::Local);
    end = start + 1;
    editor->setSelection({start, end});
  }
  // Reached when the selected text was deleted while the dialog was open.
  if (end <= start) co_return;
  const QString text = answer->trimmed();
  const Json value = text.isEmpty() ? Json() : Json(text.toStdString());
  editor->compose(Delta().retain(start).retain(end - start, Attributes().with(kFootnoteAttribute, value)), ChangeSource::Local);
}

void showFootnote(const Theme& theme, QWidget* anchor, const QString& text) {
  auto* body = new QLabel(text);
  body->setObjectName(QStringLiteral("footnoteBody"));
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The callback is empty because the dialog does not exist yet; the click is connected once it
  // does.
  auto* close = QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {});
  close->setObjectName(QStringLiteral("footnoteClose"));
  auto* dialog = new QuorvantaDialog(theme, QStringLiteral("Footnote"), body, std::vector<QWidget*>{close});
  dialog->setObjectName(QStringLiteral("footnoteView"));
  QPointer<QuorvantaDialog> guard = dialog;
  QObject::connect(close, &QPushButton::clicked, dialog, [guard] {
    if (guard) guard->closeWithoutResult();
  });
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine's frame. Captures would die with the temporary lambda while the coroutine still
  // waits.
  startBackground(QStringLiteral("showing a footnote"), [](QWidget* at, OverlayDialog* d) -> QCoro::Task<void> {
    co_await showOverlayDialog(at, d);
  }(anchor, dialog));
}

}  // namespace qv
