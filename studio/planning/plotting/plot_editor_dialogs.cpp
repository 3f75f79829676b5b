/*
 * Builds the plot editor's overlay dialogs and the coroutines that show them and hand back a typed
 * answer. A dialog's constructor creates its content and buttons in the call to the base class,
 * then looks the buttons up and connects them to close with a value or without one. The coroutine
 * awaits the dialog and turns its QVariant into an optional, where nullopt means that nothing was
 * answered; an empty string or false is a real answer. Handlers that close with a value first
 * check isFinished(), so a second click or Enter does not answer again.
 */
#include "studio/planning/plotting/plot_editor_dialogs.h"

#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/theme/material_icons.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::plotting {

namespace {

// fromRgba reads 0xAARRGGBB, so the leading FF makes both colours fully opaque.
const QColor kReplaceDanger = QColor::fromRgba(0xFF8A4A4A);
const QColor kNoneGrey = QColor::fromRgba(0xFF9698B4);

// The callbacks are empty because these buttons are built in the base class's argument list,
// before there is a dialog to act on. The constructors connect the real behaviour afterwards.
std::vector<QWidget*> cancelAnd(const QString& primaryLabel) {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(primaryLabel, [] {}, true)};
}

// Finds a button by its "actionKind" property, searching nested children too; the first match
// wins. Callers connect to the result straight away, so the dialog must have been given a button
// of that kind.
QPushButton* actionOf(QWidget* dialog, const char* kind) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->property("actionKind").toString() == QLatin1String(kind)) return b;
  return nullptr;
}

// A zero timer fires on the next pass of the event loop, after the calling constructor has
// returned. The widget is also the timer's context object, so nothing runs if it is destroyed
// first.
void focusSoon(QWidget* widget) {
  QTimer::singleShot(0, widget, [w = QPointer<QWidget>(widget)] {
    if (w) w->setFocus();
  });
}

// The line has no parent until the caller adds it to a layout.
QFrame* divider(const Theme& theme) {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.1)));
  return line;
}

// A tappable row: icon and label, tinted and checked when selected.
QPushButton* optionRow(const QString& icon, const QString& label, bool selected, const QColor& tint,
                       const QColor& textColor, bool bold) {
  auto* row = new QPushButton(label);
  row->setObjectName(QStringLiteral("plotOptionRow"));
  // Kept as a property so that code holding only the button can read the state back, as
  // renderSelection does to add the tick.
  row->setProperty("selected", selected);
  row->setCursor(Qt::PointingHandCursor);
  row->setFocusPolicy(Qt::StrongFocus);
  if (!icon.isEmpty()) row->setIcon(materialIcon(icon, selected ? tint : textColor, 18));
  // Both states have a 1px border, transparent when unselected, so selecting a row does not shift
  // its text. A selected row gets bold text in the tint's ink, a fill at 10% of the tint and a
  // border at 40%.
  row->setStyleSheet(
      QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border-radius: 8px; color: %1;"
                     " font-weight: %2; background: %3; border: 1px solid %4; }"
                     "QPushButton:focus { border: 2px solid %5; }")
          .arg(cssColor(selected ? accentInk(tint) : textColor), bold || selected ? QStringLiteral("700") : QStringLiteral("500"),
               selected ? cssColor(tint, 0.1) : QStringLiteral("transparent"),
               selected ? cssColor(tint, 0.4) : QStringLiteral("transparent"), cssColor(tint, 0.6)));
  return row;
}

// Gives nullopt both when the dialog closed without an answer and when the answer cannot be
// converted to T.
template <class T>
std::optional<T> answerAs(const std::optional<QVariant>& answer) {
  if (!answer || !answer->canConvert<T>()) return std::nullopt;
  return answer->value<T>();
}

}  // namespace

// Sets the button's whole style sheet, replacing whatever it had. The focus border uses the
// theme's ink so that it stands out from the fill colour.
void paintFilledButton(const Theme& theme, QPushButton* button, const QColor& color) {
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                       " padding: 14px 24px; font-weight: 700; }"
                                       "QPushButton:focus { border: 2px solid %2; }")
                            .arg(cssColor(color), cssColor(theme.ink)));
}

// ---- text prompt

PromptDialog::PromptDialog(const Theme& theme, const QString& title, const QString& label, const QString& initialValue,
                           const QString& submitLabel, QWidget* parent)
    : QuorvantaDialog(theme, title, new QLineEdit, cancelAnd(submitLabel), 450, parent) {
  setObjectName(QStringLiteral("plotPromptDialog"));
  // The cast holds because the constructor passed a QLineEdit to the base class as the content.
  m_field = qobject_cast<QLineEdit*>(content());
  m_field->setText(initialValue);
  QuorvantaDialog::inputDecoration(theme, m_field, label);
  m_submit = actionOf(this, "primary");
  m_cancel = actionOf(this, "secondary");
  connect(m_submit, &QPushButton::clicked, this, &PromptDialog::submit);
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_field, &QLineEdit::returnPressed, this, &PromptDialog::submit);
  focusSoon(m_field);
}

// Reached from both the button and Enter. Blank input is accepted: "   " closes with an empty
// string, which callers must tell apart from a cancel.
void PromptDialog::submit() {
  if (!isFinished()) closeWith(m_field->text().trimmed());
}

// The strings are taken by value so that they live in the coroutine's own frame. The theme is read
// once, when the dialog is built.
QCoro::Task<std::optional<QString>> promptForText(QWidget* anchor, state::SharedRef ref, QString label, QString title, QString initialValue,
                                                  QString submitLabel) {
  if (!anchor) co_return std::nullopt;
  auto shown = showOverlayDialog(anchor, new PromptDialog(themeOf(ref), title, label, initialValue, submitLabel));
  const auto answer = co_await std::move(shown);
  // Checked before converting, because cancelling must give nullopt and not an empty string.
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// ---- new chapter

NewChapterDialog::NewChapterDialog(const Theme& theme, const QStringList& actLabels, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("New Chapter"), new QWidget, cancelAnd(QStringLiteral("Create")), 450, parent) {
  setObjectName(QStringLiteral("plotNewChapterDialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(0);
  m_title = new EntityTextField(theme, QStringLiteral("Chapter title"), {}, {});
  m_title->setRule(requiredText(QStringLiteral("Please enter a title")));
  layout->addWidget(m_title);
  // Without labels no choice box is made, so the Enter handler and submit both test m_act before
  // using it.
  if (!actLabels.isEmpty()) {
    layout->addSpacing(16);
    m_act = new QComboBox;
    m_act->setObjectName(QStringLiteral("plotActLabelChoice"));
    // "None" must stay at index 0 and carries no data; submit treats only higher indexes as a
    // label.
    m_act->addItem(QStringLiteral("None"));
    // An alpha of 102 out of 255 draws "None" at 40% of the ink.
    m_act->setItemData(0, QColor(theme.ink.red(), theme.ink.green(), theme.ink.blue(), 102),
                       Qt::ForegroundRole);
    for (const QString& label : actLabels) m_act->addItem(label, label);
    layout->addWidget(labelledChoice(QStringLiteral("Act label"), m_act));
  }
  m_create = actionOf(this, "primary");
  connect(m_create, &QPushButton::clicked, this, &NewChapterDialog::submit);
  connect(actionOf(this, "secondary"), &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_title->edit(), &QLineEdit::returnPressed, this, [this] {
    if (m_act) {
      m_act->setFocus();  // with an act to choose, Enter moves on
    } else {
      submit();
    }
  });
  focusSoon(m_title->edit());
}

// A title that fails its rule leaves the dialog open, so a blank title never reaches the caller.
void NewChapterDialog::submit() {
  if (isFinished() || !m_title->validate()) return;
  NewChapterData data{m_title->trimmed(), std::nullopt};
  // With the labels "One" and "Two", picking "Two" is index 2 and gives "Two"; index 0 leaves
  // actLabel as nullopt.
  if (m_act && m_act->currentIndex() > 0) data.actLabel = m_act->currentData().toString();
  closeWith(QVariant::fromValue(data));
}

QCoro::Task<std::optional<NewChapterData>> NewChapterDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                   QStringList actLabels) {
  if (!anchor) co_return std::nullopt;
  auto shown = showOverlayDialog(anchor, new NewChapterDialog(themeOf(ref), actLabels));
  co_return answerAs<NewChapterData>(co_await std::move(shown));
}

// ---- move to part

MovePartDialog::MovePartDialog(const Theme& theme, const std::vector<PlotPart>& parts,
                               const std::optional<Uuid>& currentPartId, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Move to Part"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false)}, 420,
                      parent) {
  setObjectName(QStringLiteral("plotMovePartDialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  const QColor accent = theme.accent;
  const QColor ink = theme.ink;
  // The choice is captured by value because the click comes long after the constructor's locals
  // are gone. A click closes the dialog at once, with no separate confirm step, even on the row
  // already selected.
  auto add = [&](QPushButton* row, MovePartChoice choice) {
    connect(row, &QPushButton::clicked, this, [this, choice] {
      if (!isFinished()) closeWith(QVariant::fromValue(choice));
    });
    // Rows are kept in display order: ungrouped, the parts, then "Create new part…". Two parts
    // make four entries.
    m_options.push_back(row);
    layout->addWidget(row);
  };
  // A choice has three forms: no id and false for ungrouped, an id and false for an existing part,
  // no id and true for a new one. If currentPartId matches none of the parts, no row is shown as
  // selected.
  add(optionRow(QStringLiteral("layers_clear"), QStringLiteral("No part (ungrouped)"), !currentPartId, accent, ink, false),
      MovePartChoice{std::nullopt, false});
  for (const PlotPart& part : parts)
    add(optionRow(QStringLiteral("segment"), part.title, currentPartId && *currentPartId == part.id, accent, ink, false),
        MovePartChoice{part.id, false});
  layout->addWidget(divider(theme));
  add(optionRow(QStringLiteral("add"), QStringLiteral("Create new part…"), false, accent, accentInk(accent), false),
      MovePartChoice{std::nullopt, true});
  connect(actionOf(this, "secondary"), &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
}

QCoro::Task<std::optional<MovePartChoice>> MovePartDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                std::optional<Uuid> currentPartId,
                                                                std::vector<PlotPart> parts) {
  if (!anchor) co_return std::nullopt;
  auto shown = showOverlayDialog(anchor, new MovePartDialog(themeOf(ref), parts, currentPartId));
  co_return answerAs<MovePartChoice>(co_await std::move(shown));
}

// ---- act label picker

ActLabelPickerDialog::ActLabelPickerDialog(std::shared_ptr<state::Ref> ref, const std::optional<QString>& currentLabel,
                                           const QStringList& labels, QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("Set Act Label"), new QWidget, cancelAnd(QStringLiteral("Save")), 360, parent),
      m_ref(std::move(ref)),
      m_labels(labels),
      m_selected(currentLabel) {
  setObjectName(QStringLiteral("plotActLabelPicker"));
  m_save = actionOf(this, "primary");
  m_cancel = actionOf(this, "secondary");
  // Both "None" and a label that was never set are saved as an empty string, so nullopt is left to
  // mean cancelled.
  connect(m_save, &QPushButton::clicked, this, [this] {
    if (!isFinished()) closeWith(m_selected.value_or(QString()));
  });
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  renderSelection();
}

// Only changes the pending selection and redraws; nothing is answered until Save is clicked.
void ActLabelPickerDialog::choose(const QString& label) {
  m_selected = label;
  renderSelection();
}

void ActLabelPickerDialog::renderSelection() {
  const Theme& theme = themeOf(m_ref);
  // The rows are few; drawing them again keeps the selected look in one place.
  QLayout* old = content()->layout();
  // The first call, from the constructor, finds no layout to clear.
  if (old) {
    while (QLayoutItem* item = old->takeAt(0)) {
      // Deletion is deferred because this can run inside the click of one of these rows. Deleting
      // it here would destroy the button, and the label its handler captured, while still in use.
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    // The old layout must go before the new one is made, since a QWidget accepts only one layout
    // at a time.
    delete old;
  }
  // These pointers refer to rows that are about to be deleted.
  m_options.clear();
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  const QColor accent = theme.accent;
  for (const QString& label : m_labels) {
    QPushButton* row = optionRow({}, label, m_selected && *m_selected == label, accent, theme.ink, false);
    if (row->property("selected").toBool()) row->setIcon(materialIcon(QStringLiteral("check_circle"), accent, 18));
    connect(row, &QPushButton::clicked, this, [this, label] { choose(label); });
    m_options.push_back(row);
    layout->addWidget(row);
  }
  layout->addWidget(divider(theme));
  // Unset and empty both count as "None". A current label missing from m_labels selects no row at
  // all, and Save returns it unchanged.
  const bool none = !m_selected || m_selected->isEmpty();
  QColor muted = theme.ink;
  muted.setAlphaF(0.72);  // set apart from the labels, still readable
  QPushButton* noneRow = optionRow({}, QStringLiteral("None"), none, kNoneGrey, muted, false);
  connect(noneRow, &QPushButton::clicked, this, [this] { choose(QString()); });
  m_options.push_back(noneRow);
  layout->addWidget(noneRow);
}

// An empty string means the user chose no label; nullopt means the dialog was cancelled and the
// label should stay as it is.
QCoro::Task<std::optional<QString>> ActLabelPickerDialog::show(QWidget* anchor, state::SharedRef ref,
                                                               std::optional<QString> currentLabel, QStringList labels) {
  if (!anchor) co_return std::nullopt;
  auto shown = showOverlayDialog(anchor, new ActLabelPickerDialog(ref, currentLabel, labels));
  const auto answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// ---- existing chapters

ExistingChaptersDialog::ExistingChaptersDialog(const Theme& theme, int count, const QString& draftName, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Draft Has Existing Chapters"), new QLabel,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            new QPushButton(QStringLiteral("Append")),
                                            new QPushButton(QStringLiteral("Replace"))},
                      480, parent) {
  setObjectName(QStringLiteral("plotExistingChaptersDialog"));
  m_message = qobject_cast<QLabel*>(content());
  m_message->setTextFormat(Qt::PlainText);  // the draft name is the author's text
  m_message->setWordWrap(true);
  m_message->setText(QStringLiteral("\"%1\" already contains %2 %3. Remove them before copying, or add the plot "
                                    "chapters alongside the existing ones?")
                         .arg(draftName)
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral("chapter") : QStringLiteral("chapters")));
  m_message->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.7)));
  m_cancel = actionOf(this, "secondary");
  // Append and Replace are plain buttons without an "actionKind", so they are found by their text.
  // The strings here must match those given to the base class, or the pointers are not set.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Append") m_append = b;
    if (b->text() == u"Replace") m_replace = b;
  }
  paintFilledButton(theme, m_append, theme.accent);
  paintFilledButton(theme, m_replace, kReplaceDanger);
  m_replace->setProperty("danger", true);
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_append, &QPushButton::clicked, this, [this] {
    if (!isFinished()) closeWith(false);
  });
  connect(m_replace, &QPushButton::clicked, this, [this] {
    if (!isFinished()) closeWith(true);
  });
}

// The answer has three states: nullopt for cancel, false for append, true for replace. Callers
// must test for a value before reading the bool, or a cancel looks like an append.
QCoro::Task<std::optional<bool>> promptExistingChapters(QWidget* anchor, state::SharedRef ref, int count,
                                                        QString draftName) {
  if (!anchor) co_return std::nullopt;
  auto shown = showOverlayDialog(anchor, new ExistingChaptersDialog(themeOf(ref), count, draftName));
  const auto answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

}  // namespace qv::plotting
