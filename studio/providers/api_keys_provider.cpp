/*
 * Keeps the author's platform statuses and tool choices as two account-bound async values, and
 * answers the routing questions from them. A change to a platform goes to the server first and
 * then fetches the list again, while a tool choice is written into the local map once the server
 * has taken it. The routing functions are pure: callers pass in the snapshots from currentApiKeys
 * and currentToolPlatformPrefs.
 */
#include "studio/providers/api_keys_provider.h"

#include "client/protocol/client.h"
#include "platform/state/ref.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "client/protocol/definitions/tool_platform_preference.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace api_keys_provider {
namespace {

// A coroutine of its own, because build is a plain function that returns a task and cannot
// co_return an empty list itself.
QCoro::Task<std::vector<UserApiKeyStatus>> noKeys() { co_return {}; }
QCoro::Task<ToolPlatformPrefs> noPrefs() { co_return {}; }

QCoro::Task<ToolPlatformPrefs> loadPrefs(Client* client) {
  const std::vector<ToolPlatformPreference> records = co_await client->userApiKeys.getToolPreferences();
  ToolPlatformPrefs prefs;
  for (const ToolPlatformPreference& r : records) prefs[r.toolKey] = r.platform;  // a later record wins
  co_return prefs;
}

}  // namespace
}  // namespace api_keys_provider

QCoro::Task<std::vector<UserApiKeyStatus>> ApiKeysNotifier::build(state::SharedRef ref) {
  // The author is watched, not just read, and before the early return, so that signing in later
  // runs build again and replaces the empty list.
  if (!ref->watch(sessionAuthorProvider).hasValue()) return api_keys_provider::noKeys();
  return ref->read(serverClientProvider)->userApiKeys.listKeys();
}

Client& ApiKeysNotifier::client() { return *ref().read(serverClientProvider); }

QCoro::Task<void> ApiKeysNotifier::_reload() {
  try {
    std::vector<UserApiKeyStatus> list = co_await client().userApiKeys.listKeys();
    setData(std::move(list));
  } catch (...) {
    // The failure carries the previous value along, so the last list stays available beside the
    // error.
    setState(state::AsyncValue<std::vector<UserApiKeyStatus>>::failure(std::current_exception(), state().value));
  }
}

QCoro::Task<UserApiKeyStatus> ApiKeysNotifier::save(AiPlatform platform, QString key) {
  // The answer is kept across the reload, which catches its own failure; the caller therefore gets
  // the saved status even when the list could not be fetched again. If saveKey throws, the reload
  // is not reached.
  UserApiKeyStatus answered = co_await client().userApiKeys.saveKey(platform, std::move(key));
  co_await _reload();
  co_return answered;
}

QCoro::Task<UserApiKeyStatus> ApiKeysNotifier::verify(AiPlatform platform) {
  UserApiKeyStatus answered = co_await client().userApiKeys.verifyKey(platform);
  co_await _reload();
  co_return answered;
}

QCoro::Task<void> ApiKeysNotifier::remove(AiPlatform platform) {
  co_await client().userApiKeys.deleteKey(platform);
  co_await _reload();
}

QCoro::Task<void> ApiKeysNotifier::setEnabled(AiPlatform platform, bool enabled) {
  co_await client().userApiKeys.setEnabled(platform, enabled);
  co_await _reload();
}

QCoro::Task<UserApiKeyStatus> ApiKeysNotifier::saveLocalConnection(AiPlatform platform, QString baseUrl, QString model,
                                                                   std::optional<QString> apiKey, bool serverReachable,
                                                                   bool clientVerified,
                                                                   std::optional<QString> clientError) {
  UserApiKeyStatus answered = co_await client().userApiKeys.saveLocalConnection(
      platform, std::move(baseUrl), std::move(model), std::move(apiKey), serverReachable, clientVerified,
      std::move(clientError));
  co_await _reload();
  co_return answered;
}

QCoro::Task<void> ApiKeysNotifier::setLocalVerified(AiPlatform platform, bool ok, std::optional<QString> error) {
  co_await client().userApiKeys.setLocalVerified(platform, ok, std::move(error));
  co_await _reload();
}

const state::AsyncNotifierProvider<ApiKeysNotifier> apiKeysProvider(
    [] { return std::make_unique<ApiKeysNotifier>(); },
    {.name = QStringLiteral("apiKeysProvider"), .accountData = true, .retry = true});

QCoro::Task<ToolPlatformPrefs> ToolPlatformPrefsNotifier::build(state::SharedRef ref) {
  if (!ref->watch(sessionAuthorProvider).hasValue()) return api_keys_provider::noPrefs();
  // Stays null until a build finds a signed-in author, which is what setPreference tests before it
  // sends anything.
  m_client = ref->read(serverClientProvider);
  return api_keys_provider::loadPrefs(m_client);
}

QCoro::Task<void> ToolPlatformPrefsNotifier::setPreference(QString toolKey, AiPlatform platform) {
  if (!m_client) co_return;
  co_await m_client->userApiKeys.setToolPreference(toolKey, platform);
  // The map is read after the wait, not before it, so a choice that another call stored in the
  // meantime is kept. Without a loaded map the new one starts empty and holds just this choice.
  ToolPlatformPrefs next = state().value.value_or(ToolPlatformPrefs{});
  next[toolKey] = platform;
  setData(std::move(next));
}

const state::AsyncNotifierProvider<ToolPlatformPrefsNotifier> toolPlatformPrefsProvider(
    [] { return std::make_unique<ToolPlatformPrefsNotifier>(); },
    {.name = QStringLiteral("toolPlatformPrefsProvider"), .accountData = true, .retry = true});

std::vector<AiPlatform> activePlatformsFor(const std::vector<UserApiKeyStatus>& statuses, bool imageOnly) {
  std::vector<AiPlatform> active;
  for (const UserApiKeyStatus& s : statuses) {
    if (!s.isConfigured || !s.isEnabled || s.isValid != true) continue;
    // With `imageOnly`, the statuses LM Studio, OpenAI and Ollama, all usable, leave just OpenAI.
    if (imageOnly && s.platform != AiPlatform::openAi && s.platform != AiPlatform::googleGemini) continue;
    active.push_back(s.platform);
  }
  return active;
}

std::optional<AiPlatform> effectivePlatformForTool(const std::vector<UserApiKeyStatus>& statuses,
                                                   const ToolPlatformPrefs& toolPrefs, const QString& toolKey,
                                                   bool imageOnly) {
  const std::vector<AiPlatform> active = activePlatformsFor(statuses, imageOnly);
  if (active.empty()) return std::nullopt;
  // A stored choice counts only while it is in the active list. With Ollama and OpenAI active in
  // that order, a choice of OpenAI gives OpenAI, and a choice of Gemini falls back to Ollama; with
  // `imageOnly` a choice of Ollama gives OpenAI, as Ollama was filtered out before.
  if (auto it = toolPrefs.find(toolKey); it != toolPrefs.end())
    if (std::find(active.begin(), active.end(), it->second) != active.end()) return it->second;
  return active.front();
}

std::optional<UserApiKeyStatus> statusForPlatform(const std::vector<UserApiKeyStatus>& statuses, AiPlatform platform) {
  for (const UserApiKeyStatus& s : statuses)
    if (s.platform == platform) return s;
  return std::nullopt;
}

bool isClientExecutedPlatform(const std::vector<UserApiKeyStatus>& statuses, std::optional<AiPlatform> platform) {
  if (!platform || (*platform != AiPlatform::lmStudio && *platform != AiPlatform::ollama)) return false;
  const auto status = statusForPlatform(statuses, *platform);
  // A local platform without a status gives false, the same as one the server can reach. Whether
  // it is enabled or valid is not looked at here.
  return status && !status->serverReachable;
}

std::vector<UserApiKeyStatus> currentApiKeys(state::Ref& ref) {
  const auto& value = ref.read(apiKeysProvider);
  // The error is tested first because a failed reload keeps the old list as its value; without
  // that test the AI tools would go on routing by a list that may be out of date.
  return !value.hasError() && value.hasValue() ? *value.value : std::vector<UserApiKeyStatus>{};
}

ToolPlatformPrefs currentToolPlatformPrefs(state::Ref& ref) {
  const auto& value = ref.read(toolPlatformPrefsProvider);
  return !value.hasError() && value.hasValue() ? *value.value : ToolPlatformPrefs{};
}

}  // namespace qv
