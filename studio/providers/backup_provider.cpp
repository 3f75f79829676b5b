/*
 * Keeps the linked storage accounts and the backup schedules as two server-backed lists, each
 * fetched by its notifier's build. A write awaits its server call and then _reload, which hands a
 * fetch function to reloadInto; an exception from the server call skips the reload and reaches the
 * caller. The lists meet in one place: disconnecting an account also invalidates the schedules.
 * Linking is delegated to a function read from a provider, and the one installed here by default
 * only throws.
 */
#include "studio/providers/backup_provider.h"

#include "client/protocol/client.h"
#include "platform/core/not_available.h"
#include "platform/state/ref.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace backup_provider {
namespace {

// An empty list wrapped in a task, so that a build that is not itself a coroutine can return it in
// place of the server's task.
template <class T>
QCoro::Task<std::vector<T>> nothing() {
  co_return {};
}

QCoro::Task<CloudStorageConnectionStatus> signInNotAvailable(state::SharedRef, CloudStorageProvider) {
  throw NotAvailableError::ofSingular(QStringLiteral("Cloud storage sign-in"));
  // Never reached, but the co_return makes this function a coroutine: the exception is then stored
  // in the task and rethrown where it is awaited, instead of leaving the call itself.
  co_return CloudStorageConnectionStatus{};
}

// Watches the author id instead of reading it once, so the build that asks runs again when the
// author changes.
bool hasAuthor(state::Ref& ref) { return watchSessionAuthorId(ref).has_value(); }

// Replaces the list with a fresh one from the server, or with the failure; never through loading and
// never failing towards the write that asked.
template <class T, class Notifier, class Fetch>
QCoro::Task<void> reloadInto(Notifier* notifier, Fetch fetch) {
  try {
    std::vector<T> list = co_await fetch();
    notifier->setData(std::move(list));
  } catch (...) {
    // The value held so far goes along with the error, so a failed reload does not throw away the
    // list fetched before.
    notifier->setState(state::AsyncValue<std::vector<T>>::failure(std::current_exception(), notifier->state().value));
  }
}

}  // namespace
}  // namespace backup_provider

QString cloudStorageDisplayName(CloudStorageProvider provider) {
  switch (provider) {
    case CloudStorageProvider::googleDrive: return QStringLiteral("Google Drive");
    case CloudStorageProvider::dropbox: return QStringLiteral("Dropbox");
    case CloudStorageProvider::oneDrive: return QStringLiteral("OneDrive");
    case CloudStorageProvider::serverFolder: return QStringLiteral("This server's folder");
  }
  // Reached only for a value outside the four cases; the name is then empty.
  return {};
}

const state::Provider<CloudStorageSignIn> cloudStorageSignInProvider(
    [](state::Ref&) { return CloudStorageSignIn(&backup_provider::signInNotAvailable); },
    {.name = QStringLiteral("cloudStorageSignInProvider")});

QCoro::Task<std::vector<CloudStorageConnectionStatus>> CloudStorageConnectionsNotifier::build(state::SharedRef ref) {
  if (!backup_provider::hasAuthor(*ref)) return backup_provider::nothing<CloudStorageConnectionStatus>();
  return ref->read(serverClientProvider)->cloudStorage.listConnections();
}

QCoro::Task<void> CloudStorageConnectionsNotifier::_reload() {
  Client* client = ref().read(serverClientProvider);
  co_await backup_provider::reloadInto<CloudStorageConnectionStatus>(
      this, [client] { return client->cloudStorage.listConnections(); });
}

QCoro::Task<CloudStorageConnectionStatus> CloudStorageConnectionsNotifier::connect(CloudStorageProvider provider) {
  state::SharedRef scope = ref();
  // Copied into this coroutine's frame, so the function object and anything it captured live until
  // the sign-in has finished.
  const CloudStorageSignIn signIn = scope->read(cloudStorageSignInProvider);
  CloudStorageConnectionStatus status = co_await signIn(scope, provider);
  // A failed list fetch ends inside reloadInto, so the status below is still returned.
  co_await _reload();
  co_return status;
}

QCoro::Task<void> CloudStorageConnectionsNotifier::disconnect(Uuid connectionId) {
  // Held in a local because the invalidation at the end comes after two awaits.
  state::SharedRef scope = ref();
  co_await scope->read(serverClientProvider)->cloudStorage.disconnect(connectionId);
  co_await _reload();
  scope->invalidate(backupSchedulesProvider);
}

const state::AsyncNotifierProvider<CloudStorageConnectionsNotifier> cloudStorageConnectionsProvider(
    [] { return std::make_unique<CloudStorageConnectionsNotifier>(); },
    {.name = QStringLiteral("cloudStorageConnectionsProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<BackupSchedule>> BackupSchedulesNotifier::build(state::SharedRef ref) {
  if (!backup_provider::hasAuthor(*ref)) return backup_provider::nothing<BackupSchedule>();
  return ref->read(serverClientProvider)->backup.listSchedules();
}

QCoro::Task<void> BackupSchedulesNotifier::_reload() {
  Client* client = ref().read(serverClientProvider);
  co_await backup_provider::reloadInto<BackupSchedule>(this, [client] { return client->backup.listSchedules(); });
}

QCoro::Task<BackupSchedule> BackupSchedulesNotifier::create(BackupSchedule schedule) {
  // What the caller gets is this answer and not an entry of the reloaded list, so it arrives even
  // when the reload fails.
  BackupSchedule saved = co_await ref().read(serverClientProvider)->backup.createSchedule(schedule);
  co_await _reload();
  co_return saved;
}

QCoro::Task<BackupSchedule> BackupSchedulesNotifier::updateSchedule(BackupSchedule schedule) {
  BackupSchedule saved = co_await ref().read(serverClientProvider)->backup.updateSchedule(schedule);
  co_await _reload();
  co_return saved;
}

QCoro::Task<void> BackupSchedulesNotifier::deleteSchedule(Uuid scheduleId) {
  // Nothing is removed locally: the entry leaves the list only through the reload, and after a
  // failed one the kept value can still contain it.
  co_await ref().read(serverClientProvider)->backup.deleteSchedule(scheduleId);
  co_await _reload();
}

QCoro::Task<BackupRun> BackupSchedulesNotifier::runNow(Uuid scheduleId) {
  BackupRun run = co_await ref().read(serverClientProvider)->backup.runNow(scheduleId);
  co_await _reload();
  co_return run;
}

const state::AsyncNotifierProvider<BackupSchedulesNotifier> backupSchedulesProvider(
    [] { return std::make_unique<BackupSchedulesNotifier>(); },
    {.name = QStringLiteral("backupSchedulesProvider"), .accountData = true, .retry = true});

}  // namespace qv
