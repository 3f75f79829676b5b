/*
 * Switches a stack between the content, a loading page, an error text and a consent screen. A
 * request is loaded once the gate is shown: startLoad runs runLoad, which ends on the error text
 * or in showConsent. The screen's buttons run decide, and its continued signal brings the content
 * back. The coroutines are static and hold their own copies, because the gate may be deleted while
 * they wait.
 */
#include "studio/connectors/oauth_consent_gate.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/connectors/oauth_consent_redirect.h"
#include "studio/connectors/oauth_consent_screen.h"
#include "studio/providers/app_session.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

// An empty redirect becomes redirectToConsentCallback. Nothing is loaded here, so a gate that is
// built but not shown sends no request.
OAuthConsentGate::OAuthConsentGate(state::Ref& ref, std::optional<OAuthConsentRequest> request, QWidget* content,
                                   Redirect redirect, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_request(std::move(request)),
      m_redirect(redirect ? std::move(redirect) : Redirect(&redirectToConsentCallback)),
      m_content(content) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("oauthConsentGate"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  // The stack becomes the content's parent, so the content is deleted along with the gate.
  m_stack->addWidget(m_content);
  m_loading = new QWidget(m_stack);
  auto* loadingColumn = new QVBoxLayout(m_loading);
  loadingColumn->addWidget(new BusyRing(theme.accent, 28, 3, m_loading), 0, Qt::AlignCenter);
  m_stack->addWidget(m_loading);
  m_invalid = new QLabel(QStringLiteral("This consent request is invalid or has expired."), m_stack);
  m_invalid->setAlignment(Qt::AlignCenter);
  m_stack->addWidget(m_invalid);
  m_stack->setCurrentWidget(m_request ? m_loading : m_content);
}

OAuthConsentScreen* OAuthConsentGate::consentScreen() const { return m_screen; }

OAuthConsentGate::Page OAuthConsentGate::page() const {
  QWidget* shown = m_stack->currentWidget();
  if (shown == m_content) return Page::content;
  if (shown == m_loading) return Page::loading;
  if (shown == m_invalid) return Page::invalid;
  // Only consent screens join the stack after the three fixed pages, so a widget that matches none
  // of those is one.
  return Page::consent;
}

void OAuthConsentGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_request && !m_loadStarted) startLoad();
}

void OAuthConsentGate::showRequest(OAuthConsentRequest request) {
  m_request = request;
  m_loadStarted = false;
  if (m_screen) m_screen->deleteLater();
  m_stack->setCurrentWidget(m_loading);
  if (isVisible()) startLoad();
}

void OAuthConsentGate::startLoad() {
  // Set before the task starts, so hiding and showing the gate during the wait does not load the
  // same request twice. Both callers make sure that m_request holds a value.
  m_loadStarted = true;
  m_stack->setCurrentWidget(m_loading);
  startBackground(QStringLiteral("loading a connector's consent request"),
                  runLoad(this, m_ref, ++m_generation, m_request->requestId));
}

QCoro::Task<void> OAuthConsentGate::runLoad(QPointer<OAuthConsentGate> self, std::shared_ptr<state::Ref> ref,
                                            int generation, Uuid requestId) {
  std::optional<ConnectorOAuthConsent> consent;
  try {
    ConnectorOAuthConsent loaded = co_await clientOf(*ref).connectorOAuth.getPendingConsent(requestId);
    consent = std::move(loaded);
  } catch (...) {
    // Any failure: the request is not one the author can answer.
  }
  // The gate must be checked before it is touched, as it may have gone during the wait. If load 2
  // began while load 1 was waiting, load 1 finds generation 1 against 2 and stops without changing
  // the page.
  if (!self || generation != self->m_generation) co_return;
  if (!consent) {
    self->m_stack->setCurrentWidget(self->m_invalid);
    co_return;
  }
  self->showConsent(*consent);
}

// A failed call throws out of here into OAuthConsentScreen::runDecision, which then offers Retry.
// The redirect therefore runs only after the server has answered.
QCoro::Task<void> OAuthConsentGate::decide(state::SharedRef ref, Uuid requestId, bool approve, Redirect redirect) {
  Client& client = clientOf(*ref);
  QString answer;
  if (approve) {
    answer = co_await client.connectorOAuth.approveConsent(requestId);
  } else {
    answer = co_await client.connectorOAuth.denyConsent(requestId);
  }
  if (redirect) redirect(answer);
}

void OAuthConsentGate::showConsent(const ConnectorOAuthConsent& consent) {
  const Uuid requestId = m_request->requestId;
  // Copied into locals so that the lambdas capture values and not the gate.
  const state::SharedRef ref = m_ref;
  const Redirect redirect = m_redirect;
  auto* screen = new OAuthConsentScreen(
      themeOf(m_ref), consent.clientId, consent.resource, consent.scopes,
      [ref, requestId, redirect] { return decide(ref, requestId, true, redirect); },
      [ref, requestId, redirect] { return decide(ref, requestId, false, redirect); }, m_stack);
  m_screen = screen;
  m_stack->addWidget(screen);
  m_stack->setCurrentWidget(screen);
  connect(screen, &OAuthConsentScreen::continued, this, [this] {
    m_stack->setCurrentWidget(m_content);
    // The signal comes from a button inside this screen, so the screen must outlive the slot;
    // deleteLater waits for the event loop.
    if (m_screen) m_screen->deleteLater();
  });
}

}  // namespace qv
