/*
 * Sends the studio's account requests to the server: profile settings, backups, cloud storage,
 * colour schemes, connector consent, notification choices and AI platform keys. A method packs its
 * parameters by name into CallArguments and hands them to the Client from caller(), naming the
 * reply type it expects. The quoted names are wire names and must not follow a rename of a C++
 * method or parameter. Apart from runNow, which turns a timeout into a result, the methods return
 * the client's task unchanged, so its failures reach whoever awaits it. Nothing is kept between
 * calls.
 */
#include "client/protocol/endpoints/account_endpoints.h"

#include "platform/async/clock.h"
#include "client/protocol/client_call.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_run_status.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/cloud_storage_provider.h"
#include "client/protocol/definitions/connector_oauth_consent.h"
#include "client/protocol/definitions/custom_color_scheme.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/tool_platform_preference.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/remote_call_exception.h"

namespace qv {

// The optional reply type lets the server answer that there is no profile, so callers must test
// the result before using it. The lookup goes by authUserId, while the setters below take
// authorId; both are Uuid, so the compiler will not notice a swap.
QCoro::Task<std::optional<AuthorProfile>> EndpointAuthor::getAuthorProfile(Uuid authUserId) {
  return caller().call<std::optional<AuthorProfile>>(Endpoint::name(), QStringLiteral("getAuthorProfile"),
                                                     CallArguments().add("authUserId", authUserId));
}

// The profile fields travel together in one call, with nothing to mark which of them changed. A
// caller that edits only the bio still sends penName and isPublic, so it must pass their current
// values.
QCoro::Task<> EndpointAuthor::updateProfile(Uuid authorId, QString penName, std::optional<QString> avatarUrl,
                                            std::optional<QString> bio, std::optional<QString> websiteUrl,
                                            bool isPublic) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("updateProfile"),
                             CallArguments()
                                 .add("authorId", authorId)
                                 .add("penName", penName)
                                 .add("avatarUrl", avatarUrl)
                                 .add("bio", bio)
                                 .add("websiteUrl", websiteUrl)
                                 .add("isPublic", isPublic));
}

// The arguments name no account, unlike the other setters of this endpoint, which send an
// authorId.
QCoro::Task<> EndpointAuthor::setMyPassword(QString newPassword) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setMyPassword"),
                             CallArguments().add("newPassword", newPassword));
}

QCoro::Task<> EndpointAuthor::setSetupStep(Uuid authorId, std::int64_t step) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setSetupStep"),
                             CallArguments().add("authorId", authorId).add("step", step));
}

// The reply is empty, as with the other setters here, so a caller that holds an AuthorProfile must
// change its own copy or fetch the profile again.
QCoro::Task<> EndpointAuthor::setAiEnabled(Uuid authorId, bool enabled) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setAiEnabled"),
                             CallArguments().add("authorId", authorId).add("enabled", enabled));
}

QCoro::Task<> EndpointAuthor::updateDailyWordGoal(Uuid authorId, std::int64_t newGoal) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("updateDailyWordGoal"),
                             CallArguments().add("authorId", authorId).add("newGoal", newGoal));
}

// The delay is in whole seconds, so a timer value in milliseconds has to be divided first: 2000 ms
// is sent as 2, and 1500 ms has no exact form.
QCoro::Task<> EndpointAuthor::setAutoSaveDelay(Uuid authorId, std::int64_t delaySeconds) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setAutoSaveDelay"),
                             CallArguments().add("authorId", authorId).add("delaySeconds", delaySeconds));
}

QCoro::Task<> EndpointAuthor::setThemePalette(Uuid authorId, QString paletteId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setThemePalette"),
                             CallArguments().add("authorId", authorId).add("paletteId", paletteId));
}

// The 64-bit type holds a packed 32-bit colour without a change of sign: 0xFF336699 is 4281558681,
// above the 2147483647 that a signed 32-bit integer can hold.
QCoro::Task<> EndpointAuthor::setAccentColor(Uuid authorId, std::int64_t colorValue) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setAccentColor"),
                             CallArguments().add("authorId", authorId).add("colorValue", colorValue));
}

QCoro::Task<std::vector<BackupSchedule>> EndpointBackup::listSchedules() {
  return caller().call<std::vector<BackupSchedule>>(Endpoint::name(), QStringLiteral("listSchedules"), CallArguments());
}

// Returns the schedule as the server answers it, which is the copy to keep from then on, not the
// one passed in. This is no coroutine, so the body has finished with the reference by the time it
// returns the task.
QCoro::Task<BackupSchedule> EndpointBackup::createSchedule(const BackupSchedule& schedule) {
  return caller().call<BackupSchedule>(Endpoint::name(), QStringLiteral("createSchedule"),
                                       CallArguments().add("schedule", schedule));
}

// No separate id is sent: the record itself has to say which schedule it replaces, so pass one
// that came from the server with its id unchanged.
QCoro::Task<BackupSchedule> EndpointBackup::updateSchedule(const BackupSchedule& schedule) {
  return caller().call<BackupSchedule>(Endpoint::name(), QStringLiteral("updateSchedule"),
                                       CallArguments().add("schedule", schedule));
}

QCoro::Task<> EndpointBackup::deleteSchedule(Uuid scheduleId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteSchedule"),
                             CallArguments().add("scheduleId", scheduleId));
}

QCoro::Task<BackupRun> EndpointBackup::runNow(Uuid scheduleId) {
  // Read before the call, because after a timeout the clock has moved on by the whole wait. If the
  // call starts at 10:00:00 and is given up 30 seconds later, the run still shows 10:00:00 as its
  // start.
  const Timestamp calledAt = caller().clock().now();
  // Stays empty only when the call timed out, since any other exception skips the code below the
  // try block.
  std::optional<BackupRun> finished;
  try {
    finished = co_await caller().call<BackupRun>(Endpoint::name(), QStringLiteral("runNow"),
                                                 CallArguments().add("scheduleId", scheduleId));
  } catch (const CallTimeoutError&) {
    // Only a request the server received and did not answer in time: a connection that never got
    // through fails as a RemoteCallException, and then nothing is running.
  }
  // The server's own run wins whenever there is one. The explicit move is needed because *finished
  // refers into the optional and would otherwise be copied.
  if (finished) co_return std::move(*finished);
  // Built on the client, so fields not set below keep the defaults of BackupRun and do not come
  // from the server.
  BackupRun running;
  running.scheduleId = scheduleId;
  running.startedAt = calledAt;
  // Means that no answer arrived in time, not that the server confirmed this state; the run may
  // since have ended or failed.
  running.status = BackupRunStatus::running;
  running.triggeredManually = true;
  co_return running;
}

QCoro::Task<std::vector<CloudStorageConnectionStatus>> EndpointCloudStorage::listConnections() {
  return caller().call<std::vector<CloudStorageConnectionStatus>>(Endpoint::name(), QStringLiteral("listConnections"),
                                                                  CallArguments());
}

// First half of the OAuth exchange. The codeChallenge is derived from a verifier that the caller
// must keep until completeOAuth. The state is sent only here, so matching it against the redirect
// belongs to the code between the two calls.
QCoro::Task<QString> EndpointCloudStorage::startOAuth(CloudStorageProvider provider, QString redirectUri, QString state,
                                                      QString codeChallenge) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("startOAuth"),
                                CallArguments()
                                    .add("provider", provider)
                                    .add("redirectUri", redirectUri)
                                    .add("state", state)
                                    .add("codeChallenge", codeChallenge));
}

// Second half of the exchange: codeVerifier must be the one behind the codeChallenge given to
// startOAuth, and redirectUri must be the same as there, or the provider refuses the code.
QCoro::Task<CloudStorageConnectionStatus> EndpointCloudStorage::completeOAuth(CloudStorageProvider provider,
                                                                              QString code, QString codeVerifier,
                                                                              QString redirectUri) {
  return caller().call<CloudStorageConnectionStatus>(Endpoint::name(), QStringLiteral("completeOAuth"),
                                                     CallArguments()
                                                         .add("provider", provider)
                                                         .add("code", code)
                                                         .add("codeVerifier", codeVerifier)
                                                         .add("redirectUri", redirectUri));
}

// Takes the id of one connection, not a provider, so the id has to come from a connection status
// obtained earlier.
QCoro::Task<> EndpointCloudStorage::disconnect(Uuid connectionId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("disconnect"),
                             CallArguments().add("connectionId", connectionId));
}

// The parent folder is a string id, unlike the connection's Uuid, and is nullopt when the caller
// names no parent.
QCoro::Task<std::vector<CloudStorageFolder>> EndpointCloudStorage::listFolders(Uuid connectionId,
                                                                               std::optional<QString> parentFolderId) {
  return caller().call<std::vector<CloudStorageFolder>>(
      Endpoint::name(), QStringLiteral("listFolders"),
      CallArguments().add("connectionId", connectionId).add("parentFolderId", parentFolderId));
}

QCoro::Task<CloudStorageFolder> EndpointCloudStorage::createFolder(Uuid connectionId,
                                                                   std::optional<QString> parentFolderId,
                                                                   QString name) {
  // Endpoint::name() must stay qualified here: the parameter called name hides the member
  // function, so a plain name() would try to call a QString.
  return caller().call<CloudStorageFolder>(
      Endpoint::name(), QStringLiteral("createFolder"),
      CallArguments().add("connectionId", connectionId).add("parentFolderId", parentFolderId).add("name", name));
}

QCoro::Task<std::vector<CustomColorScheme>> EndpointColorScheme::listMySchemes(Uuid authorId) {
  return caller().call<std::vector<CustomColorScheme>>(Endpoint::name(), QStringLiteral("listMySchemes"),
                                                       CallArguments().add("authorId", authorId));
}

QCoro::Task<std::vector<CustomColorScheme>> EndpointColorScheme::getPublicSchemes(std::optional<QString> query) {
  return caller().call<std::vector<CustomColorScheme>>(Endpoint::name(), QStringLiteral("getPublicSchemes"),
                                                       CallArguments().add("query", query));
}

// Use the returned scheme in place of the one passed in, as it is the server's version.
QCoro::Task<CustomColorScheme> EndpointColorScheme::saveScheme(Uuid authorId, const CustomColorScheme& scheme) {
  return caller().call<CustomColorScheme>(Endpoint::name(), QStringLiteral("saveScheme"),
                                          CallArguments().add("authorId", authorId).add("scheme", scheme));
}

// Only the source's id is sent, so the copy is made from what the server holds; edits not yet
// saved with saveScheme are not in it.
QCoro::Task<CustomColorScheme> EndpointColorScheme::saveCopy(Uuid authorId, Uuid sourceSchemeId) {
  return caller().call<CustomColorScheme>(
      Endpoint::name(), QStringLiteral("saveCopy"),
      CallArguments().add("authorId", authorId).add("sourceSchemeId", sourceSchemeId));
}

QCoro::Task<> EndpointColorScheme::deleteScheme(Uuid authorId, Uuid schemeId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteScheme"),
                             CallArguments().add("authorId", authorId).add("schemeId", schemeId));
}

QCoro::Task<ConnectorOAuthConsent> EndpointConnectorOAuth::getPendingConsent(Uuid requestId) {
  return caller().call<ConnectorOAuthConsent>(Endpoint::name(), QStringLiteral("getPendingConsent"),
                                              CallArguments().add("requestId", requestId));
}

QCoro::Task<QString> EndpointConnectorOAuth::approveConsent(Uuid requestId) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("approveConsent"),
                                CallArguments().add("requestId", requestId));
}

// Refusing is an ordinary outcome, not an error: like approveConsent, it yields a string for the
// same requestId that getPendingConsent took.
QCoro::Task<QString> EndpointConnectorOAuth::denyConsent(Uuid requestId) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("denyConsent"),
                                CallArguments().add("requestId", requestId));
}

// The list can be shorter than the set of event groups. A group without a record counts as `both`,
// so callers must fill that in for missing entries.
QCoro::Task<std::vector<UserNotificationPreference>> EndpointNotificationPreferences::getPreferences() {
  return caller().call<std::vector<UserNotificationPreference>>(Endpoint::name(), QStringLiteral("getPreferences"),
                                                                CallArguments());
}

QCoro::Task<UserNotificationPreference> EndpointNotificationPreferences::setPreference(NotificationEventGroup group,
                                                                                       NotificationChannel channel) {
  return caller().call<UserNotificationPreference>(Endpoint::name(), QStringLiteral("setPreference"),
                                                   CallArguments().add("group", group).add("channel", channel));
}

// The statuses have no field for a full key, only an optional keyHint, so a key cannot be read
// back through this list.
QCoro::Task<std::vector<UserApiKeyStatus>> EndpointUserApiKeys::listKeys() {
  return caller().call<std::vector<UserApiKeyStatus>>(Endpoint::name(), QStringLiteral("listKeys"), CallArguments());
}

QCoro::Task<UserApiKeyStatus> EndpointUserApiKeys::saveKey(AiPlatform platform, QString key) {
  return caller().call<UserApiKeyStatus>(Endpoint::name(), QStringLiteral("saveKey"),
                                         CallArguments().add("platform", platform).add("key", key));
}

// Only the platform is sent, so the key to check is the one the server already holds; call saveKey
// first. In the reply, an isValid without a value means not verified yet, which differs from
// false.
QCoro::Task<UserApiKeyStatus> EndpointUserApiKeys::verifyKey(AiPlatform platform) {
  return caller().call<UserApiKeyStatus>(Endpoint::name(), QStringLiteral("verifyKey"),
                                         CallArguments().add("platform", platform));
}

QCoro::Task<UserApiKeyStatus> EndpointUserApiKeys::setEnabled(AiPlatform platform, bool enabled) {
  return caller().call<UserApiKeyStatus>(Endpoint::name(), QStringLiteral("setEnabled"),
                                         CallArguments().add("platform", platform).add("enabled", enabled));
}

// Returns no status, unlike saveKey and setEnabled, so a shown list must be updated by the caller
// or read again with listKeys.
QCoro::Task<> EndpointUserApiKeys::deleteKey(AiPlatform platform) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteKey"), CallArguments().add("platform", platform));
}

// Stores the address and model of a connection together with the result of a check the caller has
// already made, in clientVerified and clientError. The apiKey is optional, so a connection can be
// saved without one.
QCoro::Task<UserApiKeyStatus> EndpointUserApiKeys::saveLocalConnection(AiPlatform platform, QString baseUrl,
                                                                       QString model, std::optional<QString> apiKey,
                                                                       bool serverReachable, bool clientVerified,
                                                                       std::optional<QString> clientError) {
  return caller().call<UserApiKeyStatus>(Endpoint::name(), QStringLiteral("saveLocalConnection"),
                                         CallArguments()
                                             .add("platform", platform)
                                             .add("baseUrl", baseUrl)
                                             .add("model", model)
                                             .add("apiKey", apiKey)
                                             .add("serverReachable", serverReachable)
                                             .add("clientVerified", clientVerified)
                                             .add("clientError", clientError));
}

// Reports a later check by the caller without sending baseUrl and model again. It differs from
// verifyKey, which sends no result and leaves the check to the server.
QCoro::Task<UserApiKeyStatus> EndpointUserApiKeys::setLocalVerified(AiPlatform platform, bool ok,
                                                                    std::optional<QString> error) {
  return caller().call<UserApiKeyStatus>(Endpoint::name(), QStringLiteral("setLocalVerified"),
                                         CallArguments().add("platform", platform).add("ok", ok).add("error", error));
}

QCoro::Task<std::vector<ToolPlatformPreference>> EndpointUserApiKeys::getToolPreferences() {
  return caller().call<std::vector<ToolPlatformPreference>>(Endpoint::name(), QStringLiteral("getToolPreferences"),
                                                            CallArguments());
}

// Sets the platform for one tool per call and returns nothing; getToolPreferences gives the stored
// choices.
QCoro::Task<> EndpointUserApiKeys::setToolPreference(QString toolKey, AiPlatform platform) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setToolPreference"),
                             CallArguments().add("toolKey", toolKey).add("platform", platform));
}

}  // namespace qv
