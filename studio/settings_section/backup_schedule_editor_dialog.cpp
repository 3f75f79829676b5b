/*
 * Builds the editor for one backup schedule around m_form, which holds the choices while the
 * dialog is open. The constructor sets the lists to show the form's values, and their handlers
 * write the user's picks straight back, so saving reads the form and not the widgets. Projects
 * load in the background and the folder comes from a second dialog; both coroutines check after
 * waiting that this dialog is still open. A save either shows the form's error text in place or
 * stores the schedule in the shared m_result and closes, after which run reads it.
 */
#include "studio/settings_section/backup_schedule_editor_dialog.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/elided_label.h"
#include "studio/providers/backup_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_section/backup_card_style.h"
#include "studio/settings_section/backup_folder_picker_dialog.h"
#include "studio/settings_section/backup_schedule_texts.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

namespace backup_schedule_editor_dialog {
namespace {

// Width of the body in pixels; the constructor asks the base dialog for 48 more.
constexpr int kContentWidth = 440;

// The size hint follows a minimum of six characters and not the longest entry, so a long project
// or account name can't push the list wider than the fixed body.
QComboBox* choiceList(const QString& objectName) {
  auto* list = new QComboBox;
  list->setObjectName(objectName);
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(6);
  return list;
}

// A format's filter chip: its label, on or off; an unselected chip's label is in the palette's ink black.
QPushButton* backupFormatChoice(const Theme& theme, const QString& label, bool selected, std::function<void(bool)> onSelected) {
  auto* chip = new QPushButton(label);
  chip->setObjectName(QStringLiteral("backupFormatChoice"));
  chip->setCheckable(true);
  chip->setChecked(selected);
  chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;padding:4px 12px;color:%2;background:transparent;}"
                                     "QPushButton:checked{background:%3;color:white;border-color:%3;}"
                                     "QPushButton:focus{border:2px solid %3;}")
                          // White on the accent as dark as small text on it needs.
                          .arg(backupLineColor().name(), theme.inkBlack.name(),
                               accentInk(theme.accent).name()));
  // Connected after setChecked, so setting the initial state doesn't call onSelected; only later
  // changes do.
  QObject::connect(chip, &QPushButton::toggled, chip, [onSelected = std::move(onSelected)](bool on) { onSelected(on); });
  return chip;
}

// Pads with a zero to two digits: 5 with "m" gives "05m", 14 with "h" gives "14h".
QString twoDigits(int value, const char* suffix) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) + QLatin1String(suffix);
}

// Each entry carries its number as item data, which the handlers read back in place of the text.
// `current` must be among `values`, otherwise findData gives -1 and the list shows no selection;
// timeChoices sees to that.
void fillTimes(QComboBox* list, const std::vector<int>& values, int current, const char* suffix) {
  for (int v : values) list->addItem(twoDigits(v, suffix), v);
  list->setCurrentIndex(list->findData(current));
}

}  // namespace
}  // namespace backup_schedule_editor_dialog

using namespace backup_schedule_editor_dialog;

// The order of initialisation matters here. The title tests `schedule` in the base initialiser,
// before it is moved into the form. The form is built from m_accounts because `accounts` has been
// moved from by then, which works as long as m_accounts is declared before m_form in the class.
BackupScheduleEditorDialog::BackupScheduleEditorDialog(state::Ref& ref,
                                                       std::vector<CloudStorageConnectionStatus> accounts,
                                                       std::optional<BackupSchedule> schedule, QWidget* parent)
    : QuorvantaDialog(ref, schedule ? QStringLiteral("Edit backup schedule") : QStringLiteral("New backup schedule"),
                      new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Save"), [] {}, true)},
                      kContentWidth + 48, parent),
      m_ref(ref.shared_from_this()),
      m_accounts(std::move(accounts)),
      m_form(m_accounts, std::move(schedule)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("backupScheduleEditor"));
  // The two action buttons are created inside the base class's argument list, so they are found
  // again by their actionKind property. This runs before the body gets its own buttons, and m_save
  // must be set before the connect below uses it.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->property("actionKind").toString() == u"primary") m_save = b;
    if (b->property("actionKind").toString() == u"secondary")
      connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  }
  connect(m_save, &QPushButton::clicked, this, [this] { _save(); });

  QWidget* body = content();
  body->setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto field = [column, &theme](const QString& label) {
    column->addSpacing(6);
    column->addWidget(backupSectionLabel(theme, label));
  };

  field(QStringLiteral("Storage account"));
  m_account = choiceList(QStringLiteral("backupAccountList"));
  for (const CloudStorageConnectionStatus& a : m_accounts) m_account->addItem(backupAccountChoiceText(a), a.id.toString());
  // The account of an edited schedule may no longer be in the list; findData then gives -1 and
  // nothing is selected, while the form keeps the stored id.
  if (m_form.connectionId) m_account->setCurrentIndex(m_account->findData(m_form.connectionId->toString()));
  // The lists use `activated`, which fires on a user's pick and not on setCurrentIndex, so filling
  // or refreshing a list never writes to the form. The index maps directly onto m_accounts because
  // the entries were added in that order.
  connect(m_account, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= int(m_accounts.size())) return;
    m_form.chooseConnection(m_accounts[size_t(index)].id);
    // Choosing another account clears the folder in the form, so its label has to be drawn again.
    renderFolder();
  });
  column->addWidget(m_account);

  field(QStringLiteral("What to back up"));
  m_project = choiceList(QStringLiteral("backupProjectList"));
  connect(m_project, &QComboBox::activated, this, [this](int index) {
    // "All projects" carries an empty string as its data, which becomes an absent projectId; the
    // other entries carry a project's id.
    const QString id = m_project->itemData(index).toString();
    m_form.projectId = id.isEmpty() ? std::nullopt : std::optional<Uuid>(Uuid::parse(id));
  });
  column->addWidget(m_project);

  field(QStringLiteral("Destination folder"));
  auto* folderRow = new QHBoxLayout;
  m_folder = new ElidedLabel;
  m_folder->setObjectName(QStringLiteral("backupFolderPath"));
  folderRow->addWidget(m_folder, 1);
  m_choose = new QPushButton(materialIcon(QStringLiteral("folder_open"), theme.accent, 18), QStringLiteral("Choose"));
  m_choose->setFlat(true);
  // pickFolder is looked up at each click, so a replacement set after construction is used.
  connect(m_choose, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("choosing a folder"), chooseFolder(this, m_ref));
  });
  folderRow->addWidget(m_choose);
  column->addLayout(folderRow);

  field(QStringLiteral("Frequency"));
  auto* cadenceRow = new QHBoxLayout;
  m_frequency = choiceList(QStringLiteral("backupFrequencyList"));
  m_frequency->addItem(QStringLiteral("Daily"), int(BackupFrequency::daily));
  m_frequency->addItem(QStringLiteral("Weekly"), int(BackupFrequency::weekly));
  m_frequency->addItem(QStringLiteral("Monthly"), int(BackupFrequency::monthly));
  m_frequency->setCurrentIndex(m_frequency->findData(int(m_form.frequency)));
  connect(m_frequency, &QComboBox::activated, this, [this](int index) {
    // The enum travels through the item data as an int, so the cast back relies on the values put
    // in above.
    m_form.frequency = index < 0 ? BackupFrequency::daily : BackupFrequency(m_frequency->itemData(index).toInt());
    renderCadence();
  });
  cadenceRow->addWidget(m_frequency, 1);
  m_hour = choiceList(QStringLiteral("backupHourList"));
  // Offers the hours 0 to 23.
  fillTimes(m_hour, BackupScheduleForm::timeChoices(23, 1, m_form.hour), m_form.hour, "h");
  connect(m_hour, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) m_form.hour = m_hour->itemData(index).toInt();
  });
  cadenceRow->addWidget(m_hour);
  m_minute = choiceList(QStringLiteral("backupMinuteList"));
  // Offers 0 to 55 in steps of five, plus the stored minute when it falls between them.
  fillTimes(m_minute, BackupScheduleForm::timeChoices(55, 5, m_form.minute), m_form.minute, "m");
  connect(m_minute, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) m_form.minute = m_minute->itemData(index).toInt();
  });
  cadenceRow->addWidget(m_minute);
  cadenceRow->addWidget(backupPlainLabel(QStringLiteral("UTC"), backupMutedColor(), nullptr, false));
  column->addLayout(cadenceRow);
  m_weekday = choiceList(QStringLiteral("backupWeekdayList"));
  // Weekdays are numbered 1 to 7, and the form stores that number, not the list index.
  for (int d = 1; d <= 7; ++d) m_weekday->addItem(backupWeekdayName(d), d);
  m_weekday->setCurrentIndex(m_weekday->findData(m_form.weekday));
  connect(m_weekday, &QComboBox::activated, this,
          [this](int index) { m_form.weekday = index < 0 ? 1 : m_weekday->itemData(index).toInt(); });
  column->addWidget(m_weekday);
  m_day = choiceList(QStringLiteral("backupDayList"));
  // Stops at 28 because that day exists in every month.
  for (int d = 1; d <= 28; ++d) m_day->addItem(QStringLiteral("Day ") + QString::number(d), d);
  // A stored day outside that range gets its own entry at the end, for example "Day 31", so
  // opening the editor shows it and saving keeps it.
  if (m_day->findData(m_form.dayOfMonth) < 0) m_day->addItem(QStringLiteral("Day ") + QString::number(m_form.dayOfMonth), m_form.dayOfMonth);
  m_day->setCurrentIndex(m_day->findData(m_form.dayOfMonth));
  connect(m_day, &QComboBox::activated, this,
          [this](int index) { m_form.dayOfMonth = index < 0 ? 1 : m_day->itemData(index).toInt(); });
  column->addWidget(m_day);

  field(QStringLiteral("Formats"));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  // Pairs each chip's label with the form flag it switches, so one loop can build and connect them
  // all.
  const std::pair<QString, bool BackupScheduleForm::*> formats[] = {
      {QStringLiteral("Project ZIP"), &BackupScheduleForm::includeZip},
      {QStringLiteral("DOCX"), &BackupScheduleForm::includeDocx},
      {QStringLiteral("PDF"), &BackupScheduleForm::includePdf},
      {QStringLiteral("EPUB"), &BackupScheduleForm::includeEpub}};
  for (const auto& [label, flag] : formats) {
    // The handler captures its own copy of the member pointer, because the loop variable is gone
    // by the time a chip is clicked.
    QPushButton* chip = backupFormatChoice(theme, label, m_form.*flag, [this, flag = flag](bool on) { m_form.*flag = on; });
    chips->addWidget(chip);
    m_chips.push_back(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);

  field(QStringLiteral("Keep most recent"));
  m_keep = choiceList(QStringLiteral("backupKeepList"));
  // Copied because keepChoices returns a shared constant list. A stored count of 7 is sorted in
  // and gives 3, 5, 7, 10, 20, 50.
  std::vector<int> keep = BackupScheduleForm::keepChoices();
  if (std::find(keep.begin(), keep.end(), m_form.keep) == keep.end()) {
    keep.push_back(m_form.keep);
    std::sort(keep.begin(), keep.end());
  }
  for (int k : keep) m_keep->addItem(QString::number(k) + QStringLiteral(" backups"), k);
  m_keep->setCurrentIndex(m_keep->findData(m_form.keep));
  connect(m_keep, &QComboBox::activated, this,
          [this](int index) { m_form.keep = index < 0 ? 10 : m_keep->itemData(index).toInt(); });
  column->addWidget(m_keep);

  m_error = backupPlainLabel({}, backupErrorColor());
  m_error->setObjectName(QStringLiteral("backupEditorError"));
  m_error->hide();
  column->addWidget(m_error);

  // The default picker; it must be set before the user can press Choose, since calling an empty
  // std::function throws.
  pickFolder = [](QWidget* anchor, state::SharedRef r, Uuid connectionId) {
    return BackupFolderPickerDialog::run(anchor, std::move(r), connectionId);
  };
  // The widgets exist from here on, so the render methods may touch them. renderProjects runs now
  // with no projects yet, which leaves "All projects" in a disabled list until loading ends.
  renderFolder();
  renderCadence();
  renderProjects();
  // Kept last: a QCoro task starts at once, and without an author loadProjects has nothing to wait
  // for, so it reaches renderProjects before this call returns.
  startUserAction(this, QStringLiteral("loading the projects"), loadProjects(this, m_ref));
}

QCoro::Task<std::optional<BackupSchedule>> BackupScheduleEditorDialog::run(
    QWidget* anchor, state::SharedRef ref, std::vector<CloudStorageConnectionStatus> accounts,
    std::optional<BackupSchedule> schedule) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new BackupScheduleEditorDialog(*ref, std::move(accounts), std::move(schedule));
  // The shared result is taken before waiting, so it can still be read if the dialog is gone once
  // it has closed.
  const auto result = dialog->result();
  const std::optional<QVariant> closed = co_await showOverlayDialog(anchor, dialog);
  // Closing without a value, as Cancel does through closeWithoutResult, yields no schedule.
  if (!closed) co_return std::nullopt;
  co_return *result;
}

// Matches the exact label, such as "DOCX"; an unknown one gives null.
QPushButton* BackupScheduleEditorDialog::formatChip(const QString& label) const {
  for (QPushButton* chip : m_chips)
    if (chip->text() == label) return chip;
  return nullptr;
}

QString BackupScheduleEditorDialog::folderText() const { return m_folder->text(); }
// isHidden looks at the label's own hidden flag, so the text is also reported while the dialog
// itself is not on screen.
QString BackupScheduleEditorDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Shows the stored path, or the folder's id when the schedule has no path. The separate
// folderChosen flag decides whether there is a folder at all, and Choose needs an account to
// browse.
void BackupScheduleEditorDialog::renderFolder() {
  const Theme& theme = themeOf(m_ref);
  const bool chosen = m_form.folderChosen;
  m_folder->setText(chosen ? m_form.folderPath.value_or(m_form.folderId) : QStringLiteral("No folder chosen"));
  setBackupTextColor(m_folder, chosen ? theme.ink : backupMutedColor());
  m_choose->setEnabled(m_form.connectionId.has_value());
}

// Only the day choice that the frequency uses is shown: the weekday for weekly, the day of the
// month for monthly, neither for daily. The hidden one keeps its value in the form, so switching
// back restores it.
void BackupScheduleEditorDialog::renderCadence() {
  m_weekday->setVisible(m_form.frequency == BackupFrequency::weekly);
  m_day->setVisible(m_form.frequency == BackupFrequency::monthly);
}

// Rebuilds the list from m_projects and selects the form's project, or entry 0, "All projects",
// when it isn't listed. projectId itself is left alone, so saving while the projects are still
// loading keeps an edited schedule's project.
void BackupScheduleEditorDialog::renderProjects() {
  m_project->clear();
  m_project->addItem(QStringLiteral("All projects"), QString());
  for (const Project& p : m_projects) m_project->addItem(p.name, p.id.toString());
  const int current = m_form.projectId ? m_project->findData(m_form.projectId->toString()) : 0;
  m_project->setCurrentIndex(std::max(current, 0));
  m_project->setEnabled(!m_loadingProjects);
}

// The form does the checking and builds the schedule; an error leaves the dialog open so the user
// can correct it. The time comes from clockProvider, so a replaced clock also decides the next
// run.
void BackupScheduleEditorDialog::_save() {
  const BackupScheduleForm::SaveOutcome outcome =
      m_form.save(appContextAuthor(*m_ref), m_ref->read(clockProvider)->now());
  if (!outcome.error.isEmpty()) {
    m_error->setText(outcome.error);
    m_error->show();
    return;
  }
  if (!outcome.schedule) return;  // no author: nothing to save for
  *m_result = outcome.schedule;
  // The schedule must already be in m_result, because run reads it as soon as the dialog has
  // closed.
  closeWith(true);
}

// Static, with a QPointer in place of `this`, because the dialog can be destroyed while the
// request is under way.
QCoro::Task<void> BackupScheduleEditorDialog::loadProjects(QPointer<BackupScheduleEditorDialog> dialog,
                                                           state::SharedRef ref) {
  const std::optional<AuthorProfile> author = appContextAuthor(*ref);
  std::vector<Project> projects;
  if (author) {
    try {
      projects = co_await ref->read(serverClientProvider)->projects.getProjectsForAuthor(*author);
    } catch (...) {
      projects.clear();  // the list keeps "All projects" only; a failed load says nothing
    }
  }
  // The user may have closed the dialog during the wait, leaving the pointer null or the dialog
  // finished but not yet deleted; the answer is then dropped.
  if (!dialog || dialog->isFinished()) co_return;
  dialog->m_projects = std::move(projects);
  // Cleared after a failed load too, so the list is enabled again; it must precede renderProjects,
  // which reads it.
  dialog->m_loadingProjects = false;
  dialog->renderProjects();
}

QCoro::Task<void> BackupScheduleEditorDialog::chooseFolder(QPointer<BackupScheduleEditorDialog> dialog,
                                                           state::SharedRef ref) {
  // Runs directly from the click, before any wait, so the dialog still exists and needs no null
  // check here.
  if (!dialog->m_form.connectionId) co_return;
  const std::optional<CloudStorageFolder> folder = co_await dialog->pickFolder(dialog, ref, *dialog->m_form.connectionId);
  // No folder means the picker was cancelled, and the earlier choice stays.
  if (!folder || !dialog || dialog->isFinished()) co_return;
  dialog->m_form.chooseFolder(*folder);
  dialog->renderFolder();
}

}  // namespace qv
