/*
 * Asks for a new thread's name, for a change to a thread, or for the note of a grid cell, and
 * returns the answer through a coroutine. The helpers build the field and buttons that go to the
 * base dialog's constructor; each derived constructor then finds them again by object name and
 * label and connects them. A button closes the dialog with a QVariant, which the matching `ask`
 * unpacks, and closing without a result becomes nullopt.
 */
#include "studio/planning/plot_grid/plot_grid_dialogs.h"

#include "studio/theme/theme.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

namespace qv {

namespace plot_grid_dialogs {
namespace {

// The layout makes `field` a child of the new widget, which itself has no parent until the dialog
// takes it.
QWidget* body(QWidget* field) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->addWidget(field);
  return content;
}

QLineEdit* lineField(const Theme& theme, const QString& text, const QString& hint) {
  auto* field = new QLineEdit(text);
  // The dialog constructors look the field up by this name; with a different one m_field would be
  // null.
  field->setObjectName(QStringLiteral("dialogField"));
  QuorvantaDialog::inputDecoration(theme, field, hint, hint);
  return field;
}

QPlainTextEdit* noteField(const QString& note) {
  auto* field = new QPlainTextEdit(note);
  field->setObjectName(QStringLiteral("dialogField"));
  return field;
}

// The buttons are arguments to the base constructor, so they are made before the dialog they
// should close. They start with an empty action, and the constructor body connects the real one by
// comparing labels; a label must therefore change in both places.
QPushButton* button(const QString& label, bool primary) { return QuorvantaDialog::actionButton(label, [] {}, primary); }

void focusSoon(QWidget* field) {
  // Runs from the event loop, after the dialog's constructor has returned. With the field as
  // context, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

}  // namespace
}  // namespace plot_grid_dialogs

using namespace plot_grid_dialogs;

_NameDialog::_NameDialog(const Theme& theme, const QString& text, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("New plot thread"),
                      body(lineField(theme, text, QStringLiteral("e.g. A-plot, Romance, Mystery"))),
                      std::vector<QWidget*>{button(QStringLiteral("Cancel"), false), button(QStringLiteral("Create"), true)},
                      420, parent) {
  setObjectName(QStringLiteral("threadNameDialog"));
  m_field = findChild<QLineEdit*>(QStringLiteral("dialogField"));
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Cancel") connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    // The name is returned as typed, not trimmed, and it may be empty; the caller decides what to
    // do with that.
    if (b->text() == u"Create") connect(b, &QPushButton::clicked, this, [this] { closeWith(m_field->text()); });
  }
  connect(m_field, &QLineEdit::returnPressed, this, [this] { closeWith(m_field->text()); });
  focusSoon(m_field);
}

QCoro::Task<std::optional<QString>> _NameDialog::ask(Theme theme, QWidget* anchor, QString text) {
  auto shown = showOverlayDialog(anchor, new _NameDialog(theme, text));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

_EditThreadDialog::_EditThreadDialog(const Theme& theme, const QString& name, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Edit thread"), body(lineField(theme, name, QStringLiteral("Thread name"))),
                      std::vector<QWidget*>{button(QStringLiteral("Delete"), false), button(QStringLiteral("Cancel"), false),
                                            button(QStringLiteral("Save"), true)},
                      420, parent) {
  setObjectName(QStringLiteral("editThreadDialog"));
  m_field = findChild<QLineEdit*>(QStringLiteral("dialogField"));
  // Stays null unless the loop finds the button, which the check after the loop relies on.
  m_delete = nullptr;
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Delete") {
      m_delete = b;
      b->setStyleSheet(QStringLiteral("QPushButton { color: #8A4A4A; }"));
      // The answer is a map with one of two keys, `delete` or `name`, so that one QVariant can
      // carry either outcome.
      connect(b, &QPushButton::clicked, this, [this] { closeWith(QVariantMap{{QStringLiteral("delete"), true}}); });
    }
    if (b->text() == u"Cancel") connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    if (b->text() == u"Save") {
      connect(b, &QPushButton::clicked, this,
              [this] { closeWith(QVariantMap{{QStringLiteral("name"), m_field->text().trimmed()}}); });
    }
  }
  // Delete stands apart at the left end of the row.
  if (m_delete && m_delete->parentWidget())
    if (auto* row = qobject_cast<QBoxLayout*>(m_delete->parentWidget()->layout())) {
      // Index 0 puts Delete first, and the stretch at index 1 takes the free width, which keeps
      // Cancel and Save together at the right.
      row->removeWidget(m_delete);
      row->insertWidget(0, m_delete);
      row->insertStretch(1);
    }
  focusSoon(m_field);
}

QCoro::Task<std::optional<_ThreadEditResult>> _EditThreadDialog::ask(Theme theme, QWidget* anchor, QString name) {
  auto shown = showOverlayDialog(anchor, new _EditThreadDialog(theme, name));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  const QVariantMap map = answer->toMap();
  _ThreadEditResult result;
  // A missing key reads as false, so an answer from Save falls to the name branch. On removal
  // `name` keeps its default.
  if (map.value(QStringLiteral("delete")).toBool()) {
    result.remove = true;
  } else {
    result.name = map.value(QStringLiteral("name")).toString();
  }
  co_return result;
}

_EditCellDialog::_EditCellDialog(const Theme& theme, const QString& title, const QString& note, QWidget* parent)
    : QuorvantaDialog(theme, title, body(noteField(note)),
                      std::vector<QWidget*>{button(QStringLiteral("Cancel"), false), button(QStringLiteral("Save"), true)},
                      460, parent) {
  setObjectName(QStringLiteral("editCellDialog"));
  m_field = findChild<QPlainTextEdit*>(QStringLiteral("dialogField"));
  m_field->setPlaceholderText(QStringLiteral("What happens in this thread here? (leave empty to clear)"));
  // Tab moves on to the buttons instead of typing a tab character into the note.
  m_field->setTabChangesFocus(true);
  const int line = QFontMetrics(m_field->font()).lineSpacing();
  // Room around the text, top and bottom, so that the limits below count whole lines. With a line
  // of 17, a margin of 4 and a frame of 1 this is 10, and the field is between 61 and 112 pixels
  // high.
  const int frame = 2 * int(m_field->document()->documentMargin()) + 2 * m_field->frameWidth();
  m_field->setMinimumHeight(3 * line + frame);
  m_field->setMaximumHeight(6 * line + frame);
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Cancel") connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    // An empty text is a real answer, the one that clears the cell, and differs from the nullopt
    // of Cancel.
    if (b->text() == u"Save") connect(b, &QPushButton::clicked, this, [this] { closeWith(m_field->toPlainText()); });
  }
  focusSoon(m_field);
}

QCoro::Task<std::optional<QString>> _EditCellDialog::ask(Theme theme, QWidget* anchor, QString title, QString note) {
  auto shown = showOverlayDialog(anchor, new _EditCellDialog(theme, title, note));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

}  // namespace qv
