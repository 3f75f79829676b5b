/*
 * Draws the backups card from two watched providers, the storage connections and the schedules,
 * and runs the actions on them. A provider change calls render, which picks spinner, error or
 * content, then rebuilds the account rows, updates the connect buttons and matches the schedule
 * tiles to the new list. Clicks start static coroutines that await a dialog or a notifier call and
 * put the outcome in the message line under the tiles. The sign-in in progress and that message
 * are the card's own state, not provider state, so the coroutines update their widgets directly.
 */
#include "studio/settings_section/backup_settings_card.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/elided_label.h"
#include "studio/components/flow_layout.h"
#include "studio/providers/backup_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_section/backup_card_style.h"
#include "studio/settings_section/backup_schedule_editor_dialog.h"
#include "studio/settings_section/backup_schedule_texts.h"
#include "studio/settings_section/backup_schedule_tile.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace backup_settings_card {
namespace {

// The same list builds the connect buttons and later updates them, so each lookup of a button or
// ring by service finds one. serverFolder is not in it and gets no button.
constexpr CloudStorageProvider kServices[] = {CloudStorageProvider::googleDrive, CloudStorageProvider::dropbox,
                                              CloudStorageProvider::oneDrive};


BusyRing* cardSpinner(QWidget* parent) { return new BusyRing(backupMutedColor(), 20, 2.5, parent); }

// A server that keeps backups in a folder on its own computer offers that folder as its one storage, and
// cannot link the cloud services.
bool offersOnlyItsFolder(const std::vector<CloudStorageConnectionStatus>& accounts) {
  // One such account in the list is enough to turn the cloud buttons off; an empty list gives
  // false, so a fresh server offers all three.
  return std::any_of(accounts.begin(), accounts.end(),
                     [](const auto& a) { return a.provider == CloudStorageProvider::serverFolder; });
}

// Used twice: as the visible note under the buttons and as the tooltip that explains why each of
// them is disabled.
const QString kOnlyItsFolder = QStringLiteral(
    "This server keeps backups in a folder on its own computer (\"This server's folder\" above). It cannot link "
    "Google Drive, Dropbox or OneDrive.");

}  // namespace
}  // namespace backup_settings_card

using namespace backup_settings_card;

// Builds the fixed frame once: a spinner and an error line, then the content widget that render
// shows only when the accounts are there. Rows and tiles are added later to the two empty layouts
// kept in members.
BackupSettingsCard::BackupSettingsCard(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("backupSettingsCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_spinner = cardSpinner(this);
  outer->addWidget(m_spinner, 0, Qt::AlignLeft);
  m_loadError = backupPlainLabel({}, backupErrorColor(), this);
  outer->addWidget(m_loadError);

  m_content = new QWidget(this);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(backupSectionLabel(theme, QStringLiteral("Connected accounts")));
  m_accountRows = new QVBoxLayout;
  m_accountRows->setSpacing(6);
  column->addLayout(m_accountRows);

  auto* buttons = new QWidget;
  auto* flow = new FlowLayout(buttons, 8, 8);
  for (CloudStorageProvider service : kServices) {
    auto* button = new QPushButton(QStringLiteral("Connect ") + cloudStorageDisplayName(service));
    button->setObjectName(QStringLiteral("backupConnectButton"));
    auto* ring = new BusyRing(backupMutedColor(), 14, 2, button);
    ring->move(10, 8);
    // Hidden explicitly, so showing the button does not bring the ring up; only
    // renderConnectButtons makes it visible, for the service being connected.
    ring->hide();
    connect(button, &QPushButton::clicked, this, [this, service] { _connect(service); });
    flow->addWidget(button);
    m_connectButtons[service] = button;
    m_connectRings[service] = ring;
  }
  column->addWidget(buttons);
  m_servicesNote = backupPlainLabel(kOnlyItsFolder, backupMutedColor(), m_content);
  m_servicesNote->setObjectName(QStringLiteral("backupServicesNote"));
  m_servicesNote->hide();
  column->addWidget(m_servicesNote);
  column->addWidget(backupDivider());

  auto* header = new QHBoxLayout;
  header->addWidget(backupSectionLabel(theme, QStringLiteral("Backup schedules")));
  header->addStretch(1);
  m_add = new QPushButton(materialIcon(QStringLiteral("add"), theme.accent, 18), QStringLiteral("Add schedule"));
  m_add->setObjectName(QStringLiteral("backupAddSchedule"));
  m_add->setFlat(true);
  // Takes the accounts as they are at the click, not as they were when the card was built. The
  // missing schedule is what later makes the editor flow create instead of update.
  connect(m_add, &QPushButton::clicked, this, [this] { _openEditor(m_accounts, std::nullopt); });
  header->addWidget(m_add);
  column->addLayout(header);
  m_schedulesSpinner = cardSpinner(m_content);
  column->addWidget(m_schedulesSpinner, 0, Qt::AlignLeft);
  m_schedulesNote = backupPlainLabel({}, backupMutedColor(), m_content);
  column->addWidget(m_schedulesNote);
  m_tileColumn = new QVBoxLayout;
  m_tileColumn->setSpacing(10);
  column->addLayout(m_tileColumn);
  m_message = backupPlainLabel({}, backupSuccessColor(), m_content);
  m_message->setObjectName(QStringLiteral("backupCardMessage"));
  m_message->hide();
  column->addWidget(m_message);
  outer->addWidget(m_content);

  // Comes after all the widgets, because its callback is render, which touches them, and before
  // the first render, which subscribes through it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
  render();
}

// Defined here, where ProviderWatcher is a complete type, as destroying an owning pointer to it
// requires.
BackupSettingsCard::~BackupSettingsCard() = default;

QPushButton* BackupSettingsCard::connectButton(CloudStorageProvider provider) const {
  return m_connectButtons.at(provider);
}

// Reads the layout rather than the id map, so the tiles come in the order shown, which is the
// order of the schedules list.
std::vector<BackupScheduleTile*> BackupSettingsCard::tiles() const {
  std::vector<BackupScheduleTile*> list;
  for (int i = 0; i < m_tileColumn->count(); ++i)
    if (auto* tile = qobject_cast<BackupScheduleTile*>(m_tileColumn->itemAt(i)->widget())) list.push_back(tile);
  return list;
}

// isHidden tells whether the label itself was hidden, so the text can be read even while the card
// is not on screen; isVisible would be false then.
QString BackupSettingsCard::messageText() const { return m_message->isHidden() ? QString() : m_message->text(); }

void BackupSettingsCard::render() {
  const auto& connections = m_watcher->watch(cloudStorageConnectionsProvider);
  // Waiting means loading with nothing to show yet. A reload that still has a value leaves the
  // content in place instead of flashing the spinner, while an error hides the content even if an
  // older value exists.
  const bool waiting = connections.isLoading() && !connections.hasValue();
  m_spinner->setVisible(waiting);
  m_loadError->setVisible(connections.hasError());
  if (connections.hasError())
    m_loadError->setText(QStringLiteral("Could not load backups: ") + backupErrorText(connections.error));
  const bool showData = !waiting && !connections.hasError() && connections.hasValue();
  m_content->setVisible(showData);
  // Leaves before the schedules provider is watched, so in this pass neither the rows nor the
  // tiles are touched; they keep their last state inside the hidden content.
  if (!showData) return;
  // Stored before the calls below because renderConnectButtons reads the member, as do the editor
  // callbacks when they are clicked later.
  m_accounts = *connections.value;
  const bool anyValid = std::any_of(m_accounts.begin(), m_accounts.end(), [](const auto& a) { return a.isValid; });
  renderConnections(m_accounts);
  renderConnectButtons();
  // A schedule needs an account that works: with two accounts that both need reconnecting, the
  // button stays disabled.
  m_add->setEnabled(anyValid);
  renderSchedules(m_accounts, anyValid);
}

void BackupSettingsCard::renderConnections(const std::vector<CloudStorageConnectionStatus>& accounts) {
  // The rows hold no state of their own, so they are thrown away and rebuilt on each render,
  // unlike the schedule tiles, which are reused.
  clearBackupLayout(m_accountRows);
  if (accounts.empty()) {
    m_accountRows->addWidget(backupPlainLabel(
        QStringLiteral("No storage connected yet. Connect an account below to schedule automatic backups."),
        backupMutedColor()));
    return;
  }
  for (const CloudStorageConnectionStatus& account : accounts) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("backupAccountRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("cloud_done"), backupSuccessColor(), 22, IconStyle::filled,
                                       devicePixelRatioF()));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(cloudStorageDisplayName(account.provider));
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    // A valid account shows its label, or "Connected" without one. An invalid one shows the reason
    // when it is known: a last error of "token expired" reads "Needs reconnect — token expired".
    QString status = account.isValid ? account.accountLabel.value_or(QStringLiteral("Connected"))
                                     : QStringLiteral("Needs reconnect");
    if (!account.isValid && account.lastError) status += QStringLiteral(" — ") + *account.lastError;
    auto* statusLine = new ElidedLabel(status);
    statusLine->setObjectName(QStringLiteral("backupAccountStatus"));
    setBackupTextColor(statusLine, account.isValid ? backupMutedColor() : backupErrorColor());
    texts->addWidget(statusLine);
    line->addLayout(texts, 1);
    // The server's own folder cannot be unlinked: it is where that server keeps backups.
    if (account.provider == CloudStorageProvider::serverFolder) {
      m_accountRows->addWidget(row);
      continue;
    }
    auto* unlink =
        new QPushButton(materialIcon(QStringLiteral("link_off"), backupErrorColor(), 16), QStringLiteral("Disconnect"));
    unlink->setObjectName(QStringLiteral("backupDisconnect"));
    unlink->setFlat(true);
    setBackupTextColor(unlink, backupErrorColor());
    // The account is captured by value, since the list it comes from can be replaced before the
    // button is clicked.
    connect(unlink, &QPushButton::clicked, this, [this, account] { _disconnect(account); });
    line->addWidget(unlink);
    m_accountRows->addWidget(row);
  }
}

// Also called directly by the sign-in flow, because m_connecting changes without any provider
// changing.
void BackupSettingsCard::renderConnectButtons() {
  const Theme& theme = themeOf(m_ref);
  const bool onlyFolder = offersOnlyItsFolder(m_accounts);
  m_servicesNote->setVisible(onlyFolder);
  for (CloudStorageProvider service : kServices) {
    QPushButton* button = m_connectButtons[service];
    // Comparing an empty optional with a service gives false, so no button rings when no sign-in
    // is running. During a Dropbox sign-in all three buttons are disabled and only Dropbox's shows
    // its ring.
    const bool ringing = m_connecting == service;
    button->setEnabled(!m_connecting && !onlyFolder);
    button->setToolTip(onlyFolder ? kOnlyItsFolder : QString());
    button->setIcon(ringing ? QIcon() : materialIcon(QStringLiteral("add_link"), theme.ink, 18));
    if (ringing) button->setIconSize(QSize(18, 18));
    m_connectRings[service]->setVisible(ringing);
  }
}

// Matches the tiles to the current list by schedule id. While the first load runs or after a
// failure the list counts as empty, which removes the tiles that were there.
void BackupSettingsCard::renderSchedules(const std::vector<CloudStorageConnectionStatus>& accounts, bool anyValid) {
  const auto& schedules = m_watcher->watch(backupSchedulesProvider);
  const bool waiting = schedules.isLoading() && !schedules.hasValue();
  m_schedulesSpinner->setVisible(waiting);
  const bool failed = schedules.hasError();
  const bool showList = !waiting && !failed && schedules.hasValue();
  const std::vector<BackupSchedule> list = showList ? *schedules.value : std::vector<BackupSchedule>{};

  if (failed) {
    m_schedulesNote->setText(QStringLiteral("Could not load schedules: ") + backupErrorText(schedules.error));
    setBackupTextColor(m_schedulesNote, backupErrorColor());
  } else if (showList && list.empty()) {
    m_schedulesNote->setText(anyValid ? QStringLiteral("No schedules yet. Add one to start automatic backups.")
                                      : QStringLiteral("Connect an account above to add a backup schedule."));
    setBackupTextColor(m_schedulesNote, backupMutedColor());
  }
  // The note has a text only for a failure or an empty list. In other cases it keeps its old text
  // but is hidden, so the old words are not seen.
  m_schedulesNote->setVisible(failed || (showList && list.empty()));

  // Tiles stay the same widgets from one list to the next, so a run or a delete in flight keeps its state.
  std::map<Uuid, QPointer<BackupScheduleTile>> kept;
  while (m_tileColumn->count() > 0) delete m_tileColumn->takeAt(0);
  for (const BackupSchedule& schedule : list) {
    QPointer<BackupScheduleTile> tile;
    // The pointer is tested as well as the id, since a QPointer turns null when its tile has been
    // destroyed elsewhere; a new tile is then made.
    if (auto it = m_tiles.find(schedule.id); it != m_tiles.end() && it->second) tile = it->second;
    // The callback reads m_accounts when Edit is clicked, so a tile that lives through many
    // renders still opens the editor with the current accounts.
    if (!tile)
      tile = new BackupScheduleTile(*m_ref, [this](const BackupSchedule& s) { _openEditor(m_accounts, s); }, m_content);
    tile->setSchedule(schedule, accounts);
    tile->show();
    // The loop above deleted only the layout's items, not the widgets, so adding each tile again
    // restores the list's order. With tiles A and B and a new list of B and C, B is reused, C is
    // created, and A is left for the clean-up below.
    m_tileColumn->addWidget(tile);
    kept[schedule.id] = tile;
  }
  for (auto& [id, tile] : m_tiles)
    if (tile && !kept.count(id)) {
      tile->hide();
      // Deleted through the event loop rather than at once, because this render may be running
      // inside a call from that very tile. Hiding it first matters since it is no longer in the
      // layout but still a child of the content.
      tile->deleteLater();
    }
  m_tiles = std::move(kept);
}

// An empty text clears the message and hides its line, which is how a new sign-in removes the
// previous outcome.
void BackupSettingsCard::_setMessage(const QString& text, bool error) {
  m_messageIsError = error;
  m_message->setText(text);
  setBackupTextColor(m_message, error ? backupErrorColor() : backupSuccessColor());
  m_message->setVisible(!text.isEmpty());
}

void BackupSettingsCard::_connect(CloudStorageProvider provider) {
  // Only one sign-in runs at a time. The flow sets m_connecting before its first await, so a
  // second call already finds it set.
  if (m_connecting) return;
  startUserAction(this, QStringLiteral("connecting the storage account"), connectFlow(this, m_ref, provider));
}

void BackupSettingsCard::_disconnect(const CloudStorageConnectionStatus& account) {
  startUserAction(this, QStringLiteral("disconnecting the storage account"), disconnectFlow(this, m_ref, account));
}

void BackupSettingsCard::_openEditor(std::vector<CloudStorageConnectionStatus> accounts,
                                     std::optional<BackupSchedule> schedule) {
  startUserAction(this, QStringLiteral("saving the backup schedule"),
                  editorFlow(this, m_ref, std::move(accounts), std::move(schedule)));
}

// Catches the errors of the connect call and turns them into the card's message, so the
// user-action helper does not report them a second time.
QCoro::Task<void> BackupSettingsCard::connectFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                                  CloudStorageProvider provider) {
  // No null check is needed up to the first await, because the task body starts inside the click.
  // Any render that happens during the sign-in reads this value and keeps the ring turning.
  card->m_connecting = provider;
  card->_setMessage({});
  card->renderConnectButtons();
  BackupCardMessage message;
  try {
    const CloudStorageConnectionStatus status = co_await ref->notifier(cloudStorageConnectionsProvider).connect(provider);
    message = backupConnectedMessage(status);
  } catch (...) {
    message = {QStringLiteral("Could not connect ") + cloudStorageDisplayName(provider) + QStringLiteral(": ") +
                   backupErrorText(std::current_exception()),
               true};
  }
  // The user can leave the settings while the sign-in is open; the outcome then has no card to
  // appear on.
  if (!card) co_return;
  card->_setMessage(message.text, message.error);
  // Cleared after success and failure alike; otherwise the connect buttons would stay disabled for
  // the rest of the card's life.
  card->m_connecting.reset();
  card->renderConnectButtons();
}

// Takes the account by value, so it stays valid while the dialog is open even if a render replaces
// the rows and the list.
QCoro::Task<void> BackupSettingsCard::disconnectFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                                     CloudStorageConnectionStatus account) {
  const QString name = cloudStorageDisplayName(account.provider);
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref),
      card, QStringLiteral("Disconnect ") + name + QStringLiteral("?"),
      QStringLiteral("Any backup schedules using this account will also be removed. Files already backed up are not "
                     "deleted."),
      QStringLiteral("Disconnect"));
  // If the card is gone by the time the dialog closes, nothing is disconnected, even after a yes.
  if (!yes || !card) co_return;
  QString failure;
  try {
    co_await ref->notifier(cloudStorageConnectionsProvider).disconnect(account.id);
  } catch (...) {
    failure = QStringLiteral("Could not disconnect: ") + backupErrorText(std::current_exception());
  }
  // Only a failure writes a message; success leaves the message line as it was.
  if (card && !failure.isEmpty()) card->_setMessage(failure, true);
}

QCoro::Task<void> BackupSettingsCard::editorFlow(QPointer<BackupSettingsCard> card, state::SharedRef ref,
                                                 std::vector<CloudStorageConnectionStatus> accounts,
                                                 std::optional<BackupSchedule> schedule) {
  // The accounts and the schedule live in this coroutine's frame, so they stay valid for as long
  // as the dialog runs. An empty result means there is nothing to save, and the message line is
  // left alone.
  const std::optional<BackupSchedule> result = co_await BackupScheduleEditorDialog::run(card, ref, accounts, schedule);
  if (!result) co_return;
  BackupCardMessage message;
  try {
    auto& schedules = ref->notifier(backupSchedulesProvider);
    // The schedule the editor was opened with decides the call, not the result: none means create,
    // otherwise the existing one is updated.
    if (!schedule) {
      co_await schedules.create(*result);
      message = {QStringLiteral("Backup schedule created."), false};
    } else {
      co_await schedules.updateSchedule(*result);
      message = {QStringLiteral("Backup schedule updated."), false};
    }
  } catch (...) {
    message = {QStringLiteral("Could not save schedule: ") + backupErrorText(std::current_exception()), true};
  }
  // The card is checked only here, so a schedule the user has saved is still sent when the card
  // closes meanwhile; just the message is lost.
  if (card) card->_setMessage(message.text, message.error);
}

}  // namespace qv
