/*
 * Shows one backup schedule and runs the actions on it. setSchedule stores the record and the
 * accounts, and render redraws every changing widget from that state plus the busy flag. Each
 * click starts a static coroutine that calls the schedules notifier, with busy set for the length
 * of the call. The stored schedule is never edited here: a change goes out as a copy, and the tile
 * shows it once setSchedule brings the new record. After each await the tile may have been
 * destroyed, so the coroutines hold it through a QPointer.
 */
#include "studio/settings_section/backup_schedule_tile.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/elided_label.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/backup_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_section/backup_card_style.h"
#include "studio/settings_section/backup_schedule_active_toggle.h"
#include "studio/settings_section/backup_schedule_texts.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

// Only builds and wires the widgets; the texts that depend on the schedule stay empty until the
// first setSchedule call, so the owner has to make one. The ref must already be owned by a
// shared_ptr, or shared_from_this throws.
BackupScheduleTile::BackupScheduleTile(state::Ref& ref, std::function<void(const BackupSchedule&)> onEdit,
                                       QWidget* parent)
    : QFrame(parent), m_ref(ref.shared_from_this()), m_onEdit(std::move(onEdit)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("backupScheduleTile"));
  QColor fill = backupLineColor();
  fill.setAlphaF(0.35);
  // The id selector keeps the border and fill off the child widgets. HexArgb keeps the alpha in
  // the colour's name: 0.35 becomes 59 in hex, giving "#59" and then the six colour digits.
  setStyleSheet(QStringLiteral("#backupScheduleTile{border:1px solid %1;border-radius:10px;background:%2;}")
                    .arg(backupLineColor().name(), fill.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 10);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  m_title = new QLabel;
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  top->addWidget(m_title, 1);
  m_toggle = new BackupScheduleActiveToggle(m_ref);
  top->addWidget(m_toggle);
  column->addLayout(top);

  m_destination = new ElidedLabel;
  setBackupTextColor(m_destination, backupMutedColor());
  column->addWidget(m_destination);
  m_summary = backupPlainLabel({}, backupMutedColor());
  column->addWidget(m_summary);

  auto* lastRow = new QHBoxLayout;
  lastRow->setSpacing(4);
  m_lastRunIcon = new QLabel;
  lastRow->addWidget(m_lastRunIcon);
  m_lastRun = new ElidedLabel;
  scaleBackupFont(m_lastRun, 0.9);
  lastRow->addWidget(m_lastRun, 1);
  column->addLayout(lastRow);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(4);
  m_run = new QPushButton(QStringLiteral("Back up now"));
  m_run->setObjectName(QStringLiteral("backupRunNow"));
  m_run->setFlat(true);
  // The ring is a child of the button and sits in no layout, so render has to place it by hand.
  m_runRing = new BusyRing(backupMutedColor(), 14, 2, m_run);
  m_runRing->hide();
  m_edit = new QPushButton(materialIcon(QStringLiteral("edit"), theme.ink, 16), QStringLiteral("Edit"));
  m_edit->setFlat(true);
  m_delete = new QPushButton(materialIcon(QStringLiteral("delete"), backupErrorColor(), 16), QStringLiteral("Delete"));
  m_delete->setFlat(true);
  setBackupTextColor(m_delete, backupErrorColor());
  for (QPushButton* b : {m_run, m_edit, m_delete}) actions->addWidget(b);
  actions->addStretch(1);
  column->addLayout(actions);

  connect(m_run, &QPushButton::clicked, this, [this] { _runNow(); });
  connect(m_edit, &QPushButton::clicked, this, [this] {
    // Reads the stored schedule at the time of the click, so the editor opens on the latest values
    // this tile was given.
    if (m_onEdit) m_onEdit(m_schedule);
  });
  connect(m_delete, &QPushButton::clicked, this, [this] { _delete(); });
}

void BackupScheduleTile::setSchedule(const BackupSchedule& schedule,
                                     const std::vector<CloudStorageConnectionStatus>& accounts) {
  m_schedule = schedule;
  m_accounts = accounts;
  render();
}

QString BackupScheduleTile::destinationText() const { return m_destination->text(); }
QString BackupScheduleTile::summaryText() const { return m_summary->text(); }
QString BackupScheduleTile::lastRunText() const { return m_lastRun->text(); }

void BackupScheduleTile::render() {
  const Theme& theme = themeOf(m_ref);
  m_title->setText(m_schedule.projectId ? QStringLiteral("One project") : QStringLiteral("All projects"));
  // While busy the toggle gets an empty callback, so no second change can start from it. Setting
  // the value from the stored schedule also puts the switch back after a change that failed.
  m_toggle->setValue(m_schedule.isActive,
                     m_busy ? std::function<void(bool)>() : [this](bool value) { _setActive(value); });
  m_destination->setText(backupDestinationText(m_schedule, m_accounts));
  m_summary->setText(backupSummaryText(m_schedule));

  QString icon;
  QColor color = backupMutedColor();
  QString text = QStringLiteral("Not run yet");
  // Without a recorded status the defaults above stand: muted "Not run yet" and no icon name,
  // which hides the icon label below.
  if (m_schedule.lastRunStatus) {
    switch (*m_schedule.lastRunStatus) {
      case BackupRunStatus::running:
        icon = QStringLiteral("sync");
        text = QStringLiteral("Running…");
        break;
      case BackupRunStatus::success:
        icon = QStringLiteral("check_circle");
        color = backupSuccessColor();
        text = QStringLiteral("Last backup succeeded");
        break;
      case BackupRunStatus::failed:
        icon = QStringLiteral("error");
        color = backupErrorColor();
        text = QStringLiteral("Last backup failed");
        if (m_schedule.lastRunError) text += QStringLiteral(" — ") + *m_schedule.lastRunError;
        break;
    }
  }
  m_lastRunIcon->setVisible(!icon.isEmpty());
  // Drawn for the screen's pixel ratio, so the 14-pixel icon stays sharp on high-density displays.
  if (!icon.isEmpty()) m_lastRunIcon->setPixmap(materialIconPixmap(icon, color, 14, IconStyle::filled, devicePixelRatioF()));
  m_lastRun->setText(text);
  setBackupTextColor(m_lastRun, color);

  m_run->setIcon(m_busy ? QIcon() : materialIcon(QStringLiteral("backup"), theme.ink, 16));
  m_runRing->setVisible(m_busy);
  // Centres the 14-pixel ring in the button's preferred height: a hint of 30 gives y = 8. The ring
  // takes the place of the icon, which is blank while busy.
  m_runRing->move(8, (m_run->sizeHint().height() - 14) / 2);
  for (QPushButton* b : {m_run, m_edit, m_delete}) b->setEnabled(!m_busy);
}

void BackupScheduleTile::setBusy(bool busy) {
  // Rendering straight away matters because the flag is local to the tile and no provider reports
  // its changes.
  m_busy = busy;
  render();
}

void BackupScheduleTile::_runNow() {
  startUserAction(this, QStringLiteral("running the backup"), runNowFlow(this, m_ref, m_schedule.id));
}

void BackupScheduleTile::_delete() {
  // A failure is reported by the user-action helper ("Error deleting the backup schedule: …").
  startUserAction(this, QStringLiteral("deleting the backup schedule"), deleteFlow(this, m_ref, m_schedule.id));
}

void BackupScheduleTile::_setActive(bool value) {
  // Works on a copy, so if the update fails the tile still holds the old value and shows it again
  // once busy clears.
  BackupSchedule changed = m_schedule;
  changed.isActive = value;
  startUserAction(this, QStringLiteral("changing the backup schedule"), setActiveFlow(this, m_ref, changed));
}

// Static, with its parameters taken by value, so they live in the coroutine's frame and outlast
// the tile. Failures are turned into snack bar text here and do not travel on to the user-action
// helper.
QCoro::Task<void> BackupScheduleTile::runNowFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref, Uuid scheduleId) {
  // Needs no null check: a QCoro task starts running at once, so this line executes inside the
  // click that created it.
  tile->setBusy(true);
  QString text;
  try {
    const BackupRun run = co_await ref->notifier(backupSchedulesProvider).runNow(scheduleId);
    text = backupRunText(run);
  } catch (...) {
    text = QStringLiteral("Backup failed: ") + backupErrorText(std::current_exception());
  }
  // The run carries on without the tile, but its message and the busy state have nowhere to go
  // once the tile is gone.
  if (!tile) co_return;
  SnackBarHost::showMessage(tile, text);
  tile->setBusy(false);
}

QCoro::Task<void> BackupScheduleTile::deleteFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref, Uuid scheduleId) {
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref),
      tile, QStringLiteral("Delete backup schedule?"),
      QStringLiteral("The schedule and its run history are removed. Files already backed up are not deleted."));
  // The tile can vanish while the question is open; in that case nothing is deleted, even if the
  // answer was yes. Busy starts only after a yes, so cancelling leaves the buttons as they were.
  if (!yes || !tile) co_return;
  tile->setBusy(true);
  co_await busyUntilDone(tile, ref->notifier(backupSchedulesProvider).deleteSchedule(scheduleId));
}

QCoro::Task<void> BackupScheduleTile::setActiveFlow(QPointer<BackupScheduleTile> tile, state::SharedRef ref,
                                                    BackupSchedule changed) {
  tile->setBusy(true);
  // busyUntilDone takes a task without a value, so the result of the update is dropped before it
  // is passed in.
  co_await busyUntilDone(tile, detail::dropResult(ref->notifier(backupSchedulesProvider).updateSchedule(changed)));
}

QCoro::Task<void> BackupScheduleTile::busyUntilDone(QPointer<BackupScheduleTile> tile, QCoro::Task<void> work) {
  // The exception is kept rather than rethrown in the handler so that busy is cleared on failure
  // too, and the error still goes on when the tile no longer exists.
  std::exception_ptr failure;
  try {
    co_await std::move(work);
  } catch (...) {
    failure = std::current_exception();
  }
  if (tile) tile->setBusy(false);
  if (failure) std::rethrow_exception(failure);  // to the user-action helper, which reports it
}

}  // namespace qv
