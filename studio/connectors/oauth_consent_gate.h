#pragma once

// Stands between the signed-in home page and its content: with a connector's consent request it loads
// the pending consent once and shows it in place of the content until the author has decided.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/connector_oauth_consent.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/connectors/oauth_consent_request.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace qv {

class Client;
class OAuthConsentScreen;
namespace state {
class Ref;
}

class OAuthConsentGate : public QWidget {
  Q_OBJECT
 public:
  using Redirect = std::function<void(const QString& answer)>;
  OAuthConsentGate(state::Ref& ref, std::optional<OAuthConsentRequest> request, QWidget* content,
                   Redirect redirect = {}, QWidget* parent = nullptr);

  // A request that arrived later (a second studio process handed it over): the gate starts afresh
  // with it, as a new gate would, and loads its consent once.
  void showRequest(OAuthConsentRequest request);

  enum class Page { content, loading, invalid, consent };
  Page page() const;
  QWidget* content() const { return m_content; }
  OAuthConsentScreen* consentScreen() const;
  QLabel* invalidLabel() const { return m_invalid; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static QCoro::Task<void> runLoad(QPointer<OAuthConsentGate> self, std::shared_ptr<state::Ref> ref, int generation,
                                   Uuid requestId);
  static QCoro::Task<void> decide(state::SharedRef ref, Uuid requestId, bool approve, Redirect redirect);
  void startLoad();
  void showConsent(const ConnectorOAuthConsent& consent);

  std::shared_ptr<state::Ref> m_ref;
  std::optional<OAuthConsentRequest> m_request;
  Redirect m_redirect;
  QStackedWidget* m_stack;
  QWidget* m_content;
  QWidget* m_loading;
  QLabel* m_invalid;
  QPointer<OAuthConsentScreen> m_screen;
  bool m_loadStarted = false;
  int m_generation = 0;
};

}  // namespace qv
