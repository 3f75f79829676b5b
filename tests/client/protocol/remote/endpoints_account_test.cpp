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
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/custom_color_scheme.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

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
         return sent(
             c.notificationPreferences.setPreference(NotificationEventGroup::backup, NotificationChannel::inApp));
       },
       R"({"group":"backup","channel":"inApp","method":"setPreference"})"},
      {"userApiKeys", "listKeys", [](Client& c) { return sent(c.userApiKeys.listKeys()); }, R"({"method":"listKeys"})"},
      {"userApiKeys", "saveLocalConnection",
       [](Client& c) {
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

TEST(AccountEndpoints, DecodeEachKindOfResult) {
  FakeServer server;
  Client client(server.apiUrl().toString());

  server.expect("author", "getAuthorProfile", Reply::json("null"));
  EXPECT_FALSE(await(client.author.getAuthorProfile(id1())).has_value());

  UserApiKeyStatus status{};
  status.platform = AiPlatform::googleGemini;
  status.isConfigured = true;
  status.isEnabled = true;
  status.lastError = QStringLiteral("quota");
  server.expect("userApiKeys", "verifyKey", Reply::json(dumpJson(toJson(status))));
  EXPECT_EQ(toJson(await(client.userApiKeys.verifyKey(AiPlatform::googleGemini))), toJson(status));

  server.expect("cloudStorage", "startOAuth", Reply::json(R"("https://accounts.example/authorize?x=1")"));
  EXPECT_EQ(await(client.cloudStorage.startOAuth(CloudStorageProvider{}, "http://127.0.0.1:5000/cb", "s", "c")),
            QStringLiteral("https://accounts.example/authorize?x=1"));

  server.expect("userApiKeys", "deleteKey", Reply::json("{}"));
  EXPECT_NO_THROW(await(client.userApiKeys.deleteKey(AiPlatform::anthropic)));
}

BackupRun finishedRun(BackupRunStatus status) {
  BackupRun run{};
  run.scheduleId = id1();
  run.authorId = id2();
  run.startedAt = Timestamp::fromMillis(1'700'000'000'000);
  run.finishedAt = Timestamp::fromMillis(1'700'000'060'000);
  run.status = status;
  run.triggeredManually = true;
  run.fileCount = 12;
  return run;
}

TEST(BackupRunNow, AnswersTheFinishedRunAsTheServerGivesIt) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  for (const BackupRunStatus status : {BackupRunStatus::success, BackupRunStatus::failed}) {
    const BackupRun run = finishedRun(status);
    server.expect("backup", "runNow", Reply::json(dumpJson(toJson(run))));
    EXPECT_EQ(toJson(await(client.backup.runNow(id1()))), toJson(run));
  }
}

TEST(BackupRunNow, ARunOutlastingTheCallLimitIsStillRunningNotFailed) {
  FakeServer server;
  FakeClock clock;
  Client client(server.apiUrl().toString(), &clock);
  const Timestamp calledAt = clock.now();
  server.expect("backup", "runNow", Reply::hanging());
  auto task = client.backup.runNow(id1());
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
  // The HTTP stack's word that it sent the request can trail the server's read on a busy machine.
  ASSERT_TRUE(pumpUntil([&] { return client.requestsSent() == 1; }));
  clock.advance(std::chrono::seconds(120));
  const BackupRun run = await(std::move(task));
  EXPECT_EQ(run.status, BackupRunStatus::running);
  EXPECT_EQ(run.scheduleId, id1());
  EXPECT_EQ(run.startedAt, calledAt);
  EXPECT_FALSE(run.finishedAt.has_value());
  EXPECT_TRUE(run.triggeredManually);
  EXPECT_FALSE(run.errorMessage.has_value());
  EXPECT_EQ(server.calls().size(), 1) << "the run is not started a second time";
}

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
