/*
 * Pins both directions of the client's author, colour scheme, notification, API key, cloud storage
 * and backup calls. A table test compares what the calls send with bodies written out by hand. The
 * fixture tests sign authors up on a local server and hold the decoded answers against the records
 * in its store, read directly and not through the client. Where a reply, a delay or a failure has
 * to be staged, a FakeServer takes the local server's place, and its reply is set up before the
 * call is made. One backup test also hands the client a FakeClock, so that the call limit passes
 * without waiting for it.
 */
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_run_status.h"
#include "client/protocol/definitions/cloud_storage_provider.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/user_api_key.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/custom_color_scheme.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// The keys of an expected body follow the parameter order, with "method" last, and an absent
// optional is written as null instead of being left out. The colour shows why its number must not
// pass through a signed 32-bit type: 0xFF336699 is 4278190080 + 3368601 = 4281558681, above the
// limit of 2147483647.
TEST(AccountEndpoints, SendTheirParametersInOrderWithNulls) {
  expectRequests({
      {"author", "updateProfile",
       [](Client& c) {
         return sent(c.author.updateProfile(id1(), "A. Reed", {}, QStringLiteral("Writes."), {}, true));
       },
       R"({"authorId":")" QV_ID1 R"(","penName":"A. Reed","avatarUrl":null,"bio":"Writes.","websiteUrl":null,)"
       R"("isPublic":true,"method":"updateProfile"})"},
      {"author", "setAccentColor", [](Client& c) { return sent(c.author.setAccentColor(id1(), 0xFF336699)); },
       R"({"authorId":")" QV_ID1 R"(","colorValue":4281558681,"method":"setAccentColor"})"},
      {"colorScheme", "getPublicSchemes", [](Client& c) { return sent(c.colorScheme.getPublicSchemes({})); },
       R"({"query":null,"method":"getPublicSchemes"})"},
      {"notificationPreferences", "setPreference",
       [](Client& c) {
         // Enum values travel under their own names, so renaming an enumerator in a way that
         // changes its text also changes the wire format.
         return sent(
             c.notificationPreferences.setPreference(NotificationEventGroup::backup, NotificationChannel::inApp));
       },
       R"({"group":"backup","channel":"inApp","method":"setPreference"})"},
      {"userApiKeys", "listKeys", [](Client& c) { return sent(c.userApiKeys.listKeys()); }, R"({"method":"listKeys"})"},
      {"userApiKeys", "saveLocalConnection",
       [](Client& c) {
         // The two adjacent flags are given different values on purpose of the check: were
         // serverReachable and clientVerified swapped, the body would differ. The two {} arguments
         // are the API key and the client error, which go out as null.
         return sent(c.userApiKeys.saveLocalConnection(AiPlatform::lmStudio, "http://127.0.0.1:1234", "qwen", {}, false,
                                                       true, {}));
       },
       R"({"platform":"lmStudio","baseUrl":"http://127.0.0.1:1234","model":"qwen","apiKey":null,)"
       R"("serverReachable":false,"clientVerified":true,"clientError":null,"method":"saveLocalConnection"})"},
      {"cloudStorage", "listFolders", [](Client& c) { return sent(c.cloudStorage.listFolders(id1(), {})); },
       R"({"connectionId":")" QV_ID1 R"(","parentFolderId":null,"method":"listFolders"})"},
      {"cloudStorage", "createFolder",
       [](Client& c) { return sent(c.cloudStorage.createFolder(id1(), {}, "Backups")); },
       R"({"connectionId":")" QV_ID1 R"(","parentFolderId":null,"name":"Backups","method":"createFolder"})"},
      {"backup", "runNow", [](Client& c) { return sent(c.backup.runNow(id1())); },
       R"({"scheduleId":")" QV_ID1 R"(","method":"runNow"})"},
  });
}

// What the server answers, decoded, is what it stored.
using StoredRecord = server::StoredRecord;

class AccountAnswers : public LocalServerTest {
 protected:
  // Reads the rows straight from the store, so a save or a delete is judged by what is kept and
  // not by the client's own answer. Rows are found by the profile's id, which is a different id
  // from authUserId.
  std::vector<StoredRecord> storedKeys(const AuthorProfile& author) {
    return server.store().ofOwner(QStringLiteral("UserApiKey"), author.id.toString());
  }
};

TEST_F(AccountAnswers, EachKindOfResultDecodesAsTheServerStoredIt) {
  // The order of the two sign-ups matters. Ada comes first and so may look at Wren's profile
  // below, while Wren may not look at Ada's; swapping these lines would turn both of those checks
  // round.
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const auto own = await(ada->client->author.getAuthorProfile(ada->profile.authUserId));
  ASSERT_TRUE(own.has_value());
  // The client call above asks by the auth user id, the store is asked by the profile id. Both
  // have to lead to the same author, which the three comparisons below confirm.
  const AuthorProfile stored =
      fromJson<AuthorProfile>(server.store().record(QStringLiteral("AuthorProfile"), ada->profile.id.toString())->json());
  EXPECT_EQ(own->id, stored.id);
  EXPECT_EQ(own->penName, stored.penName);
  EXPECT_EQ(own->authUserId, stored.authUserId);
  // The server's first author is its support staff and may look; another author learns nothing.
  EXPECT_FALSE(await(wren->client->author.getAuthorProfile(ada->profile.authUserId)).has_value());
  EXPECT_EQ(await(ada->client->author.getAuthorProfile(wren->profile.authUserId))->id, wren->profile.id);

  // Both flags are false and the error text is set, as when neither side could reach the local
  // model. The connection must still be saved and count as configured; validity and error are then
  // compared with the stored key instead of with fixed values.
  const UserApiKeyStatus saved = await(ada->client->userApiKeys.saveLocalConnection(
      AiPlatform::lmStudio, "http://127.0.0.1:1234", "qwen", {}, false, false, QStringLiteral("not running")));
  auto rows = storedKeys(ada->profile);
  // Stops the test here if the count is wrong, because rows[0] is read next.
  ASSERT_EQ(rows.size(), 1u);
  const UserApiKey key = fromJson<UserApiKey>(rows[0].json());
  EXPECT_EQ(saved.platform, AiPlatform::lmStudio);
  EXPECT_TRUE(saved.isConfigured);
  EXPECT_EQ(saved.baseUrl, key.baseUrl);
  EXPECT_EQ(saved.model, QStringLiteral("qwen"));
  EXPECT_EQ(saved.isValid, key.isValid);
  EXPECT_EQ(saved.lastError, key.lastError);
  const auto listed = await(ada->client->userApiKeys.listKeys());
  ASSERT_FALSE(listed.empty());
  // The list may hold statuses of other platforms, which the loop skips. Without this flag, a list
  // lacking lmStudio would pass, as the comparison inside the loop would not run at all.
  bool found = false;
  for (const UserApiKeyStatus& status : listed) {
    if (status.platform != AiPlatform::lmStudio) continue;
    found = true;
    EXPECT_EQ(toJson(status), toJson(saved));
  }
  EXPECT_TRUE(found);
  // The call gives no result to check, so the proof of the deletion is that the store has no key
  // rows left for this author.
  await(ada->client->userApiKeys.deleteKey(AiPlatform::lmStudio));
  EXPECT_TRUE(storedKeys(ada->profile).empty());

  // What this server cannot do is refused in words the studio shows as they stand.
  try {
    // Written as try and catch because EXPECT_THROW would check the type alone, and the status and
    // the message matter here too. If the call returns normally, the next line records the
    // failure.
    await(ada->client->cloudStorage.startOAuth(CloudStorageProvider{}, "http://127.0.0.1:5000/cb", "s", "c"));
    ADD_FAILURE() << "a cloud sign-in started";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    // Just the start of the message is fixed, so the wording after "Linking " can change freely.
    // The full text is printed on a mismatch.
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Bad request: Linking "))) << e.message().toStdString();
  }
}

// Replies the server never gives to these calls, injected by the double: an address to sign in to a
// cloud service, a key's status from a hosted platform's check, and "{}" where no result is expected.
TEST(AccountEndpoints, AHostedServersAnswersAreRead) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  UserApiKeyStatus status{};
  status.platform = AiPlatform::googleGemini;
  status.isConfigured = true;
  status.isEnabled = true;
  status.lastError = QStringLiteral("quota");
  // The status is encoded as the reply, decoded by the client and encoded again for the
  // comparison, so a field lost or altered while decoding shows up, including the optional
  // lastError.
  server.expect("userApiKeys", "verifyKey", Reply::json(dumpJson(toJson(status))));
  EXPECT_EQ(toJson(await(client.userApiKeys.verifyKey(AiPlatform::googleGemini))), toJson(status));
  // The reply is a bare JSON string: the inner quotes belong to the body, and the decoded result
  // must come back without them.
  server.expect("cloudStorage", "startOAuth", Reply::json(R"("https://accounts.example/authorize?x=1")"));
  EXPECT_EQ(await(client.cloudStorage.startOAuth(CloudStorageProvider{}, "http://127.0.0.1:5000/cb", "s", "c")),
            QStringLiteral("https://accounts.example/authorize?x=1"));
  // The call expects no result, so the empty object must be accepted and not treated as a record
  // that fails to decode.
  server.expect("userApiKeys", "deleteKey", Reply::json("{}"));
  EXPECT_NO_THROW(await(client.userApiKeys.deleteKey(AiPlatform::anthropic)));
}

class BackupAnswers : public LocalServerTest {};

TEST_F(BackupAnswers, ARunIsAnsweredAsTheServerStoredItOnceItIsOver) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The returned project is not needed, but it gives the author something to back up before the
  // run, which is later expected to report one file.
  projectWithBook(*ada);
  const auto connections = await(ada->client->cloudStorage.listConnections());
  // The test links no account itself, yet one connection must be listed. Its id is used for both
  // the folder and the schedule, so an empty list has to end the test here.
  ASSERT_EQ(connections.size(), 1u);
  const CloudStorageFolder folder = await(ada->client->cloudStorage.createFolder(connections[0].id, {}, "Backups"));
  BackupSchedule schedule{};
  schedule.authorId = ada->profile.id;
  schedule.connectionId = connections[0].id;
  schedule.destinationFolderId = folder.id;
  schedule.destinationFolderPath = folder.id;
  schedule.frequency = BackupFrequency::daily;
  // One hour ahead (3'600'000 ms), so the schedule does not fall due during the test and the
  // single stored run can be put down to runNow.
  schedule.nextRunAt = Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch() + 3'600'000);
  const BackupSchedule saved = await(ada->client->backup.createSchedule(schedule));

  const BackupRun run = await(ada->client->backup.runNow(saved.id));
  // A failed run reports its error inside the record instead of throwing, so that text is printed
  // when the status is not success.
  EXPECT_EQ(run.status, BackupRunStatus::success) << run.errorMessage.value_or(QString()).toStdString();
  EXPECT_TRUE(run.triggeredManually);
  EXPECT_EQ(run.fileCount, 1);
  EXPECT_TRUE(run.finishedAt.has_value());
  const auto runs = server.store().children(QStringLiteral("BackupRun"), saved.id.toString());
  ASSERT_EQ(runs.size(), 1u);
  // The server keeps the names of the files beside the record.
  EXPECT_EQ(toJson(run), toJson(fromJson<BackupRun>(runs[0].json())));
}

TEST(BackupRunNow, ARunOutlastingTheCallLimitIsStillRunningNotFailed) {
  FakeServer server;
  FakeClock clock;
  Client client(server.apiUrl().toString(), &clock);
  // Taken before the call because startedAt must be the moment of calling, not the moment 120
  // seconds later when the limit is reached.
  const Timestamp calledAt = clock.now();
  // With a reply that does not arrive, the passing of the limit is what ends the call.
  server.expect("backup", "runNow", Reply::hanging());
  // The task is kept instead of awaited at once, since the test still has to wait for the request
  // and move the clock while the call is pending.
  auto task = client.backup.runNow(id1());
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
  // The HTTP stack's word that it sent the request can trail the server's read on a busy machine.
  ASSERT_TRUE(pumpUntil([&] { return client.requestsSent() == 1; }));
  // Has to come after both waits: if the time passed before the request was out, the test would
  // exercise a call that had not reached the server, where a running backup could not be assumed.
  clock.advance(std::chrono::seconds(120));
  // No reply arrived, so this record is put together on the client's side: the schedule id comes
  // from the argument, the start from the clock, and there is neither a finish time nor an error.
  const BackupRun run = await(std::move(task));
  EXPECT_EQ(run.status, BackupRunStatus::running);
  EXPECT_EQ(run.scheduleId, id1());
  EXPECT_EQ(run.startedAt, calledAt);
  EXPECT_FALSE(run.finishedAt.has_value());
  EXPECT_TRUE(run.triggeredManually);
  EXPECT_FALSE(run.errorMessage.has_value());
  EXPECT_EQ(server.calls().size(), 1) << "the run is not started a second time";
}

// The counterpart of the test above: running out of time is turned into a running record, but an
// error status or a broken connection must throw. Otherwise a backup that failed would be shown as
// still going on.
TEST(BackupRunNow, OtherFailuresStillReachTheCaller) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.expect("backup", "runNow", Reply::statusOnly(500));
  EXPECT_THROW(await(client.backup.runNow(id1())), RemoteCallException);
  // A connection that breaks is no late answer: nothing says the run goes on. (The HTTP stack re-sends
  // a request whose connection closed before any reply byte, so the double drops every attempt.)
  server.handle("backup", "runNow", [](const FakeServer::Call&) { return Reply::dropped(); });
  EXPECT_THROW(await(client.backup.runNow(id1())), RemoteCallException);
}

}  // namespace
}  // namespace qvtest
