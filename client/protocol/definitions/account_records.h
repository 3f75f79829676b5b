#pragma once

// Records of accounts, teams, community and services. Every record and enumeration of this area is listed
// here once; account_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/ai_chat_message.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/ai_usage_log.h"
#include "client/protocol/definitions/app_build.h"
#include "client/protocol/definitions/app_build_platform.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/app_release.h"
#include "client/protocol/definitions/author_favorite.h"
#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/backup_frequency.h"
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_run_status.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "client/protocol/definitions/broadcast_filters.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "client/protocol/definitions/build_status.h"
#include "client/protocol/definitions/cached_image.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/cloud_storage_connection.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/cloud_storage_provider.h"
#include "client/protocol/definitions/connector_oauth_consent.h"
#include "client/protocol/definitions/custom_color_scheme.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/definitions/discussion_vote.h"
#include "client/protocol/definitions/download_access_denied_exception.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/droplet_metrics.h"
#include "client/protocol/definitions/email_broadcast.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/global_settings.h"
#include "client/protocol/definitions/latest_release_info.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/log_query_result.h"
#include "client/protocol/definitions/log_row_dto.h"
#include "client/protocol/definitions/log_table_type.h"
#include "client/protocol/definitions/marketing_author_profile.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/plugin.h"
#include "client/protocol/definitions/plugin_version.h"
#include "client/protocol/definitions/presence_message.h"
#include "client/protocol/definitions/public_blog_page.h"
#include "client/protocol/definitions/public_blog_post.h"
#include "client/protocol/definitions/public_blog_sitemap_entry.h"
#include "client/protocol/definitions/public_blog_sitemap_page.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/definitions/quest.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_cadence.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/definitions/quest_progress.h"
#include "client/protocol/definitions/release_update.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/team_project.h"
#include "client/protocol/definitions/tool_platform_preference.h"
#include "client/protocol/definitions/user_api_key.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/protocol.h"

namespace qv {

using AccountRecords = TypeList<
    AuthorProfile, AuthorWordGoal, CustomColorScheme, UserNotificationPreference, NotificationChannel,
    NotificationEventGroup, AiPlatform, UserApiKeyStatus, UserApiKey, ToolPlatformPreference, AiChatMessage,
    AiUsageLog, AiDisabledException, ConnectorOAuthConsent, CloudStorageProvider, BackupFrequency,
    BackupRunStatus, CloudStorageConnectionStatus, CloudStorageFolder, CloudStorageConnection, BackupSchedule,
    BackupRun, Team, TeamMember, TeamMemberRole, TeamProject, ChatMessage, AuthorPresence, PresenceMessage,
    AppNotification, ActivityLog, EventComponent, Quest, QuestBoard, QuestBoardEntry, QuestCompletion,
    QuestProgress, LeaderboardEntry, QuestCadence, QuestGoalType, Blog, BlogPost, BlogPostStatus,
    DiscussionPost, DiscussionComment, DiscussionVote, DiscussionStatus, PublishedWork, AuthorFavorite,
    BugReport, BugReportAttachment, BugReportComment, SupportTicket, SupportTicketAttachment,
    SupportTicketComment, LatestReleaseInfo, ReleaseUpdate, DownloadLinks, DownloadAccessDeniedException,
    AppBuild, AppRelease, Plugin, PluginVersion, AppBuildPlatform, BuildStatus, LogQueryResult, LogRowDto,
    DropletMetrics, EmailBroadcast, BroadcastFilters, GlobalSettings, MarketingAuthorProfile, PublicBlogPost,
    PublicBlogPage, PublicBlogSitemapPage, PublicBlogSitemapEntry, CachedImage, LogTableType>;

}  // namespace qv
