/*
 * Compares the registry with a fixed list of wire names in both directions, then sends a sample of
 * each type in the record lists through decode, write and decode again. The samples are built from
 * the records' own field descriptions, so a new required field of a known kind is filled in
 * without a change here. The remaining tests cover how a name is found for a type, a value or raw
 * JSON, and which envelopes are refused. They only read the shared registry, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/protocol/definitions/account_records.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/manuscript_records.h"
#include "client/protocol/definitions/planning_records.h"
#include "client/protocol/definitions/presence_message.h"
#include "client/protocol/definitions/quest_cadence.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/visual_records.h"
#include "tests/support/error_message.h"
#include "client/protocol/greeting.h"
#include "client/protocol/record_codec.h"
#include "tests/client/protocol/protocol_test_text.h"

namespace qvtest {
namespace {
using namespace qv;

// Every wire class name the server shares with the studio.
const std::array<const char*, 176> kWireNames = {
    // Manuscripts and projects
    "Book",
    "BookCollaborator",
    "BookCollaboratorRole",
    "BookFormat",
    "BookMatterPlacement",
    "BookPart",
    "Chapter",
    "CreativeAssetType",
    "CreativeDocumentType",
    "CreativeNodeType",
    "CreativeProgress",
    "CreativeProgressSnapshot",
    "CreativeReviewThread",
    "CreativeReviewThreadRecord",
    "CreativeRevision",
    "CreativeRevisionKind",
    "CreativeRevisionRecord",
    "CreativeTarget",
    "CreativeUnitKind",
    "Draft",
    "DraftRevision",
    "FrontMatterPage",
    "FrontMatterPageType",
    "NewBookRequest",
    "NewChapterRequest",
    "NewDraftRequest",
    "NewProjectRequest",
    "NewSceneRequest",
    "Project",
    "ProjectEntityUpdate",
    "ProjectType",
    "ReorderRequest",
    "Scene",
    "SceneComment",
    "SceneContent",
    "SceneRevision",
    "SceneRevisionKind",
    "SceneTag",
    "SceneTagLink",
    "SearchResult",
    "UpdateProjectRequest",
    // Planning and world building
    "LinkMetadata",
    "MindMap",
    "NewPlotBookRequest",
    "NewPlotChapterRequest",
    "NewPlotPartRequest",
    "NewPlotRequest",
    "NewPlotSceneRequest",
    "Note",
    "PlanningCategory",
    "PlanningFolder",
    "Plot",
    "PlotBook",
    "PlotChapter",
    "PlotPart",
    "PlotScene",
    "PlotThread",
    "PlotThreadCell",
    "ResearchBoard",
    "Task",
    "Timeline",
    "TimelineCoordinateMode",
    "TimelineEvent",
    "TimelineEventSceneLink",
    "TimelineEventWorldNodeLink",
    "TimelineLane",
    "WorldNode",
    "WorldNodeMention",
    "WorldNodeSceneLink",
    "WorldNodeTemplate",
    "WorldNodeTemplateField",
    "WorldNodeType",
    // Visual books and screenplays
    "CharacterSheet",
    "ComicBookDocument",
    "ComicBookPage",
    "ComicBookSpread",
    "ComicElement",
    "ComicPanel",
    "CoverArtGeneratorHistory",
    "IllustrationAsset",
    "IllustrationGenerationHistory",
    "IllustrationGenerationResult",
    "IllustrationProvenance",
    "NameGeneratorHistory",
    "PictureBookDocument",
    "PictureBookPage",
    "PictureBookPageElement",
    "PictureBookSpread",
    "ScreenplayBibleEntry",
    "ScreenplayBlock",
    "ScreenplayDocument",
    "ScreenplayEpisode",
    "ScreenplaySeason",
    "StoryBeat",
    "StorySource",
    "StyleBible",
    "VisualTrait",
    // Accounts, community and services
    "AuthorProfile",
    "AuthorWordGoal",
    "CustomColorScheme",
    "NotificationChannel",
    "NotificationEventGroup",
    "UserNotificationPreference",
    "AiChatMessage",
    "AiDisabledException",
    "AiPlatform",
    "AiUsageLog",
    "ConnectorOAuthConsent",
    "ToolPlatformPreference",
    "UserApiKey",
    "UserApiKeyStatus",
    "BackupFrequency",
    "BackupRun",
    "BackupRunStatus",
    "BackupSchedule",
    "CloudStorageConnection",
    "CloudStorageConnectionStatus",
    "CloudStorageFolder",
    "CloudStorageProvider",
    "AppNotification",
    "AuthorPresence",
    "ChatMessage",
    "PresenceMessage",
    "Team",
    "TeamMember",
    "TeamMemberRole",
    "TeamProject",
    "ActivityLog",
    "EventComponent",
    "LeaderboardEntry",
    "Quest",
    "QuestBoard",
    "QuestBoardEntry",
    "QuestCadence",
    "QuestCompletion",
    "QuestGoalType",
    "QuestProgress",
    "AuthorFavorite",
    "Blog",
    "BlogPost",
    "BlogPostStatus",
    "DiscussionComment",
    "DiscussionPost",
    "DiscussionStatus",
    "DiscussionVote",
    "PublishedWork",
    "BugReport",
    "BugReportAttachment",
    "BugReportComment",
    "SupportTicket",
    "SupportTicketAttachment",
    "SupportTicketComment",
    "AppBuild",
    "AppBuildPlatform",
    "AppRelease",
    "BuildStatus",
    "DownloadAccessDeniedException",
    "DownloadLinks",
    "LatestReleaseInfo",
    "Plugin",
    "PluginVersion",
    "ReleaseUpdate",
    "BroadcastFilters",
    "CachedImage",
    "DropletMetrics",
    "EmailBroadcast",
    "GlobalSettings",
    "LogQueryResult",
    "LogRowDto",
    "LogTableType",
    "MarketingAuthorProfile",
    "PublicBlogPage",
    "PublicBlogPost",
    "PublicBlogSitemapEntry",
    "PublicBlogSitemapPage",
    // Server client
    "Greeting",
};

// The smallest JSON a type accepts: every required field filled with a plausible value.
template <class T>
Json sample();

// Chooses a value by the member's type at compile time. It and sample call each other, one per
// field and one per record, which is why sample is declared before it. A type that no branch names
// is taken for a record or an enumeration.
template <class M>
Json sampleValue() {
  if constexpr (std::is_same_v<M, QString>) {
    return "text";
  } else if constexpr (std::is_same_v<M, bool>) {
    // Must be tested before the integer branch, because bool counts as integral in C++ and would
    // get 7, which the bool decoder refuses.
    return true;
  } else if constexpr (std::is_integral_v<M>) {
    return 7;
  } else if constexpr (std::is_same_v<M, double>) {
    return 1.5;
  } else if constexpr (std::is_same_v<M, Uuid>) {
    return "6f1c2a4e-8b3d-4c5e-9f70-112233445566";
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    return "2025-03-01T02:00:00.000Z";
  } else if constexpr (std::is_same_v<M, QByteArray>) {
    // Bytes need the decode wrapper around the base64 text.
    return "decode('aGk=', 'base64')";
  } else if constexpr (std::is_same_v<M, OpaqueJson> || std::is_same_v<M, StringMap>) {
    // An empty object is valid for both types, as neither has keys that must be present.
    return Json::object();
  } else if constexpr (codec::IsPair<M>::value) {
    // Exactly the two integers a pair needs, under its key "p".
    return parse(R"({"p":[1,2]})");
  } else if constexpr (codec::IsVector<M>::value) {
    // Left empty, so no element sample is needed and the recursion stops here.
    return Json::array();
  } else if constexpr (codec::IsOptional<M>::value) {
    return sampleValue<typename M::value_type>();
  } else if constexpr (codec::IsNested<M>::value) {
    // Dereferencing the Nested gives the record type; const and reference are stripped so that it
    // names the plain type sample expects.
    return sample<std::remove_cvref_t<decltype(*std::declval<M>())>>();
  } else {
    return sample<M>();
  }
}

template <class T>
Json sample() {
  if constexpr (RecordEnum<T>) {
    // Takes the enumerator with value 0, so an enumeration in the lists needs a named member
    // there.
    return std::string(enumName(T(0)));
  } else {
    Json out = Json::object();
    // The lambda is generic because each field description has its own type; the member's type is
    // read from its member pointer.
    RecordTraits<T>::forEachField([&](const auto& f) {
      using M = std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>;
      // Other fields are left out, so the decode also shows that a record can do without them.
      if (f.mode == FieldMode::Required) out[f.name] = sampleValue<M>();
    });
    return out;
  }
}

// Decodes the sample through an envelope of the type's wire name, writes it back, and decodes the
// written form again: both writes must agree.
template <class T>
void checkRoundTrip() {
  // value() throws for a type without a wire name, so such a type in a list fails the test instead
  // of being skipped.
  const std::string name(Protocol::getClassNameForType<T>().value());
  SCOPED_TRACE(name);
  Json envelope = Json::object();
  envelope["className"] = name;
  envelope["data"] = sample<T>();
  const std::any first = protocol().deserializeByClassName(envelope);
  // The pointer form of any_cast returns null for a wrong type instead of throwing. The assertion
  // then leaves only this function, and the next types are still checked.
  const T* value = std::any_cast<T>(&first);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(protocol().getClassNameForObject(*value), QString::fromStdString(name));
  if constexpr (Record<T>) {
    // The first write fixes what the sample left open, such as a minted id. Comparing the second
    // write with this one is therefore stable, while comparing it with the sample would not be.
    const Json written = toJson(*value);
    EXPECT_EQ(written["__className__"], name);
    // Unlike the sample, the written form includes the class name and the defaulted fields, so the
    // second decode reads more keys than the first.
    envelope["data"] = written;
    EXPECT_EQ(toJson(std::any_cast<T>(protocol().deserializeByClassName(envelope))).dump(), written.dump());
  } else {
    // An enumeration travels as bare text with no class name inside, so the values themselves are
    // compared.
    envelope["data"] = std::string(enumName(*value));
    EXPECT_EQ(std::any_cast<T>(protocol().deserializeByClassName(envelope)), *value);
  }
}

// The list object is passed only so that its types can be deduced. The fold over the comma runs
// the checks one by one, from left to right.
template <class... T>
void checkAll(TypeList<T...>) {
  (checkRoundTrip<T>(), ...);
}

TEST(RegistryNames, EveryWireNameIsKnownOnceAndDecodesToItsTypeAndBack) {
  const std::set<std::string_view> listed(kWireNames.begin(), kWireNames.end());
  // A set drops duplicates, so equal sizes prove that the list names nothing twice.
  EXPECT_EQ(listed.size(), kWireNames.size());
  for (const char* name : kWireNames) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(protocol().knowsClassName(name));
  }
  std::set<std::string_view> seen;
  for (const RegistryRow& row : protocol().rows()) {
    // The opposite direction to the loop above: together they require the registered names and the
    // listed ones to be the same set.
    EXPECT_TRUE(listed.count(row.name)) << row.name << " is not a wire name";
    // insert reports false in second when the name was already there.
    EXPECT_TRUE(seen.insert(row.name).second) << row.name << " is registered twice";
  }
  // The round trips go by these type lists and not by the registry's rows, so a new record must be
  // in one of them to be tested here.
  checkAll(ManuscriptRecords{});
  checkAll(PlanningRecords{});
  checkAll(VisualRecords{});
  checkAll(AccountRecords{});
  checkAll(TypeList<Greeting>{});
}

TEST(RegistryNames, GreetingReadsItsTimeFromMillisecondsOrText) {
  // Each entry is pasted into the envelope as raw JSON, so the text form brings its own quotes and
  // the number has none. Both mean the same moment: 1700000000000 milliseconds after the epoch is
  // 22:13:20 UTC on 14 November 2023.
  for (const char* time : {"1700000000000", R"("2023-11-14T22:13:20.000Z")"}) {
    SCOPED_TRACE(time);
    const auto greeting = std::any_cast<Greeting>(protocol().deserializeByClassName(parse(
        (std::string(R"({"className":"Greeting","data":{"message":"Hi","author":"Ada","timestamp":)") + time + "}}")
            .c_str())));
    EXPECT_EQ(greeting.timestamp.toIso(), "2023-11-14T22:13:20.000Z");
    // Whichever form was read, the time is written as text.
    EXPECT_EQ(toJson(greeting).dump(),
              R"({"__className__":"Greeting","message":"Hi","author":"Ada","timestamp":"2023-11-14T22:13:20.000Z"})");
  }
}

TEST(RegistryNames, ClassNameForTypeNamesOnlyPlainRecordsAndEnumerations) {
  EXPECT_EQ(Protocol::getClassNameForType<AuthorProfile>(), "AuthorProfile");
  EXPECT_EQ(Protocol::getClassNameForType<EventComponent>(), "EventComponent");
  // A wrapper does not take over the name of the record inside it, and a plain value such as
  // QString gets none here either, although a QString object is named "String" below.
  EXPECT_EQ(Protocol::getClassNameForType<std::optional<AuthorProfile>>(), std::nullopt);
  EXPECT_EQ(Protocol::getClassNameForType<Nested<AuthorProfile>>(), std::nullopt);
  EXPECT_EQ(Protocol::getClassNameForType<std::vector<AuthorProfile>>(), std::nullopt);
  EXPECT_EQ(Protocol::getClassNameForType<QString>(), std::nullopt);
}

TEST(RegistryNames, ClassNameForObject) {
  const auto profile =
      fromJson<AuthorProfile>(parse(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566"})"));
  // Two answers must be kept apart: the text "null" names a missing value, while nullopt means
  // that a value is there but has no wire name.
  struct Case {
    const char* what;
    std::optional<QString> name;
    std::optional<QString> expected;
  };
  // The names are computed while the table is built, so a call that throws ends the test before
  // the loop. The prefix is cut out wherever it stands, not only at the front: "Aquorvanta.B"
  // becomes "AB". An any is looked into, so a record gets the same name with or without one.
  const Case cases[] = {
      {"none", protocol().getClassNameForObject(std::nullopt), "null"},
      {"empty any", protocol().getClassNameForObject(std::any()), "null"},
      {"empty nullable record", protocol().getClassNameForObject(Nested<AuthorProfile>()), "null"},
      {"integer", protocol().getClassNameForObject(std::int64_t(3)), "int"},
      {"double", protocol().getClassNameForObject(2.5), "double"},
      {"text", protocol().getClassNameForObject(QString("ping")), "String"},
      {"boolean", protocol().getClassNameForObject(true), "bool"},
      {"record", protocol().getClassNameForObject(profile), "AuthorProfile"},
      {"record in an any", protocol().getClassNameForObject(std::any(profile)), "AuthorProfile"},
      {"enumeration member", protocol().getClassNameForObject(QuestCadence::weekly), "QuestCadence"},
      {"map with a prefixed name",
       protocol().getClassNameForObject(parse(R"({"__className__":"quorvanta.Book"})")), "Book"},
      {"prefix inside the name",
       protocol().getClassNameForObject(parse(R"({"__className__":"Aquorvanta.B"})")), "AB"},
      {"map with a bare name", protocol().getClassNameForObject(parse(R"({"__className__":"Book"})")),
       "Book"},
      {"map without a name", protocol().getClassNameForObject(parse(R"({"name":"Book"})")), std::nullopt},
      {"map with a non-text name", protocol().getClassNameForObject(parse(R"({"__className__":3})")),
       std::nullopt},
      {"list of records", protocol().getClassNameForObject(std::vector<AuthorProfile>{profile}),
       std::nullopt},
      {"list in an any", protocol().getClassNameForObject(std::any(std::vector<QString>{})), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.name, c.expected);
  }
}

TEST(RegistryNames, ClassNameFromObjectJsonIsReturnedUnchanged) {
  // The prefix stays on here, whereas getClassNameForObject removes it from the same kind of map.
  EXPECT_EQ(Protocol::getClassNameFromObjectJson(parse(R"({"__className__":"quorvanta.Team"})")),
            QString("quorvanta.Team"));
  EXPECT_EQ(Protocol::getClassNameFromObjectJson(Json("Team")), std::nullopt);
  EXPECT_EQ(Protocol::getClassNameFromObjectJson(parse(R"({})")), std::nullopt);
  // A name that is not text throws here, while getClassNameForObject answers nullopt for one.
  EXPECT_THROW(Protocol::getClassNameFromObjectJson(parse(R"({"__className__":["Team"]})")), TypeError);
}

TEST(RegistryNames, Envelopes) {
  // The data of an enumeration is the bare text, not an object.
  EXPECT_EQ(std::any_cast<TeamMemberRole>(
                protocol().deserializeByClassName(parse(R"({"className":"TeamMemberRole","data":"admin"})"))),
            TeamMemberRole::admin);
  EXPECT_EQ(
      std::any_cast<PresenceMessage>(protocol().deserializeByClassName(parse(
                                         R"({"className":"PresenceMessage","data":{"status":"idle"}})")))
          .status,
      "idle");
  // The data is ignored once the name is "null"; the result is an empty any.
  EXPECT_FALSE(
      protocol().deserializeByClassName(parse(R"({"className":"null","data":{"x":1}})")).has_value());
  // The bool rule of record fields holds in an envelope too, so 1 is read as true.
  EXPECT_EQ(std::any_cast<bool>(protocol().deserializeByClassName(parse(R"({"className":"bool","data":1})"))),
            true);

  struct Refused {
    const char* envelope;
    const char* message;
  };
  // Names must match exactly, so a prefix or a small first letter is enough for a refusal. A name
  // that is not text is reported as its JSON, here 5, and a missing one as null.
  const Refused refused[] = {
      {R"({"className":"quorvanta.ReleaseUpdate","data":{"version":"2"}})",
       "No deserialization found for type named quorvanta.ReleaseUpdate"},
      {R"({"className":"releaseUpdate","data":{"version":"2"}})",
       "No deserialization found for type named releaseUpdate"},
      {R"({"className":5,"data":{}})", "No deserialization found for type named 5"},
      {R"({"data":{}})", "No deserialization found for type named null"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.envelope);
    EXPECT_EQ(messageOf<FormatError>([&] { protocol().deserializeByClassName(parse(r.envelope)); }),
              r.message);
  }
  // Data that does not fit the named type fails as decoding by that type does; nothing is caught.
  EXPECT_THROW(protocol().deserializeByClassName(parse(R"({"className":"ReleaseUpdate","data":{}})")),
               TypeError);
  // A text that matches no enumerator gives an ArgumentError, as it does for a record's field.
  EXPECT_THROW(protocol().deserializeByClassName(parse(R"({"className":"AiPlatform","data":"OpenAi"})")),
               ArgumentError);
}

}  // namespace
}  // namespace qvtest
