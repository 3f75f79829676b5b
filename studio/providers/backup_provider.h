#pragma once

// The author's linked cloud storage accounts and backup schedules. Both lists live in memory only
// (no disk cache, nothing queued offline): every change is a server call followed by a reload, and
// the reload replaces the list without passing through loading, so the views keep the old list until
// the new one is there. A failed reload puts the list into its error state; it never fails the write.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_provider.h"
#endif
#include "platform/state/notifier.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <functional>
#include <vector>

namespace qv {

class Client;

// "Google Drive", "Dropbox", "OneDrive", and "This server's folder" for a folder on the server's computer.
QString cloudStorageDisplayName(CloudStorageProvider provider);

// How an account is linked: the browser sign-in, which the services layer installs
// (cloudStorageSignInOverride()). Without it linking fails with "Cloud storage sign-in is not available yet."
using CloudStorageSignIn =
    std::function<QCoro::Task<CloudStorageConnectionStatus>(state::SharedRef, CloudStorageProvider)>;
extern const state::Provider<CloudStorageSignIn> cloudStorageSignInProvider;

class CloudStorageConnectionsNotifier : public state::AsyncNotifier<std::vector<CloudStorageConnectionStatus>> {
 public:
  // Empty without a signed-in author (no call); fetched again whenever the author changes.
  QCoro::Task<std::vector<CloudStorageConnectionStatus>> build(state::SharedRef ref) override;
  // The sign-in, then a reload, then the sign-in's status. A failed sign-in reloads nothing.
  QCoro::Task<CloudStorageConnectionStatus> connect(CloudStorageProvider provider);
  // Unlinks the account, reloads, then has the schedules fetched again (the server removed those that
  // used the account), also when this list's reload failed.
  QCoro::Task<void> disconnect(Uuid connectionId);

 private:
  QCoro::Task<void> _reload();

};

extern const state::AsyncNotifierProvider<CloudStorageConnectionsNotifier> cloudStorageConnectionsProvider;

class BackupSchedulesNotifier : public state::AsyncNotifier<std::vector<BackupSchedule>> {
 public:
  QCoro::Task<std::vector<BackupSchedule>> build(state::SharedRef ref) override;
  // Each: the server call, then (only on success) the awaited reload, then the server's answer.
  QCoro::Task<BackupSchedule> create(BackupSchedule schedule);
  QCoro::Task<BackupSchedule> updateSchedule(BackupSchedule schedule);
  QCoro::Task<void> deleteSchedule(Uuid scheduleId);
  // Reloads before it returns, so the tiles already show the last-run fields the server then holds.
  QCoro::Task<BackupRun> runNow(Uuid scheduleId);

 private:
  QCoro::Task<void> _reload();

};

extern const state::AsyncNotifierProvider<BackupSchedulesNotifier> backupSchedulesProvider;

}  // namespace qv
