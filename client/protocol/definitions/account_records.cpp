/*
 * Gives the account, team, community and service records their compiled record form, and hands out
 * the registry rows for the same set of types. The macro lines work type by type, while the rows
 * come from the AccountRecords list as a whole, so the two must be kept in step by hand. The two
 * exception records also get their text form here, built from the one field that tells why the
 * call failed.
 */
#include "client/protocol/definitions/all_records.h"

#include "client/protocol/record_codec.h"

// These lines run in the order of AccountRecords, which makes a missing entry easy to spot when
// the two are compared. A type added to that list gets no line here by itself. Structures take the
// RECORD macro and enumerations the ENUM one. The names carry qv:: because the lines stand outside
// the namespace.
QV_INSTANTIATE_RECORD(qv::AuthorProfile);
QV_INSTANTIATE_RECORD(qv::AuthorWordGoal);
QV_INSTANTIATE_RECORD(qv::CustomColorScheme);
QV_INSTANTIATE_RECORD(qv::UserNotificationPreference);
QV_INSTANTIATE_ENUM(qv::NotificationChannel);
QV_INSTANTIATE_ENUM(qv::NotificationEventGroup);
QV_INSTANTIATE_ENUM(qv::AiPlatform);
QV_INSTANTIATE_RECORD(qv::UserApiKeyStatus);
QV_INSTANTIATE_RECORD(qv::UserApiKey);
QV_INSTANTIATE_RECORD(qv::ToolPlatformPreference);
QV_INSTANTIATE_RECORD(qv::AiChatMessage);
QV_INSTANTIATE_RECORD(qv::AiUsageLog);
QV_INSTANTIATE_RECORD(qv::AiDisabledException);
QV_INSTANTIATE_RECORD(qv::ConnectorOAuthConsent);
QV_INSTANTIATE_ENUM(qv::CloudStorageProvider);
QV_INSTANTIATE_ENUM(qv::BackupFrequency);
QV_INSTANTIATE_ENUM(qv::BackupRunStatus);
QV_INSTANTIATE_RECORD(qv::CloudStorageConnectionStatus);
QV_INSTANTIATE_RECORD(qv::CloudStorageFolder);
QV_INSTANTIATE_RECORD(qv::CloudStorageConnection);
QV_INSTANTIATE_RECORD(qv::BackupSchedule);
QV_INSTANTIATE_RECORD(qv::BackupRun);
QV_INSTANTIATE_RECORD(qv::Team);
QV_INSTANTIATE_RECORD(qv::TeamMember);
QV_INSTANTIATE_ENUM(qv::TeamMemberRole);
QV_INSTANTIATE_RECORD(qv::TeamProject);
QV_INSTANTIATE_RECORD(qv::ChatMessage);
QV_INSTANTIATE_RECORD(qv::AuthorPresence);
QV_INSTANTIATE_RECORD(qv::PresenceMessage);
QV_INSTANTIATE_RECORD(qv::AppNotification);
QV_INSTANTIATE_RECORD(qv::ActivityLog);
QV_INSTANTIATE_ENUM(qv::EventComponent);
QV_INSTANTIATE_RECORD(qv::Quest);
QV_INSTANTIATE_RECORD(qv::QuestBoard);
QV_INSTANTIATE_RECORD(qv::QuestBoardEntry);
QV_INSTANTIATE_RECORD(qv::QuestCompletion);
QV_INSTANTIATE_RECORD(qv::QuestProgress);
QV_INSTANTIATE_RECORD(qv::LeaderboardEntry);
QV_INSTANTIATE_ENUM(qv::QuestCadence);
QV_INSTANTIATE_ENUM(qv::QuestGoalType);
QV_INSTANTIATE_RECORD(qv::Blog);
QV_INSTANTIATE_RECORD(qv::BlogPost);
QV_INSTANTIATE_ENUM(qv::BlogPostStatus);
QV_INSTANTIATE_RECORD(qv::DiscussionPost);
QV_INSTANTIATE_RECORD(qv::DiscussionComment);
QV_INSTANTIATE_RECORD(qv::DiscussionVote);
QV_INSTANTIATE_ENUM(qv::DiscussionStatus);
QV_INSTANTIATE_RECORD(qv::PublishedWork);
QV_INSTANTIATE_RECORD(qv::AuthorFavorite);
QV_INSTANTIATE_RECORD(qv::BugReport);
QV_INSTANTIATE_RECORD(qv::BugReportAttachment);
QV_INSTANTIATE_RECORD(qv::BugReportComment);
QV_INSTANTIATE_RECORD(qv::SupportTicket);
QV_INSTANTIATE_RECORD(qv::SupportTicketAttachment);
QV_INSTANTIATE_RECORD(qv::SupportTicketComment);
QV_INSTANTIATE_RECORD(qv::LatestReleaseInfo);
QV_INSTANTIATE_RECORD(qv::ReleaseUpdate);
QV_INSTANTIATE_RECORD(qv::DownloadLinks);
QV_INSTANTIATE_RECORD(qv::DownloadAccessDeniedException);
QV_INSTANTIATE_RECORD(qv::AppBuild);
QV_INSTANTIATE_RECORD(qv::AppRelease);
QV_INSTANTIATE_RECORD(qv::Plugin);
QV_INSTANTIATE_RECORD(qv::PluginVersion);
QV_INSTANTIATE_ENUM(qv::AppBuildPlatform);
QV_INSTANTIATE_ENUM(qv::BuildStatus);
QV_INSTANTIATE_RECORD(qv::LogQueryResult);
QV_INSTANTIATE_RECORD(qv::LogRowDto);
QV_INSTANTIATE_RECORD(qv::DropletMetrics);
QV_INSTANTIATE_RECORD(qv::EmailBroadcast);
QV_INSTANTIATE_RECORD(qv::BroadcastFilters);
QV_INSTANTIATE_RECORD(qv::GlobalSettings);
QV_INSTANTIATE_RECORD(qv::MarketingAuthorProfile);
QV_INSTANTIATE_RECORD(qv::PublicBlogPost);
QV_INSTANTIATE_RECORD(qv::PublicBlogPage);
QV_INSTANTIATE_RECORD(qv::PublicBlogSitemapPage);
QV_INSTANTIATE_RECORD(qv::PublicBlogSitemapEntry);
QV_INSTANTIATE_RECORD(qv::CachedImage);
QV_INSTANTIATE_ENUM(qv::LogTableType);

namespace qv {

// The braces make an empty value of the list type, passed only so that the codec can read the
// types from it; it holds no records. The vector is returned by value, so the caller owns it.
std::vector<RegistryRow> accountRegistryRows() { return codec::registryRows(AccountRecords{}); }

// The type name is written out as text, so renaming the record does not change it. A feature of
// "chat" gives "AiDisabledException(feature: chat)".
QString AiDisabledException::toString() const {
  return QStringLiteral("AiDisabledException(feature: ") + feature + QLatin1Char(')');
}

// Same form with the reason: "expired" gives "DownloadAccessDeniedException(reason: expired)", and
// an empty reason leaves nothing between the colon's space and the bracket.
QString DownloadAccessDeniedException::toString() const {
  return QStringLiteral("DownloadAccessDeniedException(reason: ") + reason + QLatin1Char(')');
}

}  // namespace qv
