#pragma once

// The content of the settings card "AI API Keys": one row per AI platform. The three hosted platforms
// take a key of the author's own (pasted, checked, switched, removed); the two local model servers take
// a base URL, a model, an optional key and whether the Quorvanta server can reach them, and are tested
// and saved. A stored key is never shown: only its status and the short hint the server returns.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/user_api_key_status.h"
#endif
#include "platform/state/shared_ref.h"

#include <QColor>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
}

class ApiKeyRowBase;

// One status line: its text, icon name (empty for none) and colour.
struct ApiKeyStatusLine {
  QString text;
  QString icon;
  QColor color;
};
ApiKeyStatusLine keyRowStatusLine(const UserApiKeyStatus& status);
ApiKeyStatusLine localRowStatusLine(const UserApiKeyStatus& status);

// The base URL a local platform starts from ("http://127.0.0.1:11434" for Ollama).
QString defaultLocalBaseUrl(AiPlatform platform);
// A base URL the studio may call: http or https with a host.
bool isWebBaseUrl(const QString& url);
// The statuses in platform order, a placeholder (nothing configured) for each platform the server
// did not list; of two statuses of one platform the later wins.
std::vector<UserApiKeyStatus> statusesByPlatform(const std::vector<UserApiKeyStatus>& statuses);

class ApiKeysSettingsCard : public QWidget {
  Q_OBJECT
 public:
  explicit ApiKeysSettingsCard(state::SharedRef ref, QWidget* parent = nullptr);
  ~ApiKeysSettingsCard() override;

  // The row of a platform, once the list has loaded.
  QWidget* row(AiPlatform platform) const;
  QLabel* stateLabel() const { return m_stateLabel; }

 private:
  void rebuild();

  state::SharedRef m_ref;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QVBoxLayout* m_rows;
  QWidget* m_loading;
  QLabel* m_stateLabel;
  std::map<AiPlatform, ApiKeyRowBase*> m_rowOf;
  std::vector<QWidget*> m_dividers;
};

}  // namespace qv
