/*
 * Lets the user walk the folders of a cloud storage connection and pick one as a destination, or
 * create one on the way. The stack of entered folders is the position: entering pushes, going up
 * pops, and either starts a new listing whose answer is stored and then drawn by render. The
 * listing and creating flows are coroutines that hold a guarded pointer and check it after a wait,
 * since the dialog may be closed meanwhile. run opens the picker over an anchor and hands back the
 * chosen folder, or nothing when it is dismissed.
 */
#include "studio/settings_section/backup_folder_picker_dialog.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_section/backup_card_style.h"
#include "studio/settings_section/backup_schedule_texts.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

// The buttons go to the base with empty callbacks and are connected in the body, told apart by
// their actionKind. Create and the Enter key both close with the trimmed text, which may be empty,
// so the caller has to check it.
BackupFolderNameDialog::BackupFolderNameDialog(const Theme& theme, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("New folder"), new QLineEdit,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Create"), [] {}, true)},
                      400, parent) {
  auto* field = static_cast<QLineEdit*>(content());
  field->setObjectName(QStringLiteral("backupFolderName"));
  QuorvantaDialog::inputDecoration(theme, field, QStringLiteral("Folder name"), QStringLiteral("Folder name"));
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->property("actionKind").toString() == u"primary")
      connect(b, &QPushButton::clicked, this, [this, field] { closeWith(field->text().trimmed()); });
    if (b->property("actionKind").toString() == u"secondary")
      connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  }
  connect(field, &QLineEdit::returnPressed, this, [this, field] { closeWith(field->text().trimmed()); });
  field->setFocus();
}

// A missing anchor and a dismissed dialog both give nullopt, while Create on a blank field gives
// an empty string; a caller has to test for both.
QCoro::Task<std::optional<QString>> askBackupFolderName(Theme theme, QWidget* anchor) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new BackupFolderNameDialog(theme);
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

BackupFolderPickerDialog::BackupFolderPickerDialog(state::Ref& ref, Uuid connectionId, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Choose a destination folder"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Use root folder"), [] {}, true)},
                      420 + 48, parent),
      m_ref(ref.shared_from_this()),
      m_connectionId(connectionId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("backupFolderPicker"));
  // The buttons were made inside the base call, so they are found again by actionKind. The primary
  // one is kept in m_use because render changes its text with the current folder.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->property("actionKind").toString() == u"primary") m_use = b;
    if (b->property("actionKind").toString() == u"secondary")
      connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  }
  connect(m_use, &QPushButton::clicked, this, [this] {
    // An empty stack means the root, which has no entry of its own, so a folder value is built for
    // it here.
    if (m_stack.empty()) {
      *m_result = CloudStorageFolder{.id = QString(), .name = QStringLiteral("Root"), .path = QStringLiteral("Root"),
                                     .hasChildren = false};
    } else {
      *m_result = m_stack.back();
    }
    // Closing with true only says that a choice was made. The folder travels in m_result, which
    // therefore has to be filled before this call.
    closeWith(true);
  });

  QWidget* body = content();
  body->setFixedSize(420, 380);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  m_up = new QToolButton;
  m_up->setIcon(materialIcon(QStringLiteral("arrow_back"), theme.ink, 20));
  m_up->setToolTip(QStringLiteral("Up"));
  m_up->setAccessibleName(QStringLiteral("Up"));
  connect(m_up, &QToolButton::clicked, this, [this] { up(); });
  top->addWidget(m_up);
  m_path = new ElidedLabel;
  m_path->setObjectName(QStringLiteral("backupFolderPickerPath"));
  top->addWidget(m_path, 1);
  m_newFolder = new QToolButton;
  m_newFolder->setIcon(materialIcon(QStringLiteral("create_new_folder"), theme.ink, 20));
  m_newFolder->setToolTip(QStringLiteral("New folder"));
  m_newFolder->setAccessibleName(QStringLiteral("New folder"));
  connect(m_newFolder, &QToolButton::clicked, this, [this] { _createFolder(); });
  top->addWidget(m_newFolder);
  column->addLayout(top);
  column->addWidget(backupDivider());
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_body = new QWidget;
  m_bodyLayout = new QVBoxLayout(m_body);
  m_bodyLayout->setContentsMargins(0, 4, 0, 4);
  m_bodyLayout->setSpacing(0);
  scroll->setWidget(m_body);
  column->addWidget(scroll, 1);

  // createFlow asks for the name through this callable member, so the prompt can be replaced
  // without touching the flow.
  askName = [this](QWidget* anchor) { return askBackupFolderName(themeOf(m_ref), anchor); };
  // Comes last because it renders at once, which needs the up and use buttons, the path label and
  // the body layout to exist.
  _load();
}

QCoro::Task<std::optional<CloudStorageFolder>> BackupFolderPickerDialog::run(QWidget* anchor, state::SharedRef ref,
                                                                             Uuid connectionId) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new BackupFolderPickerDialog(*ref, connectionId);
  // The result holder is fetched before the wait, so that nothing after it has to touch the
  // dialog, which may be gone once the overlay has closed.
  const auto result = dialog->result();
  const std::optional<QVariant> closed = co_await showOverlayDialog(anchor, dialog);
  if (!closed) co_return std::nullopt;
  co_return *result;
}

QString BackupFolderPickerDialog::pathText() const { return m_path->text(); }

// Rows are direct items of the body layout. Stretches have no widget and drop out in the cast, so
// the list is empty while the busy ring or a message is shown.
std::vector<QPushButton*> BackupFolderPickerDialog::folderRows() const {
  std::vector<QPushButton*> rows;
  for (int i = 0; i < m_bodyLayout->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(m_bodyLayout->itemAt(i)->widget()); b && !b->isHidden()) rows.push_back(b);
  return rows;
}

// Finds the message label, a direct item of the layout. The labels of a folder row lie inside its
// button and are not reached, so a filled list gives an empty string.
QString BackupFolderPickerDialog::bodyText() const {
  for (int i = 0; i < m_bodyLayout->count(); ++i)
    if (auto* l = qobject_cast<QLabel*>(m_bodyLayout->itemAt(i)->widget()); l && !l->isHidden()) return l->text();
  return {};
}

// nullopt means the root and is passed on as the parent when listing or creating there.
std::optional<QString> BackupFolderPickerDialog::currentId() const {
  if (m_stack.empty()) return std::nullopt;
  return m_stack.back().id;
}

void BackupFolderPickerDialog::enter(const CloudStorageFolder& folder) {
  // Pushed before loading, since _load takes the folder to list from the end of the stack.
  m_stack.push_back(folder);
  _load();
}

void BackupFolderPickerDialog::up() {
  if (m_stack.empty()) return;
  m_stack.pop_back();
  _load();
}

// Shows the busy ring at once, then requests the current folder. Each call raises the generation,
// so a request still under way no longer matches when its answer arrives.
void BackupFolderPickerDialog::_load() {
  m_loading = true;
  m_error.clear();
  render();
  startUserAction(this, QStringLiteral("listing folders"),
                  loadFlow(this, m_ref, ++m_generation, m_connectionId, currentId()));
}

// The parent is fixed at the click: the folder is created there even if the picker has moved on by
// the time the name is given.
void BackupFolderPickerDialog::_createFolder() {
  startUserAction(this, QStringLiteral("creating the folder"), createFlow(this, m_ref, m_connectionId, currentId()));
}

QCoro::Task<void> BackupFolderPickerDialog::loadFlow(QPointer<BackupFolderPickerDialog> dialog, state::SharedRef ref,
                                                     int generation, Uuid connectionId,
                                                     std::optional<QString> parentId) {
  std::vector<CloudStorageFolder> folders;
  QString error;
  try {
    folders = co_await ref->read(serverClientProvider)->cloudStorage.listFolders(connectionId, parentId);
  } catch (...) {
    error = backupErrorText(std::current_exception());
  }
  // The QPointer turns null when the dialog is deleted during the wait, so this test has to come
  // before any use of its members.
  if (!dialog || dialog->isFinished()) co_return;
  // Counted before the generation test, so outdated answers count too. If entering a folder starts
  // generation 2 and going up starts 3, answer 2 is counted and dropped, error included, and the
  // ring stays until answer 3.
  ++dialog->m_answers;
  // Only the answer for the folder the picker still stands in is shown.
  if (generation != dialog->m_generation) co_return;
  dialog->m_folders = std::move(folders);
  dialog->m_error = error;
  dialog->m_loading = false;
  dialog->render();
}

// Asks for a name, creates the folder, then lists again only if the picker still stands in the
// same parent; elsewhere the new folder would not appear in the list anyway.
QCoro::Task<void> BackupFolderPickerDialog::createFlow(QPointer<BackupFolderPickerDialog> dialog, state::SharedRef ref,
                                                       Uuid connectionId, std::optional<QString> parentId) {
  const std::optional<QString> name = co_await dialog->askName(dialog);
  // Ends without a request when the picker is gone, the prompt was dismissed or the name is blank:
  // three spaces trim to nothing.
  if (!dialog || dialog->isFinished() || !name || name->trimmed().isEmpty()) co_return;
  QString error;
  try {
    co_await ref->read(serverClientProvider)->cloudStorage.createFolder(connectionId, parentId, name->trimmed());
  } catch (...) {
    error = backupErrorText(std::current_exception());
  }
  if (!dialog || dialog->isFinished()) co_return;
  if (!error.isEmpty()) {
    dialog->m_error = error;
    dialog->m_loading = false;
    dialog->render();
    co_return;
  }
  // The folder the picker stays in, listed again with the new one in it.
  if (dialog->currentId() == parentId) dialog->_load();
}

// Redraws everything from the stack, the loading flag, the error and the folder list. After
// entering Photos and then 2024, the path reads Photos / 2024 and the button Use "2024".
void BackupFolderPickerDialog::render() {
  const Theme& theme = themeOf(m_ref);
  m_up->setVisible(!m_stack.empty());
  QStringList names;
  for (const CloudStorageFolder& f : m_stack) names << f.name;
  m_path->setText(m_stack.empty() ? QStringLiteral("Root") : names.join(QStringLiteral(" / ")));
  m_use->setText(m_stack.empty() ? QStringLiteral("Use root folder")
                                 : QStringLiteral("Use \"") + m_stack.back().name + QStringLiteral("\""));
  clearBackupLayout(m_bodyLayout);
  if (m_loading) {
    m_bodyLayout->addStretch(1);
    m_bodyLayout->addWidget(new BusyRing(theme.accent, 24, 3), 0, Qt::AlignCenter);
    m_bodyLayout->addStretch(1);
    return;
  }
  // The error is tested first when choosing the label, because a failed listing leaves the folder
  // list empty as well and would otherwise read as a folder without subfolders.
  if (!m_error.isEmpty() || m_folders.empty()) {
    QLabel* label = !m_error.isEmpty()
                        ? backupPlainLabel(QStringLiteral("Could not list folders:\n") + m_error, backupErrorColor())
                        : backupPlainLabel(QStringLiteral("No subfolders here.\nUse this folder or create one."),
                                           backupMutedColor());
    label->setAlignment(Qt::AlignCenter);
    m_bodyLayout->addStretch(1);
    m_bodyLayout->addWidget(label);
    m_bodyLayout->addStretch(1);
    return;
  }
  for (const CloudStorageFolder& folder : m_folders) {
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("backupFolderRow"));
    row->setFlat(true);
    row->setAccessibleName(folder.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QStringLiteral("folder"), backupMutedColor(), 18, IconStyle::filled,
                                       devicePixelRatioF()));
    line->addWidget(icon);
    auto* name = new ElidedLabel(folder.name);
    line->addWidget(name, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(materialIconPixmap(QStringLiteral("chevron_right"), backupMutedColor(), 18, IconStyle::filled,
                                          devicePixelRatioF()));
    line->addWidget(chevron);
    row->setMinimumHeight(34);
    // The handler holds its own copy of the folder, since m_folders is replaced by the next
    // listing. The click renders again and clears this very row while its handler runs, which
    // relies on clearBackupLayout deferring the delete.
    connect(row, &QPushButton::clicked, this, [this, folder] { enter(folder); });
    m_bodyLayout->addWidget(row);
  }
  // Takes up the spare height, so that a few rows stay together at the top.
  m_bodyLayout->addStretch(1);
}

}  // namespace qv
