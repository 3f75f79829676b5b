/*
 * Builds and runs the profile dialog: one tab edits the author's profile and published works, the
 * other picks a notification channel per event group. Profile changes wait in the widgets, the
 * avatar members and the shared PublishedWorksEditor until Save hands them to a coroutine, while a
 * notification choice is sent as soon as it is clicked. The works list and the notification rows
 * are torn down and built anew from their state on each render, so the state has to change before
 * the render. Failed saves come out as messageRequested and leave the dialog open.
 */
#include "studio/components/profile/edit_profile_dialog.h"

#include "platform/async/user_action.h"
#include "studio/components/snack_bar_host.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/profile/published_works_editor.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/notification_preferences_provider.h"
#include "studio/theme/quorvanta_colors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace qv {

namespace {

struct NotificationGroupText {
  NotificationEventGroup group;
  const char* title;
  const char* description;
};

// A group's position here is the number its buttons carry in their "group" property and the one
// _choose() turns back into an event group, and it sets the order of the rows.
constexpr std::array<NotificationGroupText, 4> kNotificationGroups{{
    {NotificationEventGroup::teamMembership, "Team membership", "Invites, joins, role changes and removals for your teams."},
    {NotificationEventGroup::bookCollaboration, "Book collaboration",
     "Collaboration invites, responses and role changes on your books."},
    {NotificationEventGroup::taskAssignment, "Task assignments", "When a task is assigned to you or your team."},
    {NotificationEventGroup::backup, "Backups", "When a scheduled cloud-storage backup completes or fails."},
}};

struct NotificationChannelText {
  NotificationChannel channel;
  const char* label;
};
// The segments of a row appear in this order. The labels are also what segment() looks a button up
// by, so each has to be unique in the list.
constexpr std::array<NotificationChannelText, 4> kNotificationChannels{{{NotificationChannel::both, "Both"},
                                                {NotificationChannel::inApp, "In-app"},
                                                {NotificationChannel::email, "Email"},
                                                {NotificationChannel::none, "Off"}}};

// Plain text, because work titles and error messages go through here and must show as written even
// if they contain markup.
QLabel* profileLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

std::optional<QString> defaultPickImage(QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                    QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

bool defaultConfirmDelete(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* del = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
  box.exec();
  // Escape or closing the box leaves Cancel as the clicked button, so only Delete answers true.
  return box.clickedButton() == del;
}

}  // namespace

// Picks the readable text colour by the accent's relative luminance as WCAG defines it: the
// channels are made linear, then weighted, green the most. Pure green gives 0.7152, above 0.5, so
// the text is ink; pure red gives 0.2126 and mid grey (#808080) about 0.22, so both get white.
QColor selectedSegmentTextColor(const QColor& accent, const QColor& ink) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * channel(accent.redF()) + 0.7152 * channel(accent.greenF()) + 0.0722 * channel(accent.blueF());
  return luminance > 0.5 ? ink : QColor(Qt::white);
}

NotificationSettingsTab::NotificationSettingsTab(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  m_column = new QVBoxLayout(this);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

// Finds the live button of a row by its label, or null while the rows are not shown. A replaced
// button stays a child until the event loop deletes it, so the "dead" mark set in render() keeps
// it from being returned in place of its successor.
QToolButton* NotificationSettingsTab::segment(int groupIndex, const QString& label) const {
  for (auto* b : findChildren<QToolButton*>())
    if (b->property("group").toInt() == groupIndex && b->text() == label && !b->property("dead").toBool()) return b;
  return nullptr;
}

void NotificationSettingsTab::render() {
  const auto& prefs = m_watcher->watch(notificationPreferencesProvider);
  for (auto* old : findChildren<QToolButton*>()) old->setProperty("dead", true);
  while (QLayoutItem* item = m_column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // A reload that still has an earlier value skips both this note and the error below and goes on
  // showing the rows; past the two returns prefs.value is read without another check.
  if (prefs.isLoading() && !prefs.hasValue()) {
    m_column->addWidget(profileLabel(QStringLiteral("Loading…"), this));
    return;
  }
  if (prefs.hasError() && !prefs.hasValue()) {
    m_column->addWidget(profileLabel(QStringLiteral("Could not load notification settings.\n") +
                                       describeException(prefs.error),
                                   this));
    return;
  }
  m_column->addWidget(profileLabel(QStringLiteral("Choose how you want to be notified for each type of event."), this));
  for (int g = 0; g < int(kNotificationGroups.size()); ++g) {
    // A group with no stored preference shows as Both. With only backup set to email, Backups has
    // Email checked and the other three rows have Both.
    NotificationChannel chosen = NotificationChannel::both;
    for (const auto& [group, channel] : *prefs.value)
      if (group == kNotificationGroups[size_t(g)].group) chosen = channel;
    auto* row = new QWidget(this);
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->addWidget(profileLabel(QString::fromUtf8(kNotificationGroups[size_t(g)].title), row));
    rowColumn->addWidget(profileLabel(QString::fromUtf8(kNotificationGroups[size_t(g)].description), row));
    auto* segments = new QHBoxLayout();
    // A button group is exclusive by default, so a click unchecks the row's other segments; as a
    // child of the row it goes away with it.
    auto* group = new QButtonGroup(row);
    for (const NotificationChannelText& c : kNotificationChannels) {
      auto* b = new QToolButton(row);
      b->setText(QString::fromLatin1(c.label));
      b->setCheckable(true);
      b->setChecked(c.channel == chosen);
      if (c.channel == chosen) {
        const QColor accent = activeAccentColor;
        b->setStyleSheet(QStringLiteral("background:%1;color:%2;")
                             .arg(accent.name(), selectedSegmentTextColor(accent, QuorvantaColors::inkBlack).name()));
      }
      b->setProperty("group", g);
      group->addButton(b);
      segments->addWidget(b);
      const int channel = int(c.channel);
      connect(b, &QToolButton::clicked, this, [this, g, channel] {
        startUserAction(this, QStringLiteral("saving notification setting"), _choose(this, m_ref, g, channel));
      });
    }
    rowColumn->addLayout(segments);
    m_column->addWidget(row);
  }
  m_column->addStretch(1);
}

// The parameters are held by value because the coroutine can outlive the click: the Ref stays
// alive through the shared pointer, and the guarded pointer turns null if the tab is destroyed
// during the save. A failed save becomes a message here and does not reach startUserAction().
QCoro::Task<void> NotificationSettingsTab::_choose(QPointer<NotificationSettingsTab> self,
                                                   std::shared_ptr<state::Ref> ref, int group, int channel) {
  std::exception_ptr failure;
  try {
    auto& notifier = ref->notifier(notificationPreferencesProvider);
    QCoro::Task<void> call = notifier.setPreference(kNotificationGroups[size_t(group)].group, NotificationChannel(channel));
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // The notifier has put the old channel back; say why the choice did not stay.
  if (failure && self)
    emit self->messageRequested(QStringLiteral("Could not save notification setting: ") + describeException(failure));
}

// The works are copied into an editor of their own, an absent list counting as empty, so
// cancelling leaves the caller's profile as it was. The editor is shared so that a running save
// can keep it after the dialog has closed.
EditProfileDialog::EditProfileDialog(state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save,
                                     ProfileDialogPlatform platform, QWidget* parent)
    : QDialog(parent),
      m_ref(ref.shared_from_this()),
      m_saveCallback(std::move(save)),
      m_platform(std::move(platform)),
      m_works(std::make_shared<PublishedWorksEditor>(profile.id,
                                                     profile.publishedWorks.value_or(std::vector<PublishedWork>{}))),
      m_avatarUrl(profile.avatarUrl) {
  // Callers may leave either function empty, as showEditProfileDialog() does with both, and get a
  // file dialog and a message box.
  if (!m_platform.pickImage) m_platform.pickImage = defaultPickImage;
  if (!m_platform.confirmDelete) m_platform.confirmDelete = defaultConfirmDelete;
  setWindowTitle(QStringLiteral("Edit Profile"));
  setMinimumWidth(560);
  auto* column = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setMinimumHeight(480);
  column->addWidget(m_tabs);

  auto* scroll = new QScrollArea(m_tabs);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  auto* pageColumn = new QVBoxLayout(page);
  m_avatar = new QToolButton(page);
  m_avatar->setObjectName(QStringLiteral("avatarPicker"));
  m_avatar->setFixedSize(88, 88);
  m_avatar->setCursor(Qt::PointingHandCursor);
  pageColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
  auto* form = new QFormLayout();
  m_penName = new QLineEdit(profile.penName.value_or(QString()), page);
  m_penName->setPlaceholderText(QStringLiteral("Your author name"));
  form->addRow(QStringLiteral("Pen Name"), m_penName);
  m_bio = new QPlainTextEdit(profile.bio.value_or(QString()), page);
  m_bio->setPlaceholderText(QStringLiteral("A short bio visible on your public profile"));
  m_bio->setFixedHeight(m_bio->fontMetrics().lineSpacing() * 4 + 12);
  form->addRow(QStringLiteral("Bio"), m_bio);
  m_website = new QLineEdit(profile.websiteUrl.value_or(QString()), page);
  m_website->setPlaceholderText(QStringLiteral("https://example.com"));
  form->addRow(QStringLiteral("Website"), m_website);
  pageColumn->addLayout(form);
  m_public = new QCheckBox(QStringLiteral("Public Profile"), page);
  m_public->setChecked(profile.isPublic);
  pageColumn->addWidget(m_public);
  pageColumn->addWidget(
      profileLabel(QStringLiteral("Appear in the author directory so readers can discover your work."), page));
  m_worksBox = new QWidget(page);
  m_worksColumn = new QVBoxLayout(m_worksBox);
  pageColumn->addWidget(m_worksBox);
  pageColumn->addStretch(1);
  scroll->setWidget(page);
  m_tabs->addTab(scroll, QStringLiteral("Profile"));
  auto* notifications = new NotificationSettingsTab(ref, m_tabs);
  connect(notifications, &NotificationSettingsTab::messageRequested, this, &EditProfileDialog::messageRequested);
  m_tabs->addTab(notifications, QStringLiteral("Notifications"));

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_save = new QPushButton(QStringLiteral("Save"), this);
  m_save->setDefault(true);
  actions->addWidget(m_cancel);
  actions->addSpacing(12);
  actions->addWidget(m_save);
  column->addLayout(actions);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, &EditProfileDialog::_save);
  connect(m_avatar, &QToolButton::clicked, this, &EditProfileDialog::_pickAvatar);
  m_penName->setFocus();
  renderProfile();
  renderWorks();
}

EditProfileDialog::~EditProfileDialog() = default;

// Shows a picked file before a stored avatar before none, and locks the profile fields while a
// save runs. Cancel stays enabled, so the dialog can be closed in the middle of a save; _runSave()
// allows for that.
void EditProfileDialog::renderProfile() {
  m_avatar->setText(m_pickedFile ? QStringLiteral("📷 new") : (m_avatarUrl ? QStringLiteral("📷") : QStringLiteral("👤")));
  for (QWidget* w : std::initializer_list<QWidget*>{m_penName, m_bio, m_website, m_public, m_avatar})
    w->setEnabled(!m_saving);
  m_save->setEnabled(!m_saving);
  m_save->setText(m_saving ? QStringLiteral("…") : QStringLiteral("Save"));
}

// Rebuilds the whole works box from the editor's state. A form is filled from what the editor
// holds, so typed text has to go through readForm() first to be shown again.
void EditProfileDialog::renderWorks() {
  while (QLayoutItem* item = m_worksColumn->takeAt(0)) {
    // deleteLater() rather than delete, because the rebuild is often started by a click on one of
    // these very buttons, which must outlive its own signal.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old form's fields are about to be deleted. Null pointers tell readForm() that no form is
  // open until makeForm() sets them again.
  m_workTitle = m_workYear = m_workDescription = m_workUrl = nullptr;
  m_workGenre = nullptr;
  const bool formOpen = m_works->isFormOpen();
  const bool canChange = !m_saving && !formOpen;

  auto* header = new QWidget(m_worksBox);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(profileLabel(QStringLiteral("PUBLISHED WORKS"), header));
  headerRow->addStretch(1);
  if (canChange) {
    auto* add = new QPushButton(QStringLiteral("+ Add"), header);
    add->setObjectName(QStringLiteral("addWork"));
    connect(add, &QPushButton::clicked, this, &EditProfileDialog::_startAddWork);
    headerRow->addWidget(add);
  }
  m_worksColumn->addWidget(header);

  // Fills a form from m_works->form, so the editor needs its values in place before the render.
  // The form is added where the column ends at that moment, which puts an edit form at its row's
  // position and the form for a new work below the list.
  auto makeForm = [this] {
    auto* box = new QWidget(m_worksBox);
    auto* f = new QFormLayout(box);
    m_workTitle = new QLineEdit(m_works->form.title, box);
    f->addRow(QStringLiteral("Title"), m_workTitle);
    m_workGenre = new QComboBox(box);
    m_workGenre->setPlaceholderText(QStringLiteral("Genre"));
    m_workGenre->addItems(kWorkGenres());
    // A genre that is absent, or not in the list (indexOf() gives -1), shows the placeholder. An
    // unlisted one stays in the editor's form until the user picks another.
    m_workGenre->setCurrentIndex(m_works->form.genre ? int(kWorkGenres().indexOf(*m_works->form.genre)) : -1);
    m_workYear = new QLineEdit(m_works->form.year, box);
    m_workYear->setFixedWidth(90);
    auto* genreRow = new QHBoxLayout();
    genreRow->addWidget(m_workGenre, 1);
    genreRow->addSpacing(8);
    genreRow->addWidget(m_workYear);
    f->addRow(QStringLiteral("Genre"), genreRow);
    m_workDescription = new QLineEdit(m_works->form.description, box);
    f->addRow(QStringLiteral("Description"), m_workDescription);
    m_workUrl = new QLineEdit(m_works->form.purchaseUrl, box);
    f->addRow(QStringLiteral("Purchase URL"), m_workUrl);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), box);
    auto* commit = new QPushButton(QStringLiteral("Save Work"), box);
    commit->setObjectName(QStringLiteral("saveWork"));
    buttons->addWidget(cancel);
    buttons->addWidget(commit);
    f->addRow(buttons);
    connect(cancel, &QPushButton::clicked, this, &EditProfileDialog::_cancelWork);
    connect(commit, &QPushButton::clicked, this, &EditProfileDialog::_commitWork);
    // activated fires for the user's choices and not for setCurrentIndex(), and the genre is
    // stored at once, which is why readForm() does not read the box.
    connect(m_workGenre, &QComboBox::activated, this,
            [this](int index) { m_works->form.genre = kWorkGenres().value(index); });
    m_worksColumn->addWidget(box);
    m_workTitle->setFocus();
  };

  const auto& works = m_works->works();
  if (works.empty() && !formOpen)
    m_worksColumn->addWidget(profileLabel(QStringLiteral("No published works yet."), m_worksBox));
  for (int i = 0; i < int(works.size()); ++i) {
    if (m_works->editingIndex() == i) {
      makeForm();
      continue;
    }
    auto* row = new QWidget(m_worksBox);
    row->setObjectName(QStringLiteral("workRow"));
    auto* rowLayout = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout();
    texts->addWidget(profileLabel(works[size_t(i)].title, row));
    const QString subtitle = workSubtitle(works[size_t(i)]);
    if (!subtitle.isEmpty()) texts->addWidget(profileLabel(subtitle, row));
    rowLayout->addLayout(texts, 1);
    // While a form is open the other rows are greyed and get no buttons, so no work can be deleted
    // from here and shift the index being edited.
    if (formOpen) {
      row->setEnabled(false);
    } else {
      auto* edit = new QToolButton(row);
      edit->setText(QStringLiteral("✎"));
      edit->setToolTip(QStringLiteral("Edit"));
      edit->setEnabled(!m_saving);
      auto* del = new QToolButton(row);
      del->setText(QStringLiteral("🗑"));
      del->setToolTip(QStringLiteral("Delete"));
      del->setEnabled(!m_saving);
      rowLayout->addWidget(edit);
      rowLayout->addWidget(del);
      // The captured index stays right because each change to the list is followed by a rebuild
      // with new buttons.
      connect(edit, &QToolButton::clicked, this, [this, i] { _startEditWork(i); });
      connect(del, &QToolButton::clicked, this, [this, i] { _deleteWork(i); });
    }
    m_worksColumn->addWidget(row);
  }
  if (m_works->editingIndex() == PublishedWorksEditor::kAdding) makeForm();
}

void EditProfileDialog::readForm() {
  if (!m_workTitle) return;
  m_works->form.title = m_workTitle->text();
  m_works->form.year = m_workYear->text();
  m_works->form.description = m_workDescription->text();
  m_works->form.purchaseUrl = m_workUrl->text();
}

void EditProfileDialog::_startAddWork() {
  m_works->startAddWork();
  renderWorks();
}

void EditProfileDialog::_startEditWork(int index) {
  m_works->startEditWork(index);
  renderWorks();
}

void EditProfileDialog::_commitWork() {
  readForm();
  // When the editor refuses the commit, nothing is rebuilt and the form stays open with what was
  // typed.
  if (m_works->commitWork()) renderWorks();
}

void EditProfileDialog::_cancelWork() {
  m_works->cancelWork();
  renderWorks();
}

void EditProfileDialog::_deleteWork(int index) {
  if (index < 0 || index >= int(m_works->works().size())) return;
  const PublishedWork work = m_works->works()[size_t(index)];
  if (!m_platform.confirmDelete(this, QStringLiteral("Delete published work?"), deleteWorkMessage(work))) return;
  readForm();
  m_works->deleteWork(index);
  renderWorks();
}

void EditProfileDialog::_pickAvatar() {
  if (m_saving) return;
  const std::optional<QString> path = m_platform.pickImage(this);
  if (!path || path->isEmpty()) return;
  // A picked file and a stored URL exclude each other, so the save sees one source for the avatar.
  // The file is only remembered here; nothing is sent before Save.
  m_pickedFile = path;
  m_avatarUrl.reset();
  renderProfile();
}

void EditProfileDialog::_save() {
  if (m_saving) return;
  // Set before the two renders, which read it to lock the controls, and before the task starts, so
  // a second press of Save returns above.
  m_saving = true;
  renderProfile();
  renderWorks();
  // The values are copied out now, because the coroutine may run on after the widgets are gone.
  ProfileEdits edits{.penName = m_penName->text(),
                     .bio = m_bio->toPlainText(),
                     .websiteUrl = m_website->text(),
                     .isPublic = m_public->isChecked(),
                     .avatarUrl = m_avatarUrl,
                     .pickedFile = m_pickedFile};
  startUserAction(this, QStringLiteral("saving profile"),
                  _runSave(this, m_ref->read(serverClientProvider), m_saveCallback, std::move(edits), m_works));
}

QCoro::Task<void> EditProfileDialog::_runSave(QPointer<EditProfileDialog> self, Client* client,
                                              ProfileSaveCallback save, ProfileEdits edits,
                                              std::shared_ptr<PublishedWorksEditor> works) {
  std::exception_ptr failure;
  try {
    QCoro::Task<void> call = saveProfileEdits(client, save, edits, works);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // The dialog was closed during the save. The save itself has finished or failed by now, and
  // there is nobody left to tell.
  if (!self) co_return;
  self->m_saving = false;
  if (failure) {
    emit self->messageRequested(QStringLiteral("Failed to save profile: ") + describeException(failure));
    self->renderProfile();
    self->renderWorks();
    co_return;
  }
  emit self->saved();
  self->accept();
}

// Returns at once: open() does not wait for the answer, so the dialog deletes itself when it
// closes. Its messages appear over the dialog, not over the page behind it.
void showEditProfileDialog(QWidget* anchor, state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save) {
  auto* dialog = new EditProfileDialog(ref, profile, std::move(save), {}, anchor ? anchor->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &EditProfileDialog::messageRequested, dialog,
                   [dialog](const QString& text) { SnackBarHost::showMessage(dialog, text); });
  dialog->open();
}

}  // namespace qv
