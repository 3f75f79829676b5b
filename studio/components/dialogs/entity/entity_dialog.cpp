/*
 * Provides the common frame of the entity dialogs: labelled fields with inline errors, a row of
 * action buttons, and one guarded path for writing. A submit passes the busy check and
 * validateForm() before it reaches onSubmit(), where a dialog hands its write to runWrite(). That
 * sets the busy state, waits, and then either closes with the result or reports the failure and
 * unlocks the form. The busy flag drives both the guard against a second write and the look of the
 * controls. The show functions at the end take over the dialog and turn its answer into an
 * optional value.
 */
#include "studio/components/dialogs/entity/entity_dialog.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/snack_bar_host.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace entity_dialog {
namespace {

// Shared by text fields and choices so that their captions look alike. Plain text format shows any
// markup in a label literally.
QLabel* fieldCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

}  // namespace
}  // namespace entity_dialog

EntityTextField::EntityTextField(const Theme& theme, const QString& label, const QString& hint, const QIcon& icon,
                                 const QString& text, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(entity_dialog::fieldCaption(label, this));
  m_edit = new QLineEdit(text, this);
  // Has to run before the ink colour is added, because that step appends to the style sheet found
  // on the field.
  QuorvantaDialog::inputDecoration(theme, m_edit, label, hint, icon);
  // Typed text in the palette's ink, whatever the field's sheet says.
  m_edit->setStyleSheet(m_edit->styleSheet() + QStringLiteral(" QLineEdit { color: %1; }").arg(theme.inkBlack.name()));
  column->addWidget(m_edit);
  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("fieldError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: #B3261E; font-size: 12px;"));
  // A hidden label takes no room in the column, so the form grows only when there is a message.
  m_error->hide();
  column->addWidget(m_error);
}

QString EntityTextField::text() const { return m_edit->text(); }

QString EntityTextField::trimmed() const { return m_edit->text().trimmed(); }

bool EntityTextField::validate() {
  // The rule sees the raw text, untrimmed. A field without a rule always passes, and any message
  // set earlier is cleared.
  setError(m_rule ? m_rule(m_edit->text()) : std::nullopt);
  return !error();
}

// No value clears and hides the message. An empty text still counts as an error, since validate()
// asks only whether a message exists.
void EntityTextField::setError(const std::optional<QString>& message) {
  m_message = message;
  m_error->setText(message.value_or(QString()));
  m_error->setVisible(message.has_value());
}

std::optional<QString> EntityTextField::error() const { return m_message; }

// Blanks do not count as content: "   " gets the message, " A " passes. The returned rule holds
// its own copy of the message.
EntityTextField::Rule requiredText(QString message) {
  return [message = std::move(message)](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return message;
    return std::nullopt;
  };
}

// The new box becomes the parent of the choice. The caption is a separate label, so its text is
// also set as the accessible name.
QWidget* labelledChoice(const QString& label, QComboBox* choice, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(entity_dialog::fieldCaption(label, box));
  choice->setParent(box);
  choice->setAccessibleName(label);
  column->addWidget(choice);
  return box;
}

// The action widget is created here, ahead of the real constructor, because it must be passed to
// the base class and also kept in m_actions.
EntityDialog::EntityDialog(state::Ref& ref, const QString& title, int width, QWidget* parent)
    : EntityDialog(ref, title, width, parent, new QWidget) {}

EntityDialog::EntityDialog(state::Ref& ref, const QString& title, int width, QWidget* parent, QWidget* actions)
    : QuorvantaDialog(ref, title, new QWidget, std::vector<QWidget*>{actions}, width, parent),
      m_ref(ref.shared_from_this()),
      m_actions(actions) {
  m_form = new QVBoxLayout(content());
  m_form->setContentsMargins(0, 0, 0, 0);
  m_form->setSpacing(16);
  // The row gets its layout at construction, so actionRow() and the cast in addActions() can rely
  // on it being a QHBoxLayout.
  auto* buttons = new QHBoxLayout(m_actions);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
}

EntityDialog::~EntityDialog() = default;

// Meant to be called once: a second call would add another set of buttons, and renderBusy() would
// reach only the newer set.
void EntityDialog::addActions(const QString& primaryLabel, bool cancelWhileBusy, CancelResult cancelResult,
                              bool spinner) {
  auto* buttons = static_cast<QHBoxLayout*>(m_actions->layout());
  m_cancelWhileBusy = cancelWhileBusy;
  m_cancel = QuorvantaDialog::actionButton(
      QStringLiteral("Cancel"),
      [this, cancelResult] {
        // A caller using boolResult() gets false from the first and no value from the second.
        if (cancelResult == CancelResult::falseValue) closeWith(false);
        else closeWithoutResult();
      },
      false);
  m_cancel->setParent(m_actions);
  m_cancel->setObjectName(QStringLiteral("entityCancel"));
  m_primary = QuorvantaDialog::actionButton(primaryLabel, [this] { submit(); }, true);
  m_primary->setParent(m_actions);
  m_primary->setObjectName(QStringLiteral("entityPrimary"));
  buttons->addWidget(m_cancel);
  buttons->addSpacing(12);
  buttons->addWidget(m_primary);
  if (spinner) {
    // While busy the ring twin takes the button's place.
    m_primaryBusy = QuorvantaDialog::actionButton(primaryLabel, {}, true, true);
    // The twin was made with an empty callback, so a click on it does nothing.
    m_primaryBusy->setParent(m_actions);
    m_primaryBusy->setObjectName(QStringLiteral("entityPrimaryBusy"));
    m_primaryBusy->hide();
    buttons->addWidget(m_primaryBusy);
  }
}

QLabel* EntityDialog::addIntro(const QString& text) {
  auto* intro = new QLabel(text, content());
  intro->setTextFormat(Qt::PlainText);
  intro->setWordWrap(true);
  QFont font = intro->font();
  font.setPixelSize(14);
  intro->setFont(font);
  m_form->addWidget(intro);
  m_form->addSpacing(8);  // with the form's spacing, the 24-pixel gap below the line
  return intro;
}

EntityTextField* EntityDialog::addField(const QString& label, const QString& hint, const QIcon& icon,
                                        const QString& text, bool submits) {
  auto* field = new EntityTextField(theme(), label, hint, icon, text, content());
  m_form->addWidget(field);
  // The earlier field's own setting decides the link. With A not submitting and B submitting,
  // Enter in A moves to B and Enter in B submits. Fields made without this method are neither
  // linked nor checked by the base class.
  if (!m_fields.empty()) {
    EntityTextField* previous = m_fields.back();
    // Enter in a field that does not submit moves on to the next one.
    if (!previous->property("submits").toBool())
      connect(previous->edit(), &QLineEdit::returnPressed, field->edit(), [e = field->edit()] { e->setFocus(); });
  }
  field->setProperty("submits", submits);
  if (submits) connect(field->edit(), &QLineEdit::returnPressed, this, &EntityDialog::submit);
  m_fields.push_back(field);
  return field;
}

QHBoxLayout* EntityDialog::actionRow() const { return static_cast<QHBoxLayout*>(m_actions->layout()); }

// Takes effect the next time renderBusy() runs. It wins over both the field list and the widgets
// registered for disabling.
void EntityDialog::keepEnabledWhileBusy(QWidget* widget) { m_keptEnabled.push_back(widget); }

void EntityDialog::focusOnOpen(QWidget* widget) {
  // A zero timer waits for the next turn of the event loop, so a constructor can ask for focus
  // before the dialog is shown. The timer is dropped if the widget is destroyed first.
  QTimer::singleShot(0, widget, [w = QPointer<QWidget>(widget)] {
    if (w) w->setFocus();
  });
}

bool EntityDialog::validateForm() {
  bool ok = true;
  // validate() comes first in the expression; with the operands swapped, the first failure would
  // keep later fields from showing their messages.
  for (EntityTextField* field : m_fields) ok = field->validate() && ok;
  return ok;
}

void EntityDialog::submit() {
  // The busy flag is the guard against a second write, also for fields left enabled while busy.
  if (m_busy || isFinished()) return;
  if (!validateForm()) return;
  onSubmit();
}

void EntityDialog::reportFailure(const QString& message) {
  SnackBarHost::showMessage(this, message, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
}

void EntityDialog::setBusy(bool busy) {
  // Set before rendering, because the rendering reads the flag.
  m_busy = busy;
  renderBusy();
}

void EntityDialog::renderBusy() {
  auto kept = [this](QWidget* w) { return std::find(m_keptEnabled.begin(), m_keptEnabled.end(), w) != m_keptEnabled.end(); };
  for (EntityTextField* field : m_fields) {
    if (!kept(field)) field->setEnabled(!m_busy);
  }
  for (const auto& w : m_busyDisabled) {
    // A registered widget may be gone by now, hence the null test.
    if (w && !kept(w)) w->setEnabled(!m_busy);
  }
  // Where Cancel stays usable, the dialog can be closed during a write; _run() is prepared for
  // that.
  if (m_cancel) m_cancel->setEnabled(m_cancelWhileBusy || !m_busy);
  if (m_primary) {
    m_primary->setEnabled(!m_busy);
    if (m_primaryBusy) {
      // Without a twin the button stays visible and is merely disabled.
      m_primary->setVisible(!m_busy);
      m_primaryBusy->setVisible(m_busy);
    }
  }
}

void EntityDialog::runWrite(QString errorPrefix, QCoro::Task<QVariant> write) {
  // The task is dropped and the coroutine finishes on its own. The write was already started by
  // the caller's call, up to its first wait.
  _run(this, m_ref, std::move(errorPrefix), std::move(write));
}

// The dialog needs no test before the first wait, since this part runs inside runWrite(). The ref
// parameter keeps the state alive until the write has ended.
QCoro::Task<void> EntityDialog::_run(QPointer<EntityDialog> self, std::shared_ptr<state::Ref> ref, QString prefix,
                                     QCoro::Task<QVariant> write) {
  self->setBusy(true);
  // Kept before the write, so that a failure can still be told after the dialog went away.
  const QPointer<QWidget> window = self->reportsAfterClose() ? self->window() : nullptr;
  std::optional<QVariant> result;
  std::exception_ptr failure;
  try {
    result = co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  // The write finished; whatever follows touches the dialog only while it is still open.
  if (!self || self->isFinished()) {
    // The window is null when the dialog does not report after closing, or when the window itself
    // is gone. A success after closing is passed over in silence.
    if (failure && window)
      SnackBarHost::showMessage(window, userFailureText(prefix, failure), SnackBarHost::kDefaultDuration,
                                QStringLiteral("error"));
    co_return;
  }
  if (failure) {
    // The dialog stays open with its entries and is unlocked, so the author can try again.
    self->reportFailure(userFailureText(prefix, failure));
    self->setBusy(false);
    co_return;
  }
  self->setBusy(false);
  // The result is certain to be set here: either the wait assigned it or a failure was stored and
  // handled above.
  self->closeWith(*result);
  (void)ref;
}

// Takes ownership of the dialog. Without an anchor it is deleted unshown, and the answer is the
// same as for a dialog closed without a result.
QCoro::Task<std::optional<QVariant>> showEntityDialog(QWidget* anchor, EntityDialog* dialog) {
  if (!anchor) {
    delete dialog;
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  co_return co_await std::move(shown);
}

// Keeps "no answer" apart from an explicit false.
std::optional<bool> boolResult(const std::optional<QVariant>& answer) {
  if (!answer) return std::nullopt;
  return answer->toBool();
}

QCoro::Task<std::optional<bool>> showEntityDialogForBool(QWidget* anchor, EntityDialog* dialog) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  co_return boolResult(co_await std::move(shown));
}

}  // namespace qv
