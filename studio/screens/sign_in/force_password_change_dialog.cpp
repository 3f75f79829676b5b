/*
 * Shows a card that asks for a new password and stores it through the client, or signs the device
 * out instead. Each edit in the password fields runs render(), which derives the error line, the
 * enabled states and the spinner from _submitting, _error and the fields' validity. Submitting
 * sets _submitting first, awaits the client and then either closes with true or puts the failure
 * text on the card for another try. Signing out closes with false once the session manager is
 * done.
 */
#include "studio/screens/sign_in/force_password_change_dialog.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/screens/sign_in/password_field.h"
#include "client/protocol/client.h"
#include "studio/screens/sign_in/new_password_fields.h"
#include "studio/theme/quorvanta_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

ForcePasswordChangeDialog::ForcePasswordChangeDialog(Client& client, SignInManager& session, QWidget* parent)
    : OverlayDialog(parent), m_client(client), m_session(session) {
  setObjectName(QStringLiteral("forcePasswordChangeDialog"));
  setDismissible(false);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_card = new QWidget(this);
  m_card->setObjectName(QStringLiteral("forcePasswordChangeCard"));
  followScopedStyleSheet(m_card);  // the rules for what the card holds
  m_card->setAttribute(Qt::WA_StyledBackground, true);
  outer->addWidget(m_card);

  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(0);

  auto* title = new QLabel(QStringLiteral("Set a new password"), m_card);
  title->setObjectName(QStringLiteral("forcePasswordTitle"));
  column->addWidget(title);
  column->addSpacing(8);
  auto* intro = new QLabel(QStringLiteral("For security, you must set a new password before continuing."), m_card);
  intro->setWordWrap(true);
  column->addWidget(intro);
  column->addSpacing(20);

  m_fields = new NewPasswordFields(m_card);
  m_password = m_fields->passwordField();
  m_confirmation = m_fields->confirmationField();
  m_mismatch = m_fields->mismatchLabel();
  column->addWidget(m_fields);
  m_errorLabel = new QLabel(m_card);
  m_errorLabel->setProperty("formText", "error");
  // Failure text is shown literally, so characters that look like markup are not interpreted as
  // rich text.
  m_errorLabel->setTextFormat(Qt::PlainText);
  m_errorLabel->setWordWrap(true);
  column->addWidget(m_errorLabel);
  column->addSpacing(20);

  m_submit = new QPushButton(QStringLiteral("Set password"), m_card);
  m_submit->setCursor(Qt::PointingHandCursor);
  // The spinner lies in a layout inside the button, centred where the caption was; render()
  // empties the caption while the spinner shows.
  auto* submitLayout = new QHBoxLayout(m_submit);
  submitLayout->setContentsMargins(0, 0, 0, 0);
  m_spinner = new BusyRing(QColor(Qt::white), 20, 2, m_submit);
  submitLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_spinner->hide();
  column->addWidget(m_submit);
  column->addSpacing(8);
  m_signOut = new QPushButton(QStringLiteral("Sign out instead"), m_card);
  m_signOut->setProperty("buttonKind", "text");
  m_signOut->setCursor(Qt::PointingHandCursor);
  column->addWidget(m_signOut);

  connect(m_fields, &NewPasswordFields::changed, this, &ForcePasswordChangeDialog::render);
  connect(m_submit, &QPushButton::clicked, this, &ForcePasswordChangeDialog::_submit);
  connect(m_signOut, &QPushButton::clicked, this, &ForcePasswordChangeDialog::_signOutInstead);
  connect(m_confirmation, &QLineEdit::returnPressed, this, &ForcePasswordChangeDialog::_submit);
  render();
}

// Leaves 32 px of the window's width free: a 1000 px window gives 420, a 400 px one gives 368, and
// one narrower than 32 px gives 0. The height follows the wrapped text at that width, falls back
// to the size hint when there is no height for width, and stops at the window's height.
void ForcePasswordChangeDialog::fitTo(const QSize& window) {
  const int width = qMin(420, qMax(0, window.width() - 32));
  setFixedWidth(width);
  // Labels just shown or hidden change the layout, so it is brought up to date before a height is
  // asked for.
  layout()->activate();
  setFixedHeight(qMin(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(), window.height()));
}

bool ForcePasswordChangeDialog::_isValid() const { return m_fields->isValid(); }

std::vector<bool> ForcePasswordChangeDialog::requirementMarks() const { return m_fields->requirementMarks(); }

void ForcePasswordChangeDialog::render() {
  m_errorLabel->setVisible(_error.has_value());
  if (_error) m_errorLabel->setText(*_error);
  m_password->setEnabled(!_submitting);
  m_confirmation->setEnabled(!_submitting);
  m_signOut->setEnabled(!_submitting);
  m_submit->setEnabled(_isValid() && !_submitting);
  m_submit->setText(_submitting ? QString() : QStringLiteral("Set password"));
  m_spinner->setVisible(_submitting);
  // An error line that appears or goes changes the height needed, so a dialog already on screen is
  // fitted again.
  if (isVisible() && parentWidget()) fitTo(parentWidget()->size());
}

void ForcePasswordChangeDialog::_submit() {
  // Return in the confirmation field arrives here whatever the state of the button, so both
  // conditions are checked again.
  if (!_isValid() || _submitting) return;
  _submitting = true;
  _error.reset();
  render();
  startUserAction(this, QStringLiteral("setting password"), submitTask(m_password->text()));
}

QCoro::Task<void> ForcePasswordChangeDialog::submitTask(QString password) {
  // The dialog can be gone by the time the client answers; nothing of it is touched then.
  QPointer<ForcePasswordChangeDialog> self(this);
  std::optional<QString> failure;
  try {
    co_await m_client.author.setMyPassword(password);
  } catch (...) {
    failure = userFailureText(QStringLiteral("Could not update password: "), std::current_exception());
  }
  if (!self) co_return;
  if (!failure) {
    closeWith(true);  // still submitting: the dialog is on its way out
    co_return;
  }
  _error = failure;
  _submitting = false;
  render();
}

void ForcePasswordChangeDialog::_signOutInstead() {
  if (_submitting) return;
  startUserAction(this, QStringLiteral("signing out"), signOutTask());
}

QCoro::Task<void> ForcePasswordChangeDialog::signOutTask() {
  QPointer<ForcePasswordChangeDialog> self(this);
  co_await m_session.signOutDevice();
  if (self) closeWith(false);
}

}  // namespace qv
