#include "studio/screens/sign_in/force_password_change_dialog.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/screens/sign_in/password_field.h"
#include "client/protocol/client.h"
#include "studio/screens/sign_in/password_requirements.h"
#include "studio/theme/quorvanta_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

QPixmap requirementMark(bool met) {
  QPixmap pixmap(32, 32);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = met ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFF9E9E9E);
  p.setPen(QPen(color, 1.4));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  if (met) {
    p.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7.0, 10.4), QPointF(11.4, 5.6)}));
  } else {
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  }
  return pixmap;
}

void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
}

}  // namespace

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

  m_password = new PasswordField(m_card);
  m_password->setPlaceholderText(QStringLiteral("New password"));
  m_password->setAccessibleName(QStringLiteral("New password"));
  column->addWidget(m_password);
  column->addSpacing(12);
  m_confirmation = new PasswordField(m_card);
  m_confirmation->setPlaceholderText(QStringLiteral("Confirm password"));
  m_confirmation->setAccessibleName(QStringLiteral("Confirm password"));
  column->addWidget(m_confirmation);
  column->addSpacing(8);

  for (const auto& rule : defaultPasswordRequirements()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 4, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(m_card);
    icon->setFixedSize(16, 16);
    auto* label = new QLabel(rule.label, m_card);
    row->addWidget(icon);
    row->addWidget(label, 1);
    column->addLayout(row);
    m_requirementIcons.push_back(icon);
    m_requirementLabels.push_back(label);
  }

  m_mismatch = new QLabel(QStringLiteral("Passwords do not match."), m_card);
  m_mismatch->setProperty("formText", "error");
  column->addSpacing(8);
  column->addWidget(m_mismatch);
  m_errorLabel = new QLabel(m_card);
  m_errorLabel->setProperty("formText", "error");
  m_errorLabel->setTextFormat(Qt::PlainText);
  m_errorLabel->setWordWrap(true);
  column->addWidget(m_errorLabel);
  column->addSpacing(20);

  m_submit = new QPushButton(QStringLiteral("Set password"), m_card);
  m_submit->setCursor(Qt::PointingHandCursor);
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

  connect(m_password, &QLineEdit::textChanged, this, &ForcePasswordChangeDialog::render);
  connect(m_confirmation, &QLineEdit::textChanged, this, &ForcePasswordChangeDialog::render);
  connect(m_submit, &QPushButton::clicked, this, &ForcePasswordChangeDialog::_submit);
  connect(m_signOut, &QPushButton::clicked, this, &ForcePasswordChangeDialog::_signOutInstead);
  connect(m_confirmation, &QLineEdit::returnPressed, this, &ForcePasswordChangeDialog::_submit);
  render();
}

void ForcePasswordChangeDialog::fitTo(const QSize& window) {
  const int width = qMin(420, qMax(0, window.width() - 32));
  setFixedWidth(width);
  layout()->activate();
  setFixedHeight(qMin(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(), window.height()));
}

bool ForcePasswordChangeDialog::_isValid() const {
  return isValidNewPassword(m_password->text(), m_confirmation->text());
}

std::vector<bool> ForcePasswordChangeDialog::requirementMarks() const {
  std::vector<bool> marks;
  for (const auto& rule : defaultPasswordRequirements()) marks.push_back(rule.passes(m_password->text()));
  return marks;
}

void ForcePasswordChangeDialog::render() {
  const QString password = m_password->text();
  const auto& rules = defaultPasswordRequirements();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const bool met = rules[i].passes(password);
    m_requirementIcons[i]->setPixmap(requirementMark(met));
    m_requirementLabels[i]->setProperty("requirement", met && !password.isEmpty() ? "met" : "unmet");
    repolish(m_requirementLabels[i]);
  }
  const QString confirmation = m_confirmation->text();
  m_mismatch->setVisible(!confirmation.isEmpty() && confirmation != password);
  m_errorLabel->setVisible(_error.has_value());
  if (_error) m_errorLabel->setText(*_error);
  m_password->setEnabled(!_submitting);
  m_confirmation->setEnabled(!_submitting);
  m_signOut->setEnabled(!_submitting);
  m_submit->setEnabled(_isValid() && !_submitting);
  m_submit->setText(_submitting ? QString() : QStringLiteral("Set password"));
  m_spinner->setVisible(_submitting);
  if (isVisible() && parentWidget()) fitTo(parentWidget()->size());
}

void ForcePasswordChangeDialog::_submit() {
  if (!_isValid() || _submitting) return;
  _submitting = true;
  _error.reset();
  render();
  startUserAction(this, QStringLiteral("setting password"), submitTask(m_password->text()));
}

QCoro::Task<void> ForcePasswordChangeDialog::submitTask(QString password) {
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
