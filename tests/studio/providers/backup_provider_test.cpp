// The linked storage accounts and backup schedules: nothing asked without an author, every write
// followed by a reload that never shows loading, and the reload's failure kept in the list, not
// thrown at the write. Schedules are written on the local server behind the double; the double injects
// 5xx answers, and answers alone what that server never sends: a hosted server's linked accounts, their
// sign-ins and a disconnect (this server's own folder stays linked). A run goes to the server's address,
// where the server makes it.

#include "studio/providers/backup_provider.h"

#include "tests/support/await_task.h"
#include "tests/support/backup_fixture.h"
#include "tests/support/error_message.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

QCoro::Task<CloudStorageConnectionStatus> linked(CloudStorageConnectionStatus status) { co_return status; }
QCoro::Task<CloudStorageConnectionStatus> refused() {
  throw Error(QStringLiteral("Authorization was denied (access_denied)."));
  co_return CloudStorageConnectionStatus{};
}

template <class P>
bool settled(BackupFixture& f, const P& provider) {
  return !f.container->read(provider).isLoading();
}

TEST(BackupLists, AreEmptyWithoutAnAuthorAndAskNothing) {
  BackupFixture f(/*signedIn=*/false);
  ASSERT_TRUE(pumpUntil([&] {
    return settled(f, cloudStorageConnectionsProvider) && settled(f, backupSchedulesProvider);
  }));
  EXPECT_TRUE(f.container->read(cloudStorageConnectionsProvider).value->empty());
  EXPECT_TRUE(f.container->read(backupSchedulesProvider).value->empty());
  EXPECT_TRUE(f.server.calls().isEmpty());
}

TEST(BackupLists, WritesReloadOnlyAfterSuccessAndNeverShowLoading) {
  BackupFixture f;
  BackupsOnServer server(f);
  const BackupSchedule first = server.makeSchedule(f.author.id);
  ASSERT_TRUE(pumpUntil([&] { return settled(f, backupSchedulesProvider); }));
  ASSERT_EQ(f.container->read(backupSchedulesProvider).value->size(), 1u);

  int loadingSeen = 0;
  auto watch = f.container->listen(backupSchedulesProvider, [&](const auto*, const auto& next) {
    if (next.isLoading()) ++loadingSeen;
  });

  BackupSchedule second = first;
  second.id = Uuid::mint();
  second.hourUtc = 5;
  const BackupSchedule created = await(f.schedules().create(second));
  EXPECT_EQ(created.id, second.id);
  EXPECT_EQ(f.container->read(backupSchedulesProvider).value->size(), 2u) << "the reload was not awaited";
  EXPECT_EQ(server.stored().size(), 2u);

  const int listsBefore = f.callCount("backup", "listSchedules");
  f.server.expect("backup", "updateSchedule", FakeServer::Reply::statusOnly(500));
  EXPECT_THROW(await(f.schedules().updateSchedule(second)), Error);
  f.server.expect("backup", "deleteSchedule", FakeServer::Reply::statusOnly(500));
  EXPECT_THROW(await(f.schedules().deleteSchedule(second.id)), Error);
  EXPECT_EQ(f.callCount("backup", "listSchedules"), listsBefore) << "a failed write reloaded";

  // A write that worked followed by a reload that did not: the write still answers, the list errs.
  f.server.handle("backup", "listSchedules", [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(503); });
  await(f.schedules().deleteSchedule(second.id));
  const auto& after = f.container->read(backupSchedulesProvider);
  EXPECT_TRUE(after.hasError());
  EXPECT_EQ(after.value->size(), 2u) << "the last list is kept beside the failure";
  EXPECT_EQ(loadingSeen, 0);
  ASSERT_EQ(server.stored().size(), 1u);
  EXPECT_EQ(server.stored().front().id, first.id);
}

TEST(BackupLists, RunNowReloadsBeforeItAnswers) {
  BackupFixture f;
  BackupsOnServer server(f);
  server.makeProject(QStringLiteral("Harbour Lights"));
  const BackupSchedule schedule = server.makeSchedule(f.author.id);
  ASSERT_TRUE(pumpUntil([&] { return settled(f, backupSchedulesProvider); }));
  ASSERT_FALSE(f.container->read(backupSchedulesProvider).value->front().lastRunStatus);

  // The server runs a backup it is asked for over its address, and answers once the run is over.
  server.backing.routeOverFront(QStringLiteral("backup"), QStringLiteral("runNow"), {});
  const BackupRun answered = await(f.schedules().runNow(schedule.id));
  EXPECT_EQ(answered.scheduleId, schedule.id);
  EXPECT_EQ(answered.status, BackupRunStatus::success) << answered.errorMessage.value_or(QString()).toStdString();
  EXPECT_GT(answered.fileCount.value_or(0), 0);
  const auto& listed = f.container->read(backupSchedulesProvider);
  ASSERT_EQ(listed.value->size(), 1u);
  EXPECT_EQ(listed.value->front().lastRunStatus, BackupRunStatus::success) << "the list was not reloaded first";
  EXPECT_EQ(server.stored().front().lastRunStatus, BackupRunStatus::success);
}

TEST(BackupLists, ConnectReloadsOnlyAfterASignInAndDisconnectRefetchesTheSchedules) {
  BackupFixture f;
  BackupsOnServer onServer(f);  // no schedules yet
  const auto account = storageAccount(CloudStorageProvider::oneDrive, true, QStringLiteral("wren@example.test"));
  f.serveConnections({});
  ASSERT_TRUE(pumpUntil([&] { return settled(f, cloudStorageConnectionsProvider) && settled(f, backupSchedulesProvider); }));
  const int listsBefore = f.callCount("cloudStorage", "listConnections");

  f.signIn = [](CloudStorageProvider) { return refused(); };
  EXPECT_EQ(messageOf<Error>([&] { await(f.connections().connect(CloudStorageProvider::oneDrive)); }),
            QStringLiteral("Authorization was denied (access_denied)."));
  EXPECT_EQ(f.callCount("cloudStorage", "listConnections"), listsBefore) << "a failed sign-in reloaded";

  f.signIn = [account](CloudStorageProvider) { return linked(account); };
  f.serveConnections({account});
  const auto status = await(f.connections().connect(CloudStorageProvider::oneDrive));
  EXPECT_EQ(status.id, account.id);
  EXPECT_EQ(f.container->read(cloudStorageConnectionsProvider).value->size(), 1u);
  EXPECT_EQ(f.signIns, (std::vector{CloudStorageProvider::oneDrive, CloudStorageProvider::oneDrive}));

  // The connections reload fails; the schedules are fetched again all the same.
  const int schedulesBefore = f.callCount("backup", "listSchedules");
  f.server.expect("cloudStorage", "disconnect", FakeServer::Reply::json("null"));
  f.server.handle("cloudStorage", "listConnections",
                  [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(503); });
  await(f.connections().disconnect(account.id));
  EXPECT_TRUE(f.container->read(cloudStorageConnectionsProvider).hasError());
  f.container->read(backupSchedulesProvider);  // a read starts the fetch of an invalidated list
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("backup", "listSchedules") > schedulesBefore; }));
}

TEST(BackupLists, LinkingWithoutTheBrowserSignInSaysItIsNotAvailable) {
  state::Container bare({sessionAuthorProvider.overrideWithValue(state::AsyncValue<AuthorProfile>::loading())});
  EXPECT_EQ(messageOf<Error>([&] {
              await(bare.notifier(cloudStorageConnectionsProvider).connect(CloudStorageProvider::dropbox));
            }),
            QStringLiteral("Cloud storage sign-in is not available yet."));
}

}  // namespace
}  // namespace qvtest
