#pragma once

// Endpoints of the account and its settings.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

enum class AiPlatform;
struct AuthorProfile;
struct BackupRun;
struct BackupSchedule;
struct CloudStorageConnectionStatus;
struct CloudStorageFolder;
enum class CloudStorageProvider;
struct ConnectorOAuthConsent;
struct CustomColorScheme;
enum class NotificationChannel;
enum class NotificationEventGroup;
struct ToolPlatformPreference;
struct UserApiKeyStatus;
struct UserNotificationPreference;

class EndpointAuthor : public Endpoint {
 public:
  explicit EndpointAuthor(Client& caller) : Endpoint(caller, QStringLiteral("author")) {}
  QCoro::Task<std::optional<AuthorProfile>> getAuthorProfile(Uuid authUserId);
  QCoro::Task<void> updateProfile(Uuid authorId, QString penName, std::optional<QString> avatarUrl,
                              std::optional<QString> bio, std::optional<QString> websiteUrl, bool isPublic);
  QCoro::Task<void> setMyPassword(QString newPassword);
  QCoro::Task<void> setSetupStep(Uuid authorId, std::int64_t step);
  QCoro::Task<void> setAiEnabled(Uuid authorId, bool enabled);
  QCoro::Task<void> updateDailyWordGoal(Uuid authorId, std::int64_t newGoal);
  QCoro::Task<void> setAutoSaveDelay(Uuid authorId, std::int64_t delaySeconds);
  QCoro::Task<void> setThemePalette(Uuid authorId, QString paletteId);
  QCoro::Task<void> setAccentColor(Uuid authorId, std::int64_t colorValue);
};

class EndpointBackup : public Endpoint {
 public:
  explicit EndpointBackup(Client& caller) : Endpoint(caller, QStringLiteral("backup")) {}
  QCoro::Task<std::vector<BackupSchedule>> listSchedules();
  QCoro::Task<BackupSchedule> createSchedule(const BackupSchedule& schedule);
  QCoro::Task<BackupSchedule> updateSchedule(const BackupSchedule& schedule);
  QCoro::Task<void> deleteSchedule(Uuid scheduleId);
  // The finished run. A run outlasting the call limit keeps going on the server: it is answered with a run
  // of this schedule still under way (status running, no finishedAt, started when the call was made; its
  // id and authorId are not the server's), so that callers show it as running rather than as failed.
  QCoro::Task<BackupRun> runNow(Uuid scheduleId);
};

class EndpointCloudStorage : public Endpoint {
 public:
  explicit EndpointCloudStorage(Client& caller) : Endpoint(caller, QStringLiteral("cloudStorage")) {}
  QCoro::Task<std::vector<CloudStorageConnectionStatus>> listConnections();
  QCoro::Task<QString> startOAuth(CloudStorageProvider provider, QString redirectUri, QString state,
                                  QString codeChallenge);
  QCoro::Task<CloudStorageConnectionStatus> completeOAuth(CloudStorageProvider provider, QString code,
                                                          QString codeVerifier, QString redirectUri);
  QCoro::Task<void> disconnect(Uuid connectionId);
  QCoro::Task<std::vector<CloudStorageFolder>> listFolders(Uuid connectionId, std::optional<QString> parentFolderId);
  QCoro::Task<CloudStorageFolder> createFolder(Uuid connectionId, std::optional<QString> parentFolderId, QString name);
};

class EndpointColorScheme : public Endpoint {
 public:
  explicit EndpointColorScheme(Client& caller) : Endpoint(caller, QStringLiteral("colorScheme")) {}
  QCoro::Task<std::vector<CustomColorScheme>> listMySchemes(Uuid authorId);
  QCoro::Task<std::vector<CustomColorScheme>> getPublicSchemes(std::optional<QString> query);
  QCoro::Task<CustomColorScheme> saveScheme(Uuid authorId, const CustomColorScheme& scheme);
  QCoro::Task<CustomColorScheme> saveCopy(Uuid authorId, Uuid sourceSchemeId);
  QCoro::Task<void> deleteScheme(Uuid authorId, Uuid schemeId);
};

class EndpointConnectorOAuth : public Endpoint {
 public:
  explicit EndpointConnectorOAuth(Client& caller) : Endpoint(caller, QStringLiteral("connectorOAuth")) {}
  QCoro::Task<ConnectorOAuthConsent> getPendingConsent(Uuid requestId);
  QCoro::Task<QString> approveConsent(Uuid requestId);
  QCoro::Task<QString> denyConsent(Uuid requestId);
};

class EndpointNotificationPreferences : public Endpoint {
 public:
  explicit EndpointNotificationPreferences(Client& caller)
      : Endpoint(caller, QStringLiteral("notificationPreferences")) {}
  QCoro::Task<std::vector<UserNotificationPreference>> getPreferences();
  QCoro::Task<UserNotificationPreference> setPreference(NotificationEventGroup group, NotificationChannel channel);
};

class EndpointUserApiKeys : public Endpoint {
 public:
  explicit EndpointUserApiKeys(Client& caller) : Endpoint(caller, QStringLiteral("userApiKeys")) {}
  QCoro::Task<std::vector<UserApiKeyStatus>> listKeys();
  QCoro::Task<UserApiKeyStatus> saveKey(AiPlatform platform, QString key);
  QCoro::Task<UserApiKeyStatus> verifyKey(AiPlatform platform);
  QCoro::Task<UserApiKeyStatus> setEnabled(AiPlatform platform, bool enabled);
  QCoro::Task<void> deleteKey(AiPlatform platform);
  QCoro::Task<UserApiKeyStatus> saveLocalConnection(AiPlatform platform, QString baseUrl, QString model,
                                                    std::optional<QString> apiKey, bool serverReachable,
                                                    bool clientVerified, std::optional<QString> clientError);
  QCoro::Task<UserApiKeyStatus> setLocalVerified(AiPlatform platform, bool ok, std::optional<QString> error);
  QCoro::Task<std::vector<ToolPlatformPreference>> getToolPreferences();
  QCoro::Task<void> setToolPreference(QString toolKey, AiPlatform platform);
};

}  // namespace qv
