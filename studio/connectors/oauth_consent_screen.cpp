/*
 * Lets the author answer a connector's request, with the state held in m_submitting, m_failed and
 * m_done. _submit marks the decision as running and starts runDecision, which waits for it and
 * records success or failure; render then derives from the flags which widgets are visible. A
 * failure leads back to _submit through Retry, while success is final and leaves only Continue.
 */
#include "studio/connectors/oauth_consent_screen.h"

#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

// Client id, resource and scopes are text from elsewhere. A QLabel left on its automatic format
// would render tags found in them; as plain text they appear character by character.
QLabel* plain(const QString& text, QWidget* parent, const QString& style = {}) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

}  // namespace

QString consentScopeText(const QString& scope) {
  if (scope == QLatin1String("workspace:read")) return QStringLiteral("Read your Quorvanta workspace");
  if (scope == QLatin1String("workspace:write")) return QStringLiteral("Create and edit Quorvanta content");
  if (scope == QLatin1String("workspace:delete")) return QStringLiteral("Permanently delete Quorvanta content");
  // An unknown scope is shown raw, so the author still sees that it was asked for.
  return scope;
}

OAuthConsentScreen::OAuthConsentScreen(const Theme& theme, QString clientId, QString resource,
                                       std::vector<QString> scopes, Decision allow, Decision deny, QWidget* parent)
    : QWidget(parent), m_allowDecision(std::move(allow)), m_denyDecision(std::move(deny)) {
  setObjectName(QStringLiteral("oauthConsentScreen"));
  auto* page = new QVBoxLayout(this);
  page->addStretch(1);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("oauthConsentCard"));
  card->setMaximumWidth(560);
  // The object name in the selector matters: QLabel is a QFrame too, so a bare QFrame rule would
  // draw the border and background around each label in the card.
  card->setStyleSheet(QStringLiteral("QFrame#oauthConsentCard { background:%1; border:1px solid %2; border-radius:16px; }")
                          .arg(cssColor(theme.surface1), cssColor(theme.ink, 0.12)));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(28, 24, 28, 20);
  column->setSpacing(8);
  column->addWidget(plain(QStringLiteral("Quorvanta Connector"), card, QStringLiteral("font-size:18px;font-weight:700;")));
  column->addWidget(plain(QStringLiteral("An LLM is requesting permission to access your workspace."), card));
  const QString heading = QStringLiteral("font-weight:700;margin-top:6px;");
  column->addWidget(plain(QStringLiteral("Client:"), card, heading));
  m_client = plain(clientId, card);
  column->addWidget(m_client);
  column->addWidget(plain(QStringLiteral("Resource:"), card, heading));
  m_resource = plain(resource, card);
  column->addWidget(m_resource);
  column->addWidget(plain(QStringLiteral("Requested permissions:"), card, heading));
  QStringList lines;
  for (const QString& scope : scopes) lines << QStringLiteral("• ") + consentScopeText(scope);
  m_scopes = plain(lines.join(u'\n'), card);
  column->addWidget(m_scopes);
  m_failure = plain(QStringLiteral("We could not complete this consent request. Try again."), card,
                    QStringLiteral("color:#8A4A4A;"));
  column->addWidget(m_failure);
  m_outcome = plain(QString(), card, QStringLiteral("font-weight:700;"));
  column->addWidget(m_outcome);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  m_spinner = new BusyRing(theme.accent, 22, 2.5, card);
  actions->addWidget(m_spinner);
  m_deny = QuorvantaDialog::actionButton(QStringLiteral("Deny"), [this] { _submit(false); }, false);
  m_allow = QuorvantaDialog::actionButton(QStringLiteral("Allow"), [this] { _submit(true); });
  // m_lastAllow is read at the click, so Retry repeats the choice that failed, be it Allow or
  // Deny.
  m_retry = QuorvantaDialog::actionButton(QStringLiteral("Retry"), [this] { _submit(m_lastAllow); });
  m_continue = QuorvantaDialog::actionButton(QStringLiteral("Continue"), [this] { emit continued(); });
  for (QPushButton* button : {m_deny, m_allow, m_retry, m_continue}) actions->addWidget(button);
  column->addLayout(actions);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  // With stretches 1:4:1 the card gets about two thirds of the width, until it reaches its maximum
  // of 560 at a page width of about 840.
  centre->addWidget(card, 4);
  centre->addStretch(1);
  page->addLayout(centre);
  page->addStretch(1);
  // Must follow addLayout above, which gives the buttons their parent: a parentless widget made
  // visible opens as a window of its own. With all flags false, this first call shows Allow and
  // Deny.
  render();
}

void OAuthConsentScreen::render() {
  m_failure->setVisible(m_failed && !m_submitting);
  m_outcome->setVisible(m_done);
  m_spinner->setVisible(m_submitting);
  const bool choosing = !m_submitting && !m_failed && !m_done;
  m_allow->setVisible(choosing);
  m_deny->setVisible(choosing);
  m_retry->setVisible(!m_submitting && m_failed);
  m_continue->setVisible(m_done);
}

void OAuthConsentScreen::_submit(bool allow) {
  // Drops a second click during the wait and any call after success. m_failed is not tested, since
  // Retry comes through here.
  if (m_submitting || m_done) return;
  m_submitting = true;
  m_failed = false;
  m_lastAllow = allow;
  // The flags are set and drawn before the task is created, because a QCoro task runs at once up
  // to its first wait and may even finish there. Setting them afterwards would overwrite its
  // result.
  render();
  startBackground(QStringLiteral("answering a connector"), runDecision(this, allow ? m_allowDecision : m_denyDecision, allow));
}

// Static, with a guarded pointer and its own copy of the decision, so the screen may be deleted
// during the wait; the result is then simply not shown.
QCoro::Task<void> OAuthConsentScreen::runDecision(QPointer<OAuthConsentScreen> self, Decision decision, bool allow) {
  bool ok = true;
  try {
    // The call itself is inside the try as well, so an empty Decision, which throws when called,
    // also ends as a failure.
    co_await decision();
  } catch (...) {
    ok = false;
  }
  if (!self) co_return;
  self->m_submitting = false;
  self->m_failed = !ok;
  self->m_done = ok;
  if (ok) self->m_outcome->setText(allow ? QStringLiteral("Access allowed.") : QStringLiteral("Access denied."));
  self->render();
}

}  // namespace qv
