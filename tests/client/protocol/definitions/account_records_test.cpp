/*
 * Checks how the account records are read from JSON and written back: defaults, required keys,
 * rejected values, key order and deep copies. Two tables drive the broad checks, one of minimal
 * inputs with their expected output and one of required keys, and both reach their record type
 * through a RoundTrip function, so a single loop serves many types. The later tests call fromJson
 * and toJson directly on the records with special rules. Outputs are mostly compared as dumped
 * text, which makes key order and number form part of the expectation.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/protocol/definitions/account_records.h"
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/ai_chat_message.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/definitions/app_build.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/cloud_storage_connection.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/connector_oauth_consent.h"
#include "client/protocol/definitions/custom_color_scheme.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_vote.h"
#include "client/protocol/definitions/download_access_denied_exception.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/droplet_metrics.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/global_settings.h"
#include "client/protocol/definitions/latest_release_info.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/log_query_result.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/presence_message.h"
#include "client/protocol/definitions/public_blog_post.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/definitions/quest.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/definitions/quest_progress.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/user_api_key.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "tests/support/error_message.h"
#include "client/protocol/record_codec.h"
#include "tests/client/protocol/protocol_test_text.h"

namespace qvtest {
namespace {
using namespace qv;

// The same id that the raw JSON literals spell out. It is in lower case because that is the form a
// record writes, which the preferences test relies on when it feeds in the upper-case spelling.
constexpr const char* kUuid = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

// Decodes by the record's own name (as a reply would) and writes the record back.
template <class T>
Json registryRoundTrip(const Json& in) {
  // An exception from decoding passes straight through to the caller, which the required-key test
  // depends on. Each instantiation has the same signature, so records of unrelated types can sit
  // side by side in one table.
  return toJson(Protocol::instance().deserialize<T>(in));
}

using RoundTrip = std::function<Json(const Json&)>;

// The smallest JSON each record accepts, and what it writes back: every default in place, every
// always-written key in order, no optional key. A fresh id is the one value left out of the
// comparison (checked on its own below).
struct MinimalCase {
  // Used only for the trace, so a failure inside the shared loop tells which record it came from.
  const char* name;
  RoundTrip decodeAndWrite;
  // Apart from GlobalSettings the inputs carry no "__className__", so the type to decode comes
  // from the template argument of the row's function and not from the text.
  const char* in;
  // Begins with "__className__" even where the input had none. The keys must stand in the order
  // the record writes them, since the comparison is made on text. Line breaks and indentation do
  // not matter, because the text is parsed and dumped again first.
  const char* out;
};

// Several rows test more than absent keys. UserApiKeyStatus gives 1 and 0 for booleans and gets
// true and false back, and its null isValid is not written. BackupSchedule gives a null hourUtc
// and gets the default 2, and its time "02:00:00Z" comes back as "02:00:00.000Z". DropletMetrics
// gives cpuPercent as 12 and gets 12.0. The gunmetal colour 4294967295 does not fit a signed
// 32-bit integer. LogQueryResult shows that a nested row gains its own class name. A new default
// or an added always-written key changes the expected text here.
const MinimalCase kMinimal[] = {
    {"AuthorProfile", registryRoundTrip<AuthorProfile>, R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})",
     R"({"__className__":"AuthorProfile","authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","isPublic":false,
        "isModerator":false,"isSupportStaff":false,"mustChangePassword":false,"questsEnabled":true,"questLevel":1,
        "questPoints":0,"autoSaveDelaySeconds":2,"aiEnabled":true,"setupStep":4,"marketingOptOut":false})"},
    {"AuthorWordGoal", registryRoundTrip<AuthorWordGoal>, R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})",
     R"({"__className__":"AuthorWordGoal","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"},
    {"CustomColorScheme", registryRoundTrip<CustomColorScheme>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Dusk","inkBlack":1,"deepInk":2,"surface1":3,
        "surface2":4,"surface3":5,"editorBackground":6,"editorAlt":7,"midnight":8,"interfaceBlue":9,
        "interfaceSecondary":10,"storm":11,"deepSlate":12,"mist":13,"ink":14,"softInk":15,"info":16,
        "gunmetal":4294967295})",
     R"({"__className__":"CustomColorScheme","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Dusk",
        "isPublic":false,"inkBlack":1,"deepInk":2,"surface1":3,"surface2":4,"surface3":5,"editorBackground":6,
        "editorAlt":7,"midnight":8,"interfaceBlue":9,"interfaceSecondary":10,"storm":11,"deepSlate":12,"mist":13,
        "ink":14,"softInk":15,"info":16,"gunmetal":4294967295,"usageCount":0})"},
    {"UserApiKeyStatus", registryRoundTrip<UserApiKeyStatus>,
     R"({"platform":"ollama","isConfigured":1,"isEnabled":0,"isValid":null})",
     R"({"__className__":"UserApiKeyStatus","platform":"ollama","isConfigured":true,"isEnabled":false,
        "serverReachable":false})"},
    {"UserApiKey", registryRoundTrip<UserApiKey>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","platform":"anthropic"})",
     R"({"__className__":"UserApiKey","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","platform":"anthropic",
        "serverReachable":false,"isEnabled":true})"},
    {"AiChatMessage", registryRoundTrip<AiChatMessage>, R"({"role":"user","content":""})",
     R"({"__className__":"AiChatMessage","role":"user","content":""})"},
    {"ConnectorOAuthConsent", registryRoundTrip<ConnectorOAuthConsent>,
     R"({"clientId":"c","resource":"r","scopes":[]})",
     R"({"__className__":"ConnectorOAuthConsent","clientId":"c","resource":"r","scopes":[]})"},
    {"CloudStorageFolder", registryRoundTrip<CloudStorageFolder>, R"({"id":"","name":"Root"})",
     R"({"__className__":"CloudStorageFolder","id":"","name":"Root","hasChildren":false})"},
    {"CloudStorageConnection", registryRoundTrip<CloudStorageConnection>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","provider":"dropbox","encryptedRefreshToken":"t"})",
     R"({"__className__":"CloudStorageConnection","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "provider":"dropbox","encryptedRefreshToken":"t","isValid":true})"},
    {"BackupSchedule", registryRoundTrip<BackupSchedule>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","connectionId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "destinationFolderId":"","frequency":"daily","hourUtc":null,"nextRunAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"BackupSchedule","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "connectionId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","destinationFolderId":"","frequency":"daily",
        "hourUtc":2,"minuteUtc":0,"includeZip":true,"includeDocx":false,"includePdf":false,"includeEpub":false,
        "retentionCount":10,"isActive":true,"nextRunAt":"2025-03-01T02:00:00.000Z"})"},
    {"BackupRun", registryRoundTrip<BackupRun>,
     R"({"scheduleId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "startedAt":"2025-03-01T02:00:00Z","status":"running"})",
     R"({"__className__":"BackupRun","scheduleId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","startedAt":"2025-03-01T02:00:00.000Z",
        "status":"running","triggeredManually":false})"},
    {"Team", registryRoundTrip<Team>,
     R"({"ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Ink","members":[]})",
     R"({"__className__":"Team","ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Ink","members":[]})"},
    {"PresenceMessage", registryRoundTrip<PresenceMessage>, R"({"status":"ping","platform":null})",
     R"({"__className__":"PresenceMessage","status":"ping"})"},
    {"AppNotification", registryRoundTrip<AppNotification>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","component":"backup","title":"Done",
        "createdAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"AppNotification","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","component":"backup",
        "title":"Done","isRead":false,"createdAt":"2025-03-01T02:00:00.000Z"})"},
    {"ActivityLog", registryRoundTrip<ActivityLog>,
     R"({"component":"timelineEvent","description":"Moved","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})",
     R"({"__className__":"ActivityLog","component":"timelineEvent","description":"Moved",
        "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"},
    {"Quest", registryRoundTrip<Quest>,
     R"({"name":"Sprint","cadence":"weekly","goalType":"screenplayScenesCreated","goalAmount":3,"pointsReward":5})",
     R"({"__className__":"Quest","name":"Sprint","cadence":"weekly","goalType":"screenplayScenesCreated",
        "goalAmount":3,"pointsReward":5,"repeatable":1,"active":true,"requiredLevel":1,"sortOrder":0})"},
    {"QuestBoard", registryRoundTrip<QuestBoard>,
     R"({"questLevel":2,"questPoints":40,"nextLevelAt":100,"entries":[]})",
     R"({"__className__":"QuestBoard","questLevel":2,"questPoints":40,"nextLevelAt":100,"entries":[]})"},
    {"QuestCompletion", registryRoundTrip<QuestCompletion>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","questName":"Sprint","pointsAwarded":5,"levelAfter":2,
        "completedAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"QuestCompletion","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","questName":"Sprint",
        "pointsAwarded":5,"levelAfter":2,"leveledUp":false,"acknowledged":false,
        "completedAt":"2025-03-01T02:00:00.000Z"})"},
    {"QuestProgress", registryRoundTrip<QuestProgress>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","questId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "periodKey":"2025-W09"})",
     R"({"__className__":"QuestProgress","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "questId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","periodKey":"2025-W09","currentAmount":0,
        "completionsThisPeriod":0})"},
    {"Blog", registryRoundTrip<Blog>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Notes","slug":"notes"})",
     R"({"__className__":"Blog","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Notes","slug":"notes",
        "isPublic":false})"},
    {"BlogPost", registryRoundTrip<BlogPost>,
     R"({"blogId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Untitled Post","body":"","tags":[]})",
     R"({"__className__":"BlogPost","blogId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Untitled Post",
        "body":"","tags":[],"status":"draft"})"},
    {"DiscussionPost", registryRoundTrip<DiscussionPost>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"T","body":"B","tags":["x"]})",
     R"({"__className__":"DiscussionPost","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"T","body":"B",
        "status":"pending","tags":["x"],"upvotes":0,"downvotes":0,"commentCount":0})"},
    {"DiscussionComment", registryRoundTrip<DiscussionComment>,
     R"({"postId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "body":"B"})",
     R"({"__className__":"DiscussionComment","postId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","body":"B","status":"pending","upvotes":0,"downvotes":0})"},
    {"PublishedWork", registryRoundTrip<PublishedWork>,
     R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Tide","year":null})",
     R"({"__className__":"PublishedWork","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"Tide",
        "sortOrder":0})"},
    {"BugReport", registryRoundTrip<BugReport>,
     R"({"title":"Crash","description":"[]","type":null,"status":null,"createdAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"BugReport","title":"Crash","description":"[]","type":"bug","status":"open",
        "createdAt":"2025-03-01T02:00:00.000Z"})"},
    {"SupportTicket", registryRoundTrip<SupportTicket>,
     R"({"subject":"Help","description":"[]","createdAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"SupportTicket","subject":"Help","description":"[]","source":"app","status":"open",
        "createdAt":"2025-03-01T02:00:00.000Z"})"},
    {"SupportTicketComment", registryRoundTrip<SupportTicketComment>,
     R"({"ticketId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","authorName":"Staff","isStaffReply":1,"body":"Hi",
        "createdAt":"2025-03-01T02:00:00Z"})",
     R"({"__className__":"SupportTicketComment","ticketId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
        "authorName":"Staff","isStaffReply":true,"body":"Hi","createdAt":"2025-03-01T02:00:00.000Z"})"},
    {"LatestReleaseInfo", registryRoundTrip<LatestReleaseInfo>,
     R"({"version":"2.1.0","buildNumber":41,"releaseNotes":"n","isRequired":0,"downloadUrl":"https://x"})",
     R"({"__className__":"LatestReleaseInfo","version":"2.1.0","buildNumber":41,"releaseNotes":"n",
        "isRequired":false,"downloadUrl":"https://x"})"},
    {"DownloadLinks", registryRoundTrip<DownloadLinks>, R"({"version":null,"linuxDebUrl":null})",
     R"({"__className__":"DownloadLinks"})"},
    {"GlobalSettings", registryRoundTrip<GlobalSettings>, R"({"__className__":"GlobalSettings"})",
     R"({"__className__":"GlobalSettings","hideDeveloperSection":false,"hideLearningSection":false})"},
    {"DropletMetrics", registryRoundTrip<DropletMetrics>,
     R"({"id":1,"name":"a","region":"r","sizeSlug":"s","status":"ok","memoryMb":1,"vcpus":1,"diskGb":1,
        "cpuPercent":12})",
     R"({"__className__":"DropletMetrics","id":1,"name":"a","region":"r","sizeSlug":"s","status":"ok",
        "memoryMb":1,"vcpus":1,"diskGb":1,"cpuPercent":12.0})"},
    {"LogQueryResult", registryRoundTrip<LogQueryResult>,
     R"({"columns":["level"],"rows":[{"id":3,"values":{}}],"totalCount":1})",
     R"({"__className__":"LogQueryResult","columns":["level"],
        "rows":[{"__className__":"LogRowDto","id":3,"values":{}}],"totalCount":1})"},
};

// Runs the whole kMinimal table. Failures use EXPECT, so one record that differs does not hide the
// results of those after it.
TEST(AccountRecords, MinimalJsonTakesTheDefaultsAndWritesTheAlwaysPresentKeysInOrder) {
  for (const auto& c : kMinimal) {
    SCOPED_TRACE(c.name);
    // Not const, because a generated id is taken out of it before the comparison.
    Json out = c.decodeAndWrite(parse(c.in));
    // Parsed only to be dumped again, which brings the hand-wrapped literal into the same compact
    // form as the record's output.
    const Json expected = parse(c.out);
    // A record whose id has a default gets a fresh one, written right after the class name.
    if (!expected.contains("id") && out.contains("id")) {
      // The value of a fresh id cannot be predicted, so only its form is checked: Uuid::parse must
      // accept it. Rows whose expected text has an id, such as CloudStorageFolder with its empty
      // one, skip this block and have the id compared like any other key. An empty id there would
      // not be a fit subject for this check.
      EXPECT_NO_THROW(Uuid::parse(std::string_view(out["id"].get_ref<const std::string&>())));
      // Position 0 is "__className__", so the second item must be the id. This has to be checked
      // before the erase below, after which the order comparison can no longer see where the id
      // stood.
      EXPECT_EQ(std::next(out.items().begin()).key(), "id");
      // With the id gone, the rest must match the expected text exactly.
      out.erase("id");
    }
    // Text rather than value comparison: a changed key order fails, and so does 12 in place of
    // 12.0, which compare equal as numbers.
    EXPECT_EQ(out.dump(), expected.dump());
  }
}

// Decodes the same JSON twice and expects two different ids. A default id worked out once and
// shared by later records would pass the form check in the minimal test but fail here.
TEST(AccountRecords, MissingOrNullIdsAreMintedAfreshOnEveryRead) {
  // Has a teamId but no id of its own, and leaves out acceptedAt, which the test uses to check
  // that an absent time stays absent instead of getting a default.
  const Json in = parse(R"({"teamId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","role":"member",
                           "invitedAt":"2025-03-01T02:00:00Z"})");
  const auto a = fromJson<TeamMember>(in);
  const auto b = fromJson<TeamMember>(in);
  // Compared as text, so a failure prints the two ids.
  EXPECT_NE(a.id.toString(), b.id.toString());
  EXPECT_FALSE(a.acceptedAt.has_value());  // an open invitation

  // The same rule for a profile, where authUserId is given and equal in both reads. Only the
  // record's own id may differ, and it must not be derived from authUserId.
  const auto p1 = fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"));
  const auto p2 = fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"));
  EXPECT_NE(p1.id.toString(), p2.id.toString());
}

// Every required key of these records, dropped or set to null, fails the whole record.
struct RequiredCase {
  // More than a label here: it is the first half of the expected error message, so it must be
  // spelled exactly like the record's class name.
  const char* name;
  RoundTrip decodeAndWrite;
  // Must decode as it stands. It holds the required keys, and the optional ones are left out, so a
  // failure after one key is removed can be put down to that key.
  const char* complete;
  // The keys to break one at a time. A key listed here must be present in the complete text,
  // otherwise removing it changes nothing and the decode succeeds.
  std::vector<const char*> required;
};

// For each record the complete JSON is decoded first, then once for each listed key without it and
// once with it set to null. BackupSchedule with its five keys is therefore decoded eleven times.
// For the QuestBoardEntry row, "quest" is broken as a whole; the keys inside the nested quest are
// not tried.
TEST(AccountRecords, RequiredKeysMissingOrNullFailTheRecord) {
  const RequiredCase cases[] = {
      {"AuthorProfile",
       registryRoundTrip<AuthorProfile>,
       R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})",
       {"authUserId"}},
      {"BackupSchedule",
       registryRoundTrip<BackupSchedule>,
       R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","connectionId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
          "destinationFolderId":"","frequency":"weekly","nextRunAt":"2025-03-01T02:00:00Z"})",
       {"authorId", "connectionId", "destinationFolderId", "frequency", "nextRunAt"}},
      {"CloudStorageConnectionStatus",
       registryRoundTrip<CloudStorageConnectionStatus>,
       R"({"id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","provider":"oneDrive","isValid":true})",
       {"id", "provider", "isValid"}},
      {"AuthorPresence",
       registryRoundTrip<AuthorPresence>,
       R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","status":"away","updatedAt":"2025-03-01T02:00:00Z"})",
       {"authorId", "status", "updatedAt"}},
      {"LeaderboardEntry",
       registryRoundTrip<LeaderboardEntry>,
       R"({"rank":1,"questPoints":9,"questLevel":2,"isCurrentUser":true})",
       {"rank", "questPoints", "questLevel", "isCurrentUser"}},
      {"QuestBoard",
       registryRoundTrip<QuestBoard>,
       R"({"questLevel":2,"questPoints":40,"nextLevelAt":100,"entries":[]})",
       {"questLevel", "questPoints", "nextLevelAt", "entries"}},
      {"QuestBoardEntry",
       registryRoundTrip<QuestBoardEntry>,
       R"({"quest":{"name":"Q","cadence":"daily","goalType":"wordsWritten","goalAmount":1,"pointsReward":1},
          "currentAmount":0,"completionsThisPeriod":0})",
       {"quest", "currentAmount", "completionsThisPeriod"}},
      {"BlogPost",
       registryRoundTrip<BlogPost>,
       R"({"blogId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"T","body":"","tags":[]})",
       {"blogId", "title", "body", "tags"}},
      {"DiscussionVote",
       registryRoundTrip<DiscussionVote>,
       R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","targetId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
          "targetType":"post","value":-1})",
       {"authorId", "targetId", "targetType", "value"}},
      {"BugReportAttachment",
       registryRoundTrip<BugReportAttachment>,
       R"({"bugReportId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","fileName":"a.png","fileUrl":"https://x",
          "mimeType":"image/png","uploadedAt":"2025-03-01T02:00:00Z"})",
       {"bugReportId", "fileName", "fileUrl", "mimeType", "uploadedAt"}},
      {"SupportTicket",
       registryRoundTrip<SupportTicket>,
       R"({"subject":"Help","description":"[]","createdAt":"2025-03-01T02:00:00Z"})",
       {"subject", "description", "createdAt"}},
      {"LatestReleaseInfo",
       registryRoundTrip<LatestReleaseInfo>,
       R"({"version":"2","buildNumber":4,"releaseNotes":"","isRequired":true,"downloadUrl":""})",
       {"version", "buildNumber", "releaseNotes", "isRequired", "downloadUrl"}},
      {"PublicBlogPost",
       registryRoundTrip<PublicBlogPost>,
       R"({"id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","blogSlug":"b","slug":"s","title":"t","body":"","tags":[],
          "authorName":"a","publishedAt":"2025-03-01T02:00:00Z"})",
       {"id", "blogSlug", "slug", "title", "body", "tags", "authorName", "publishedAt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json complete = parse(c.complete);
    // Shows that the starting point is good. Without it, a mistake in the sample text could make
    // the null check below pass for the wrong reason.
    EXPECT_NO_THROW(c.decodeAndWrite(complete));
    for (const char* key : c.required) {
      // Added to the record's trace, so a failure names both the record and the key.
      SCOPED_TRACE(key);
      // A new copy for every key, so that exactly one key is missing at a time and the message
      // must name that one.
      Json missing = complete;
      missing.erase(key);
      // The full message is compared, for example "BackupSchedule.frequency is required but
      // missing or null". It has to name the record and the key, which is what makes a bad reply
      // traceable.
      EXPECT_EQ(messageOf<TypeError>([&] { c.decodeAndWrite(missing); }),
                QStringLiteral("%1.%2 is required but missing or null").arg(c.name, key));
      // Starts again from the complete JSON, not from the copy that lost the key. Here the key is
      // present and its value is null, which a decoder that only looks for the key would let
      // through.
      Json null = complete;
      null[key] = nullptr;
      // Only the exception type is checked for null; the wording is checked for the missing key
      // above.
      EXPECT_THROW(c.decodeAndWrite(null), TypeError);
    }
  }
}

// Feeds in JSON whose keys are present but whose values have the wrong kind or name no member of
// an enumeration. Decoding must throw instead of converting or falling back to a default.
TEST(AccountRecords, WrongKindsAndUnknownMembersFail) {
  struct Case {
    // Describes the input in words and serves as the trace text.
    const char* what;
    // Takes no argument and drops its result, since only the exception matters. This lets the rows
    // decode different record types.
    std::function<void()> decode;
    const char* message;  // empty: any TypeError
  };
  // The rows go from wrong number and text kinds through booleans and enumeration names to a
  // failure inside a nested record. Where a message is given, it quotes the offending value, so
  // the exact wording is part of what is tested.
  const Case cases[] = {
      {"real number under an integer key, even when whole",
       [] {
         // The strictness runs one way. 2.0 is refused for the integer questLevel, whereas the
         // minimal table shows the integer 12 accepted for the real-valued cpuPercent.
         fromJson<AuthorProfile>(
             parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","questLevel":2.0})"));
       },
       ""},
      {"text under a colour slot",
       [] {
         // The other colours are valid integers, so "1" in quotes is the only thing wrong. Text
         // that looks like a number is not converted.
         fromJson<CustomColorScheme>(parse(R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"n",
            "inkBlack":"1","deepInk":2,"surface1":3,"surface2":4,"surface3":5,"editorBackground":6,"editorAlt":7,
            "midnight":8,"interfaceBlue":9,"interfaceSecondary":10,"storm":11,"deepSlate":12,"mist":13,"ink":14,
            "softInk":15,"info":16,"gunmetal":17})"));
       },
       ""},
      {"boolean given as 2",
       [] {
         // Booleans may arrive as the integers 0 and 1, as the minimal table shows, but no other
         // number counts as true.
         fromJson<AuthorProfile>(
             parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","isModerator":2})"));
       },
       "Expected int to be 0 or 1, but got 2"},
      {"channel in the wrong case",
       [] {
         // Enumeration names are matched with their case, so "InApp" is refused, and the message
         // names both the value and the enumeration.
         fromJson<UserNotificationPreference>(parse(R"({"authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
            "eventGroup":"backup","channel":"InApp"})"));
       },
       "Value \"InApp\" cannot be converted to \"NotificationChannel\""},
      {"component named by its label",
       [] {
         // The accepted spelling is "timelineEvent", used by the ActivityLog row of the minimal
         // table. The shorter "timeline" has to fail and must not be matched by its beginning.
         fromJson<ActivityLog>(parse(R"({"component":"timeline","description":"d",
            "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"));
       },
       "Value \"timeline\" cannot be converted to \"EventComponent\""},
      {"build status that names no member",
       [] {
         // An unknown name is an error even though the rest of the build is complete. A status
         // added on the sending side therefore has to be added to the enumeration before such a
         // record can be read.
         fromJson<AppBuild>(parse(R"({"version":"1","buildNumber":1,"platform":"linux","status":"done",
            "createdAt":"2025-03-01T02:00:00Z"})"));
       },
       "Value \"done\" cannot be converted to \"BuildStatus\""},
      {"a nested record that fails fails the profile",
       [] {
         // The team has an owner but no name. The error reaches the caller unchanged and names
         // Team and not AuthorProfile, so it points at the innermost record, and the profile is
         // not returned with the bad team left out.
         fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
            "ownedTeams":[{"ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"}]})"));
       },
       "Team.name is required but missing or null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.decode();
      // Reached only when nothing was thrown. Without this line a decoder that accepted the bad
      // value would pass the test silently.
      ADD_FAILURE() << "decoded";
    } catch (const Error& e) {
      // An empty message means the throw alone is enough. For the other rows the text must match
      // in full.
      if (*c.message) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
      }
    }
  }
}

// The authUser value is carried as raw JSON, unlike the typed records around it, which drop
// unknown keys and write their own key order. The sample is built to reveal any normalising:
// "zeta" stands before "alpha", 3.0 must not become 3, a null sits inside "nested", and 1.5e300 is
// far beyond any integer type.
TEST(AccountRecords, SignInUserIsKeptExactlyAsItCame) {
  // Key order, 3 vs 3.0 and unknown keys of the module's record must survive the cache round trip.
  const char* user =
      R"({"__className__":"module.User","zeta":1,"alpha":3.0,"scopes":["a"],"nested":{"b":null,"a":[1.5e300]}})";
  // Joined as text so that the user object enters the decoder through the parser, just as written
  // above, and not as a Json value built in code.
  const std::string text = std::string(R"({"authUserId":")") + kUuid + R"(","authUser":)" + user + "}";
  const auto profile = fromJson<AuthorProfile>(parseJson(QByteArray::fromStdString(text)));
  // An ASSERT, because the comparisons below have no meaning when the user object was lost.
  ASSERT_TRUE(profile.authUser.has_value());
  const Json written = toJson(profile);
  // Compared as text, so order, the null and the number forms all count. Equality of values would
  // treat 3 and 3.0 as the same.
  EXPECT_EQ(written["authUser"].dump(), parse(user).dump());
  const auto again = fromJson<AuthorProfile>(written);
  // A second trip through decode and write must change nothing, including the generated profile
  // id, which by now is in the JSON and has to be read back instead of made anew.
  EXPECT_EQ(toJson(again).dump(), written.dump());
}

// Uses values outside the usual range or in an unusual form, to tell what decoding changes from
// what it leaves alone. Numbers pass through as sent, while ids and times are written back in one
// standard form.
TEST(AccountRecords, ProfilePreferencesDecodeFaithfully) {
  // The record keeps what the server sent; the editors clamp the delay and the theme masks the colour.
  const auto p = fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "setupStep":0,"autoSaveDelaySeconds":600,"accentColor":81985529216486895,"isModerator":1,
      "currentProjectId":"6F1C2A4E-8B3D-4C5E-9F70-112233445566","lastSeen":0,"projects":[]})"));
  // Zero is a value in its own right and must not be taken for a missing key, which would give the
  // default 4.
  EXPECT_EQ(p.setupStep, 0);
  EXPECT_EQ(p.autoSaveDelaySeconds, 600);
  // Larger than 2 to the power of 53 and odd, so a trip through a double would round it. The value
  // has to stay a 64-bit integer all the way.
  EXPECT_EQ(p.accentColor, 81985529216486895);
  EXPECT_TRUE(p.isModerator);
  const Json out = toJson(p);
  // The id was sent in upper case and is written in lower case, so ids compare equal as text after
  // a round trip.
  EXPECT_EQ(out["currentProjectId"], kUuid);
  // The time was sent as the number 0 and comes back as text, so both forms are accepted on
  // reading but only the text form is written.
  EXPECT_EQ(out["lastSeen"], "1970-01-01T00:00:00.000Z");
  // An empty list that was sent is written as an empty list. Leaving it out would make "no
  // projects" look the same as "projects not loaded".
  EXPECT_EQ(out["projects"], Json::array());
  EXPECT_EQ(out["isModerator"], true);
  // A key the record does not know is ignored on reading and not written back, so a newer server
  // can add keys without breaking this client. Only the raw authUser object keeps unknown keys.
  EXPECT_FALSE(toJson(fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "setupStep":null,"newServerKey":1})")))
                   .contains("newServerKey"));
  // Null counts as absent for a key with a default, so the result is 4, unlike the 0 that was sent
  // explicitly above.
  EXPECT_EQ(fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "setupStep":null})"))
                .setupStep,
            4);
}

// Profile, blog, posts, teams and a team's owner, itself a profile, are nested in one input. The
// owner makes the type refer back to itself, so the records have to hold one another indirectly,
// and the copy checks at the end make sure that this indirection still copies by value.
TEST(AccountRecords, RecordsThatReferToEachOtherRoundTripAndCopyDeeply) {
  const Json in = parse(R"({"__className__":"AuthorProfile","id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "blog":{"__className__":"Blog","id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
              "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"B","slug":"b","isPublic":true,
              "posts":[{"__className__":"BlogPost","id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
                        "blogId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"P","body":"","tags":[],
                        "status":"published"}]},
      "ownedTeams":[{"__className__":"Team","id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
                     "ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
                     "owner":{"__className__":"AuthorProfile","id":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
                              "authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","isPublic":false,
                              "isModerator":false,"isSupportStaff":false,"mustChangePassword":false,
                              "questsEnabled":true,"questLevel":1,"questPoints":0,"autoSaveDelaySeconds":2,
                              "aiEnabled":true,"setupStep":4,"marketingOptOut":false},
                     "name":"T"}],
      "isPublic":false,"isModerator":false,"isSupportStaff":false,"mustChangePassword":false,"questsEnabled":true,
      "questLevel":1,"questPoints":0,"autoSaveDelaySeconds":2,"aiEnabled":true,"setupStep":4,
      "marketingOptOut":false})");
  const auto profile = fromJson<AuthorProfile>(in);
  const Json out = toJson(profile);
  // Written in field order, so compare against the same object re-read in that order.
  EXPECT_EQ(toJson(fromJson<AuthorProfile>(out)).dump(), out.dump());
  // Reaches the innermost post, whose status was sent as "published" and must not fall back to the
  // "draft" default seen in the minimal table.
  EXPECT_EQ(out["blog"]["posts"][0]["status"], "published");
  // Reads through the team into the second profile, to show that the inner record of the same type
  // is written in full too.
  EXPECT_EQ(out["ownedTeams"][0]["owner"]["setupStep"], 4);

  // Both changes are made through the copy only: one deep inside, two levels down in the first
  // post, and one on a list held directly by the profile. If the copy shared its nested records
  // with the original, the title would change in both.
  auto copy = profile;
  copy.blog->posts->front().title = "Changed";
  copy.ownedTeams->clear();
  // The original must still have the title "P" and its one team.
  EXPECT_EQ(profile.blog->posts->front().title, "P");
  EXPECT_EQ(profile.ownedTeams->size(), 1u);
}

// The text names the exception class and its one field. An empty field is still shown with its
// label and brackets, so the message keeps its shape when no cause was given.
TEST(AccountRecords, ExceptionRecordsNameTheirCause) {
  EXPECT_EQ(AiDisabledException{"chat"}.toString(), "AiDisabledException(feature: chat)");
  EXPECT_EQ(AiDisabledException{""}.toString(), "AiDisabledException(feature: )");
  EXPECT_EQ(DownloadAccessDeniedException{"no licence"}.toString(),
            "DownloadAccessDeniedException(reason: no licence)");
  EXPECT_EQ(DownloadAccessDeniedException{""}.toString(), "DownloadAccessDeniedException(reason: )");
}

// Pins both the number of members and the place of some of them. Inserting or moving a member
// shifts the ones after it, which would change the meaning of any number already kept for them.
TEST(AccountRecords, EnumerationsKeepTheirWireOrder) {
  EXPECT_EQ(enumCount<EventComponent>(), 14u);
  // Together with the count, this makes "server" the last member, so a member appended after it
  // has to be entered here on purpose.
  EXPECT_EQ(enumValues<EventComponent>().back(), EventComponent::server);
  // Ties the name to the number 8. A member inserted anywhere before it would move it to 9 and
  // fail here.
  EXPECT_EQ(enumFromName<EventComponent>("timelineEvent"), EventComponent(8));
  EXPECT_EQ(enumCount<QuestGoalType>(), 21u);
  // Number 20 of 21 members counted from 0, so this one is the last. A member put before it fails
  // here, and one added after it fails on the count above.
  EXPECT_EQ(enumFromName<QuestGoalType>("screenplayScenesCreated"), QuestGoalType(20));
  // An enumeration can be decoded on its own from a bare JSON string, with no record around it,
  // through the same Protocol entry point that the records use.
  EXPECT_EQ(Protocol::instance().deserialize<NotificationEventGroup>(Json("backup")),
            NotificationEventGroup::backup);
}

}  // namespace
}  // namespace qvtest
