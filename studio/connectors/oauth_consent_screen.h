#pragma once

// Who asks for which permissions, with Allow and Deny; a failed decision offers Retry, a decision made
// shows its outcome and Continue.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

struct Theme;

class BusyRing;

// "workspace:read" and its kin in the author's words; any other scope as it stands.
QString consentScopeText(const QString& scope);

class OAuthConsentScreen : public QWidget {
  Q_OBJECT
 public:
  using Decision = std::function<QCoro::Task<void>()>;
  OAuthConsentScreen(const Theme& theme, QString clientId, QString resource, std::vector<QString> scopes,
                     Decision allow, Decision deny, QWidget* parent = nullptr);

  bool isSubmitting() const { return m_submitting; }
  bool hasFailed() const { return m_failed; }
  QLabel* clientLabel() const { return m_client; }
  QLabel* resourceLabel() const { return m_resource; }
  QLabel* scopesLabel() const { return m_scopes; }
  QLabel* failureLabel() const { return m_failure; }
  QLabel* outcomeLabel() const { return m_outcome; }
  QPushButton* allowButton() const { return m_allow; }
  QPushButton* denyButton() const { return m_deny; }
  QPushButton* retryButton() const { return m_retry; }
  QPushButton* continueButton() const { return m_continue; }

  void _submit(bool allow);

 signals:
  // The author read the outcome and goes on to the home page.
  void continued();

 private:
  static QCoro::Task<void> runDecision(QPointer<OAuthConsentScreen> self, Decision decision, bool allow);
  void render();

  Decision m_allowDecision;
  Decision m_denyDecision;
  bool m_submitting = false;
  bool m_failed = false;
  bool m_done = false;
  bool m_lastAllow = true;
  QLabel* m_client;
  QLabel* m_resource;
  QLabel* m_scopes;
  QLabel* m_failure;
  QLabel* m_outcome;
  BusyRing* m_spinner;
  QPushButton* m_allow;
  QPushButton* m_deny;
  QPushButton* m_retry;
  QPushButton* m_continue;
};

}  // namespace qv
