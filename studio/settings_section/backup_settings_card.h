#pragma once

// The body of the settings page's "Automatic Backups" card: the linked storage accounts with a
// connect button per service, and the backup schedules with their switches and actions. A server that
// keeps backups in a folder on its own computer lists that folder as its account; the connect buttons
// then say that it cannot link the cloud services. The page
// places it with one line, `new BackupSettingsCard(ref)`. The lists live in their providers, so
// leaving and reopening the page shows them without a new fetch; a sign-in or a run started here
// goes on if the card is gone, and its message is then dropped.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "platform/state/shared_ref.h"
#endif

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class BackupScheduleTile;
class BusyRing;

namespace state {
class ProviderWatcher;
}

class BackupSettingsCard : public QWidget {
  Q_OBJECT
 public:
  explicit BackupSettingsCard(state::Ref& ref, QWidget* parent = nullptr);
  ~BackupSettingsCard() override;

  QPushButton* connectButton(CloudStorageProvider provider) const;
  QPushButton* addScheduleButton() const { return m_add; }
  std::vector<BackupScheduleTile*> tiles() const;
  // The outcome line under the card; empty when none is shown.
  QString messageText() const;
  bool messageIsError() const { return m_messageIsError; }
  std::optional<CloudStorageProvider> connecting() const { return m_connecting; }

 private:
  void render();
  void renderConnections(const std::vector<CloudStorageConnectionStatus>& accounts);
  void renderSchedules(const std::vector<CloudStorageConnectionStatus>& accounts, bool anyValid);
  void renderConnectButtons();
  void _setMessage(const QString& text, bool error = false);
  void _connect(CloudStorageProvider provider);
  void _disconnect(const CloudStorageConnectionStatus& account);
  void _openEditor(std::vector<CloudStorageConnectionStatus> accounts, std::optional<BackupSchedule> schedule);

  static QCoro::Task<void> connectFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                       CloudStorageProvider provider);
  static QCoro::Task<void> disconnectFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                          CloudStorageConnectionStatus account);
  static QCoro::Task<void> editorFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                      std::vector<CloudStorageConnectionStatus> accounts,
                                      std::optional<BackupSchedule> schedule);

  std::shared_ptr<state::Ref> m_ref;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  std::optional<CloudStorageProvider> m_connecting;
  bool m_messageIsError = false;
  std::vector<CloudStorageConnectionStatus> m_accounts;

  BusyRing* m_spinner;
  QLabel* m_loadError;
  QWidget* m_content;
  QVBoxLayout* m_accountRows;
  std::map<CloudStorageProvider, QPushButton*> m_connectButtons;
  std::map<CloudStorageProvider, BusyRing*> m_connectRings;
  // Under the connect buttons, when the server offers only its own folder.
  QLabel* m_servicesNote;
  QPushButton* m_add;
  BusyRing* m_schedulesSpinner;
  QLabel* m_schedulesNote;
  QVBoxLayout* m_tileColumn;
  std::map<Uuid, QPointer<BackupScheduleTile>> m_tiles;
  QLabel* m_message;
};

}  // namespace qv
