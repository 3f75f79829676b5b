#pragma once

// The author's AI platforms as the server knows them (one status per platform) and the platform the
// author chose per AI tool, with the routing every AI feature asks just before it sends a request:
// which platforms are active, which one a tool runs on, and whether the studio must call a local model
// server itself because the server cannot reach it.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/user_api_key_status.h"
#endif
#include "platform/state/notifier.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qv {

class Client;

using ToolPlatformPrefs = std::map<QString, AiPlatform>;

// The author's platform statuses: empty without a signed-in author (no call is made), fetched again
// whenever the author's profile changes. Each operation's first call reaches the caller when it
// fails and leaves the list as it was; after it the list is fetched again without a loading state,
// and a failure of that fetch shows as the list's error.
class ApiKeysNotifier : public state::AsyncNotifier<std::vector<UserApiKeyStatus>> {
 public:
  QCoro::Task<std::vector<UserApiKeyStatus>> build(state::SharedRef ref) override;

  // The status the server answered (it checks a key while saving it).
  QCoro::Task<UserApiKeyStatus> save(AiPlatform platform, QString key);
  QCoro::Task<UserApiKeyStatus> verify(AiPlatform platform);
  QCoro::Task<void> remove(AiPlatform platform);
  QCoro::Task<void> setEnabled(AiPlatform platform, bool enabled);
  QCoro::Task<UserApiKeyStatus> saveLocalConnection(AiPlatform platform, QString baseUrl, QString model,
                                                    std::optional<QString> apiKey, bool serverReachable,
                                                    bool clientVerified, std::optional<QString> clientError);
  QCoro::Task<void> setLocalVerified(AiPlatform platform, bool ok, std::optional<QString> error);

 protected:
  // Never throws.
  QCoro::Task<void> _reload();

 private:
  Client& client();
};

extern const state::AsyncNotifierProvider<ApiKeysNotifier> apiKeysProvider;

class ToolPlatformPrefsNotifier : public state::AsyncNotifier<ToolPlatformPrefs> {
 public:
  QCoro::Task<ToolPlatformPrefs> build(state::SharedRef ref) override;
  // Stores the choice on the server; once it is stored the map holds it (no reload). A failure
  // reaches the caller and changes nothing.
  QCoro::Task<void> setPreference(QString toolKey, AiPlatform platform);

 private:
  Client* m_client = nullptr;
};

extern const state::AsyncNotifierProvider<ToolPlatformPrefsNotifier> toolPlatformPrefsProvider;

// The platforms that are configured, enabled and valid, in list order; with `imageOnly` only OpenAI
// and Google Gemini.
std::vector<AiPlatform> activePlatformsFor(const std::vector<UserApiKeyStatus>& statuses, bool imageOnly);
// The tool's stored choice while it is active, else the first active platform; none when no platform
// is active (the server then uses its own keys).
std::optional<AiPlatform> effectivePlatformForTool(const std::vector<UserApiKeyStatus>& statuses,
                                                   const ToolPlatformPrefs& toolPrefs, const QString& toolKey,
                                                   bool imageOnly);
std::optional<UserApiKeyStatus> statusForPlatform(const std::vector<UserApiKeyStatus>& statuses, AiPlatform platform);
// True only for LM Studio or Ollama with a status whose server cannot reach it.
bool isClientExecutedPlatform(const std::vector<UserApiKeyStatus>& statuses, std::optional<AiPlatform> platform);

// The current values as the AI tools read them: an empty list or map while loading or after a failure.
std::vector<UserApiKeyStatus> currentApiKeys(state::Ref& ref);
ToolPlatformPrefs currentToolPlatformPrefs(state::Ref& ref);

}  // namespace qv
