#pragma once

// One backup schedule in the backups card: what it backs up and where, its cadence, formats and
// retention, the last outcome, its switch and its run, edit and delete actions. Kept across the
// card's renders (by schedule id), so a run or a delete in flight keeps its busy state.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "platform/state/shared_ref.h"
#endif

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

class BackupScheduleActiveToggle;
class BusyRing;
class ElidedLabel;

class BackupScheduleTile : public QFrame {
  Q_OBJECT
 public:
  BackupScheduleTile(state::Ref& ref, std::function<void(const BackupSchedule&)> onEdit, QWidget* parent = nullptr);

  void setSchedule(const BackupSchedule& schedule, const std::vector<CloudStorageConnectionStatus>& accounts);
  const BackupSchedule& schedule() const { return m_schedule; }
  bool isBusy() const { return m_busy; }

  QPushButton* runButton() const { return m_run; }
  QPushButton* editButton() const { return m_edit; }
  QPushButton* deleteButton() const { return m_delete; }
  BackupScheduleActiveToggle* activeToggle() const { return m_toggle; }
  QString destinationText() const;
  QString summaryText() const;
  QString lastRunText() const;

 private:
  void setBusy(bool busy);
  void render();
  void _runNow();
  void _delete();
  void _setActive(bool value);
  static QCoro::Task<void> runNowFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref, Uuid scheduleId);
  static QCoro::Task<void> deleteFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref, Uuid scheduleId);
  static QCoro::Task<void> setActiveFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref, BackupSchedule changed);
  // Awaits `work` and then clears busy (when the tile is still there); a failure goes on to the caller.
  static QCoro::Task<void> busyUntilDone(QPointer<BackupScheduleTile> tile, QCoro::Task<void> work);

  std::shared_ptr<state::Ref> m_ref;
  std::function<void(const BackupSchedule&)> m_onEdit;
  BackupSchedule m_schedule{};
  std::vector<CloudStorageConnectionStatus> m_accounts;
  bool m_busy = false;
  QLabel* m_title;
  BackupScheduleActiveToggle* m_toggle;
  ElidedLabel* m_destination;
  QLabel* m_summary;
  QLabel* m_lastRunIcon;
  ElidedLabel* m_lastRun;
  QPushButton* m_run;
  BusyRing* m_runRing;
  QPushButton* m_edit;
  QPushButton* m_delete;
};

}  // namespace qv
