#pragma once

// The dialog in which the author defines one backup schedule: the account, what is backed up, the
// folder, the cadence in UTC, the formats and how many backups are kept. It returns the schedule and
// writes nothing itself; the backups card saves it.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/project.h"
#include "platform/state/shared_ref.h"
#include "studio/settings_section/backup_schedule_form.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

class ElidedLabel;

class BackupScheduleEditorDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  BackupScheduleEditorDialog(state::Ref& ref, std::vector<CloudStorageConnectionStatus> accounts,
                             std::optional<BackupSchedule> schedule, QWidget* parent = nullptr);

  // The schedule to save, or nothing when cancelled or dismissed.
  static QCoro::Task<std::optional<BackupSchedule>> run(QWidget* anchor, state::SharedRef ref,
                                                        std::vector<CloudStorageConnectionStatus> accounts,
                                                        std::optional<BackupSchedule> schedule);

  const BackupScheduleForm& form() const { return m_form; }
  std::shared_ptr<std::optional<BackupSchedule>> result() const { return m_result; }
  QComboBox* accountList() const { return m_account; }
  QComboBox* projectList() const { return m_project; }
  QComboBox* frequencyList() const { return m_frequency; }
  QComboBox* hourList() const { return m_hour; }
  QComboBox* minuteList() const { return m_minute; }
  QComboBox* weekdayList() const { return m_weekday; }
  QComboBox* dayList() const { return m_day; }
  QComboBox* keepList() const { return m_keep; }
  QPushButton* formatChip(const QString& label) const;
  QPushButton* chooseFolderButton() const { return m_choose; }
  QPushButton* saveButton() const { return m_save; }
  QString folderText() const;
  QString errorText() const;
  // Stands in for the folder picker (tests); by default the picker dialog over this one.
  std::function<QCoro::Task<std::optional<CloudStorageFolder>>(QWidget* anchor, state::SharedRef ref, Uuid connectionId)>
      pickFolder;

 private:
  void _save();
  void renderFolder();
  void renderCadence();
  void renderProjects();
  static QCoro::Task<void> loadProjects(QPointer<BackupScheduleEditorDialog> dialog, state::SharedRef ref);
  static QCoro::Task<void> chooseFolder(QPointer<BackupScheduleEditorDialog> dialog, state::SharedRef ref);

  std::shared_ptr<state::Ref> m_ref;
  std::vector<CloudStorageConnectionStatus> m_accounts;
  BackupScheduleForm m_form;
  std::vector<Project> m_projects;
  bool m_loadingProjects = true;
  std::shared_ptr<std::optional<BackupSchedule>> m_result = std::make_shared<std::optional<BackupSchedule>>();

  QComboBox* m_account;
  QComboBox* m_project;
  ElidedLabel* m_folder;
  QPushButton* m_choose;
  QComboBox* m_frequency;
  QComboBox* m_hour;
  QComboBox* m_minute;
  QComboBox* m_weekday;
  QComboBox* m_day;
  QComboBox* m_keep;
  std::vector<QPushButton*> m_chips;
  QLabel* m_error;
  QPushButton* m_save;
};

}  // namespace qv
