/*
 * Builds the two-tab dialog for an author's profile and notification settings and runs its saves.
 * The profile fields live in their widgets until _save copies them into a ProfileEdits, while the
 * published works live in a shared PublishedWorksEditor from which renderWorks draws the list and
 * its form. Notification choices do not wait for the Save button: a click goes straight to the
 * notifier, and the tab draws itself again when the watched provider changes. The members'
 * asynchronous steps are static coroutines that hold a QPointer to their widget and test it after
 * waiting, since the dialog may close meanwhile.
 */
#include "studio/profile/edit_profile_dialog.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/profile/published_works_editor.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/notification_preferences_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/theme/quorvanta_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <QTimer>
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

// The order here is the order on screen. A group's index in this array is also what the segment
// buttons and _choose pass around, so both must read the same array.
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
// Gives the segments of each row from left to right.
constexpr std::array<NotificationChannelText, 4> kNotificationChannels{{{NotificationChannel::both, "Both"},
                                                {NotificationChannel::inApp, "In-app"},
                                                {NotificationChannel::email, "Email"},
                                                {NotificationChannel::none, "Off"}}};

// Plain text is set explicitly because some labels show what the user typed, such as the title of
// a work; with automatic detection, a title containing markup would be rendered as rich text.
QLabel* profileLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QCoro::Task<std::optional<QString>> defaultPickImage(QWidget* parent) {
  QCoro::Task<QString> pick = pickFileToOpen(parent, QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  const QString path = co_await std::move(pick);
  // An empty path means no file was chosen; it becomes an empty optional so that the caller keeps
  // the present picture.
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

// Theme, title and message are taken by value: the coroutine frame then owns its copies, and they
// last while the question is open, even if the caller's objects are gone.
QCoro::Task<bool> defaultConfirmDelete(Theme theme, QWidget* parent, QString title, QString message) {
  QCoro::Task<bool> ask = ConfirmDeleteDialog::run(theme, parent, title, message);
  const bool confirmed = co_await std::move(ask);
  co_return confirmed;
}

}  // namespace

// Picks the text colour by the accent's relative luminance. Pure green gives 0.7152 and gets the
// ink colour; pure red gives 0.2126 and gets white. A luminance of exactly 0.5 also gets white.
QColor selectedSegmentTextColor(const QColor& accent, const QColor& ink) {
  // Undoes the sRGB curve of one channel (0 to 1) first, because the weights below hold for linear
  // light only.
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * channel(accent.redF()) + 0.7152 * channel(accent.greenF()) + 0.0722 * channel(accent.blueF());
  return luminance > 0.5 ? ink : QColor(Qt::white);
}

// The column and the watcher must both exist before the first render, which fills the one and
// reads through the other. From then on the watcher's callback repeats the render when the
// preferences change.
NotificationSettingsTab::NotificationSettingsTab(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  m_column = new QVBoxLayout(this);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

// Finds the live button of a group by its label. Replaced buttons remain children until their
// deferred deletion, so those marked "dead" are skipped; without that test a search right after a
// render could return an old button.
QToolButton* NotificationSettingsTab::segment(int groupIndex, const QString& label) const {
  for (auto* b : findChildren<QToolButton*>())
    if (b->property("group").toInt() == groupIndex && b->text() == label && !b->property("dead").toBool()) return b;
  return nullptr;
}

void NotificationSettingsTab::render() {
  const Theme& theme = themeOf(m_ref);
  const auto& prefs = m_watcher->watch(notificationPreferencesProvider);
  // Marked before the rows are released below, since deleteLater leaves the buttons findable until
  // the event loop runs.
  for (auto* old : findChildren<QToolButton*>()) old->setProperty("dead", true);
  // takeAt hands over the layout item, which must be deleted here; the widget in it is separate
  // and goes through deleteLater, because a render can be started by a click on one of these very
  // buttons. The stretch at the end has no widget.
  while (QLayoutItem* item = m_column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The loading text appears only when there is nothing to show yet. During a later reload the
  // earlier value stays on screen, and the error branch below likewise gives way to a value that
  // is already there.
  if (prefs.isLoading() && !prefs.hasValue()) {
    m_column->addWidget(profileLabel(QStringLiteral("Loading…"), this));
    return;
  }
  if (prefs.hasError() && !prefs.hasValue()) {
    m_column->addWidget(profileLabel(userFailureText(QStringLiteral("Could not load notification settings.\n"), prefs.error),
                                   this));
    return;
  }
  m_column->addWidget(profileLabel(QStringLiteral("Choose how you want to be notified for each type of event."), this));
  for (int g = 0; g < int(kNotificationGroups.size()); ++g) {
    // A group without an entry in the preferences counts as "Both". If a group were listed twice,
    // the later entry would win.
    NotificationChannel chosen = NotificationChannel::both;
    for (const auto& [group, channel] : *prefs.value)
      if (group == kNotificationGroups[size_t(g)].group) chosen = channel;
    auto* row = new QWidget(this);
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->addWidget(profileLabel(QString::fromUtf8(kNotificationGroups[size_t(g)].title), row));
    rowColumn->addWidget(profileLabel(QString::fromUtf8(kNotificationGroups[size_t(g)].description), row));
    auto* segments = new QHBoxLayout();
    // A button group is exclusive by default, so checking one segment unchecks the others of its
    // row.
    auto* group = new QButtonGroup(row);
    for (const NotificationChannelText& c : kNotificationChannels) {
      auto* b = new QToolButton(row);
      b->setText(QString::fromLatin1(c.label));
      b->setCheckable(true);
      b->setChecked(c.channel == chosen);
      if (c.channel == chosen) {
        const QColor accent = theme.accent;
        b->setStyleSheet(QStringLiteral("background:%1;color:%2;")
                             .arg(accent.name(), selectedSegmentTextColor(accent, theme.inkBlack).name()));
      }
      // Together with the label, this index is what segment() searches by.
      b->setProperty("group", g);
      group->addButton(b);
      segments->addWidget(b);
      const int channel = int(c.channel);
      // Group index and channel are captured as plain numbers, so the handler needs nothing from
      // this render's local variables. _choose turns them back into the enumerators.
      connect(b, &QToolButton::clicked, this, [this, g, channel] {
        startUserAction(this, QStringLiteral("saving notification setting"), _choose(this, m_ref, g, channel));
      });
    }
    rowColumn->addLayout(segments);
    m_column->addWidget(row);
  }
  m_column->addStretch(1);
}

// Saves one choice. `ref` is a shared pointer held by the coroutine frame, so the container
// outlives the wait even if the tab does not; `self` turns null in that case and the failure is
// then not reported.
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
    emit self->messageRequested(userFailureText(QStringLiteral("Could not save notification setting: "), failure));
}

// The base class wants the content and the action row as constructor arguments, before the body
// can run. This constructor therefore creates both empty widgets in a Frame and delegates to the
// next one, which passes them to the base and fills them afterwards.
EditProfileDialog::EditProfileDialog(state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save,
                                     ProfileDialogPlatform platform, QWidget* parent)
    : EditProfileDialog(ref, profile, std::move(save), std::move(platform), parent, Frame{new QWidget, new QWidget}) {}

EditProfileDialog::EditProfileDialog(state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save,
                                     ProfileDialogPlatform platform, QWidget* parent, Frame frame)
    : QuorvantaDialog(ref, QStringLiteral("Edit Profile"), frame.content, std::vector<QWidget*>{frame.actions}, 560, parent),
      m_ref(ref.shared_from_this()),
      m_saveCallback(std::move(save)),
      m_platform(std::move(platform)),
      m_works(std::make_shared<PublishedWorksEditor>(profile.id,
                                                     profile.publishedWorks.value_or(std::vector<PublishedWork>{}))),
      m_avatarUrl(profile.avatarUrl) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("editProfileDialog"));
  // Only the platform functions the caller left empty get the built-in file picker and
  // confirmation; the others are kept as given.
  if (!m_platform.pickImage) m_platform.pickImage = defaultPickImage;
  if (!m_platform.confirmDelete)
    m_platform.confirmDelete = [shared = m_ref](QWidget* parent, QString title, QString message) {
      return defaultConfirmDelete(themeOf(shared), parent, std::move(title), std::move(message));
    };
  QWidget* root = frame.content;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  m_tabs = new QTabWidget(root);
  m_tabs->setObjectName(QStringLiteral("editProfileTabs"));
  m_tabs->setDocumentMode(true);
  // Tabs drawn in the dialog's own colours: an accent underline marks the page that shows.
  m_tabs->setStyleSheet(
      QStringLiteral("QTabWidget#editProfileTabs::pane { border: none; border-top: 1px solid %1; }"
                     "QTabWidget#editProfileTabs QTabBar::tab { background: transparent; color: %2; padding: 8px 18px; "
                     "border: none; border-bottom: 2px solid transparent; font-weight: 600; }"
                     "QTabWidget#editProfileTabs QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }"
                     "QTabWidget#editProfileTabs QTabBar::tab:hover:!selected { color: %4; }")
          .arg(cssColor(theme.ink, 0.10), cssColor(theme.softInk), cssColor(theme.accent),
               cssColor(theme.ink)));
  // A starting height of 480 pixels for the page plus the tab bar; fitTo replaces it once the
  // window's size is known.
  m_tabs->setFixedHeight(480 + m_tabs->tabBar()->sizeHint().height());
  column->addWidget(m_tabs);

  auto* scroll = new QScrollArea(m_tabs);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("editProfilePage"));
  page->setAttribute(Qt::WA_StyledBackground, false);
  scroll->viewport()->setAutoFillBackground(false);
  m_profilePage = page;
  auto* pageColumn = new QVBoxLayout(page);
  m_avatar = new QToolButton(page);
  m_avatar->setObjectName(QStringLiteral("avatarPicker"));
  m_avatar->setFixedSize(88, 88);
  m_avatar->setAutoRaise(true);
  m_avatar->setCursor(Qt::PointingHandCursor);
  m_avatar->setToolTip(QStringLiteral("Change picture"));
  m_avatarImage = new AvatarCircle(ref.read(avatarImageLoaderProvider), 44, AvatarCircle::Placeholder::person,
                                   QColor(255, 255, 255, 30), m_avatar);
  // The picture and the badge lie on top of the button. Letting mouse events through both keeps
  // the whole area clickable.
  m_avatarImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* cameraBadge = new QLabel(m_avatar);
  cameraBadge->setPixmap(materialIconPixmap(QStringLiteral("photo_camera"), Qt::white, 15, IconStyle::filled,
                                            devicePixelRatioF()));
  cameraBadge->setObjectName(QStringLiteral("avatarCameraBadge"));
  cameraBadge->setAlignment(Qt::AlignCenter);
  cameraBadge->setFixedSize(28, 28);
  cameraBadge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:14px;").arg(theme.accent.name()));
  // Places the badge in the lower right corner: 88 - 28 puts its top left at (60, 60). The radius
  // of 14 in its style is half its side, which makes it a circle.
  cameraBadge->move(88 - 28, 88 - 28);
  cameraBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
  pageColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
  auto* form = new QFormLayout();
  m_penName = new QLineEdit(profile.penName.value_or(QString()), page);
  QuorvantaDialog::inputDecoration(ref, m_penName, QStringLiteral("Pen Name"), QStringLiteral("Your author name"),
                                   materialIcon(QStringLiteral("person"), theme.softInk, 18, IconStyle::outlined));
  form->addRow(QStringLiteral("Pen Name"), m_penName);
  m_bio = new QPlainTextEdit(profile.bio.value_or(QString()), page);
  m_bio->setPlaceholderText(QStringLiteral("A short bio visible on your public profile"));
  m_bio->setAccessibleName(QStringLiteral("Bio"));
  // Tab moves on to the next field instead of entering a tab character in the bio.
  m_bio->setTabChangesFocus(true);
  // The bio is between two and four text lines high, with 12 pixels added; a line spacing of 16
  // gives 44 to 76 pixels.
  const int line = m_bio->fontMetrics().lineSpacing();
  m_bio->setMinimumHeight(line * 2 + 12);
  m_bio->setMaximumHeight(line * 4 + 12);
  form->addRow(QStringLiteral("Bio"), m_bio);
  m_website = new QLineEdit(profile.websiteUrl.value_or(QString()), page);
  QuorvantaDialog::inputDecoration(ref, m_website, QStringLiteral("Website"), QStringLiteral("https://example.com"),
                                   materialIcon(QStringLiteral("language"), theme.softInk, 18));
  m_website->setInputMethodHints(Qt::ImhUrlCharactersOnly);
  form->addRow(QStringLiteral("Website"), m_website);
  pageColumn->addLayout(form);
  auto* publicBox = new QFrame(page);
  publicBox->setObjectName(QStringLiteral("publicToggle"));
  publicBox->setFrameShape(QFrame::StyledPanel);
  auto* publicRow = new QHBoxLayout(publicBox);
  auto* publicTexts = new QVBoxLayout();
  auto* publicTitle = profileLabel(QStringLiteral("Public Profile"), publicBox);
  QFont titleFont = publicTitle->font();
  titleFont.setPixelSize(14);
  titleFont.setWeight(QFont::DemiBold);
  publicTitle->setFont(titleFont);
  publicTexts->addWidget(publicTitle);
  auto* publicNote =
      profileLabel(QStringLiteral("Appear in the author directory so readers can discover your work."), publicBox);
  QFont noteFont = publicNote->font();
  noteFont.setPixelSize(12);
  publicNote->setFont(noteFont);
  publicTexts->addWidget(publicNote);
  publicRow->addLayout(publicTexts, 1);
  m_public = new QCheckBox(publicBox);
  m_public->setAccessibleName(QStringLiteral("Public Profile"));
  m_public->setChecked(profile.isPublic);
  publicRow->addWidget(m_public);
  pageColumn->addWidget(publicBox);
  m_worksBox = new QWidget(page);
  m_worksColumn = new QVBoxLayout(m_worksBox);
  pageColumn->addWidget(m_worksBox);
  pageColumn->addStretch(1);
  scroll->setWidget(page);
  m_tabs->addTab(scroll, QStringLiteral("Profile"));
  auto* notifications = new NotificationSettingsTab(ref, m_tabs);
  // The tab's messages are passed on as the dialog's own, so whoever shows the dialog has a single
  // signal to connect.
  connect(notifications, &NotificationSettingsTab::messageRequested, this, &EditProfileDialog::messageRequested);
  m_tabs->addTab(notifications, QStringLiteral("Notifications"));

  auto* actions = new QHBoxLayout(frame.actions);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(0);
  m_cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  m_cancel->setParent(frame.actions);
  m_save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [this] { _save(); }, true);
  m_save->setParent(frame.actions);
  m_save->setObjectName(QStringLiteral("saveProfile"));
  // The busy twin has no handler, so a click on it does nothing. It starts hidden, and
  // renderProfile shows exactly one of the two.
  m_saveBusy = QuorvantaDialog::actionButton(QStringLiteral("Save"), {}, true, true);
  m_saveBusy->setParent(frame.actions);
  m_saveBusy->hide();
  actions->addWidget(m_cancel);
  actions->addSpacing(12);
  actions->addWidget(m_save);
  actions->addWidget(m_saveBusy);
  connect(m_avatar, &QToolButton::clicked, this, &EditProfileDialog::_pickAvatar);
  connect(m_penName, &QLineEdit::returnPressed, m_bio, [this] { m_bio->setFocus(); });
  renderProfile();
  renderWorks();
  // Runs once control is back in the event loop, so the focus is set after this constructor has
  // finished and not while the dialog is still being built. The timer is tied to the field and is
  // dropped if the field is destroyed first.
  QTimer::singleShot(0, m_penName, [field = QPointer<QLineEdit>(m_penName)] {
    if (field) field->setFocus();
  });
}

EditProfileDialog::~EditProfileDialog() = default;

// Brings the profile page and the action row in line with m_pickedFile, m_avatarUrl and m_saving.
// It leaves the text in the fields alone, so it can be called at any moment without losing input.
// Whoever changes one of those three members must call it afterwards.
void EditProfileDialog::renderProfile() {
  m_avatarImage->setLocalFile(m_pickedFile);
  m_avatarImage->setImageUrl(m_avatarUrl);
  for (QWidget* w : std::initializer_list<QWidget*>{m_penName, m_bio, m_website, m_public, m_avatar})
    w->setEnabled(!m_saving);
  m_avatar->setCursor(m_saving ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // While saving the busy twin (a ring instead of the label) takes the button's place.
  m_save->setEnabled(!m_saving);
  m_save->setVisible(!m_saving);
  m_saveBusy->setVisible(m_saving);
}

// Draws the works section anew from m_works: a header, one row per work, and the form either in
// place of the edited row or after the last one for a new work. The text fields are filled from
// m_works->form, so typed text survives a redraw only if readForm has stored it first.
void EditProfileDialog::renderWorks() {
  while (QLayoutItem* item = m_worksColumn->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old form is about to be deleted. Clearing the pointers tells readForm that no form is
  // open, unless makeForm sets them again below.
  m_workTitle = m_workYear = m_workDescription = m_workUrl = nullptr;
  m_workGenre = nullptr;
  const bool formOpen = m_works->isFormOpen();
  // "Add" is offered only while nothing is being saved and no form is open, because the editor has
  // a single form.
  const bool canChange = !m_saving && !formOpen;

  auto* header = new QWidget(m_worksBox);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(profileLabel(QStringLiteral("PUBLISHED WORKS"), header));
  headerRow->addStretch(1);
  if (canChange) {
    auto* add = new QPushButton(materialIcon(QStringLiteral("add"), themeOf(m_ref).accent, 16), QStringLiteral("Add"), header);
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    // A text button: the accent label on no fill (the theme's buttons are filled with the accent).
    add->setStyleSheet(QStringLiteral("QPushButton#addWork { background: transparent; color: %1; border: none; "
                                      "padding: 4px 10px; font-weight: 600; border-radius: 6px; }"
                                      "QPushButton#addWork:hover { background: %2; }")
                           .arg(cssColor(accentInk(themeOf(m_ref).accent)), cssColor(themeOf(m_ref).accent, 0.08)));
    add->setObjectName(QStringLiteral("addWork"));
    connect(add, &QPushButton::clicked, this, &EditProfileDialog::_startAddWork);
    headerRow->addWidget(add);
  }
  m_worksColumn->addWidget(header);

  // Appends the form at the column's current end, so its place on screen depends on when it is
  // called during the loop below.
  auto makeForm = [this] {
    auto* box = new QWidget(m_worksBox);
    auto* f = new QFormLayout(box);
    m_workTitle = new QLineEdit(m_works->form.title, box);
    f->addRow(QStringLiteral("Title"), m_workTitle);
    m_workGenre = new QComboBox(box);
    m_workGenre->setPlaceholderText(QStringLiteral("Genre"));
    m_workGenre->addItems(kWorkGenres());
    // Index -1 selects nothing and lets the placeholder show. It is used when no genre is set, and
    // indexOf also gives it for a genre that is not in the list.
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
    // The genre goes into the form as soon as the user picks it, which is why readForm does not
    // read it. `activated` is emitted for user choices only, so the setCurrentIndex above does not
    // trigger it.
    connect(m_workGenre, &QComboBox::activated, this,
            [this](int index) { m_works->form.genre = kWorkGenres().value(index); });
    m_worksColumn->addWidget(box);
    m_workTitle->setFocus();
  };

  const auto& works = m_works->works();
  if (works.empty() && !formOpen)
    m_worksColumn->addWidget(profileLabel(QStringLiteral("No published works yet."), m_worksBox));
  for (int i = 0; i < int(works.size()); ++i) {
    // The form takes the row's place: with three works and editing index 1, the column shows row
    // 0, the form, then row 2.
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
    // While a form is open the other rows are greyed out and get no buttons, so a second edit or a
    // delete cannot be started from them.
    if (formOpen) {
      row->setEnabled(false);
    } else {
      auto* edit = new QToolButton(row);
      edit->setIcon(materialIcon(QStringLiteral("edit"), themeOf(m_ref).softInk, 16, IconStyle::outlined));
      edit->setAutoRaise(true);
      edit->setToolTip(QStringLiteral("Edit"));
      edit->setEnabled(!m_saving);
      auto* del = new QToolButton(row);
      del->setIcon(materialIcon(QStringLiteral("delete_outline"), themeOf(m_ref).softInk, 16, IconStyle::outlined));
      del->setAutoRaise(true);
      del->setToolTip(QStringLiteral("Delete"));
      del->setEnabled(!m_saving);
      rowLayout->addWidget(edit);
      rowLayout->addWidget(del);
      // The buttons remember the index their row had in this render. After a change that shifts
      // the rows, the section must be drawn again, or a button would act on a different work.
      connect(edit, &QToolButton::clicked, this, [this, i] { _startEditWork(i); });
      connect(del, &QToolButton::clicked, this, [this, i] { _deleteWork(i); });
    }
    m_worksColumn->addWidget(row);
  }
  // A new work has no row yet, so its form comes after the existing ones.
  if (m_works->editingIndex() == PublishedWorksEditor::kAdding) makeForm();
}

// Copies the typed text into the editor's form. Call it before anything that commits or redraws an
// open form.
void EditProfileDialog::readForm() {
  // The four text fields are created and cleared together, so testing one of them covers all; null
  // means that no form is shown.
  if (!m_workTitle) return;
  m_works->form.title = m_workTitle->text();
  m_works->form.year = m_workYear->text();
  m_works->form.description = m_workDescription->text();
  m_works->form.purchaseUrl = m_workUrl->text();
}

void EditProfileDialog::fitTo(const QSize& window) {
  // The pages' box is 480 px high; where the window has the room it grows to the whole profile
  // page, so its few fields do not sit in a scrolling strip.
  const int bar = m_tabs->tabBar()->sizeHint().height();
  const int room = window.height() - 300 - bar;
  const int page = m_profilePage->sizeHint().height() + 8;
  // With a tab bar of 36 and a window height of 900 the room is 564: a page of 700 is cut to 564
  // and scrolls, while a page of 500 gets 500. A window of 600 leaves a room of 264, and the lower
  // limit of 480 applies.
  m_tabs->setFixedHeight(bar + std::max(480, std::min(page, room)));
  // Called last, so the base class works with the tabs' new height.
  QuorvantaDialog::fitTo(window);
}

void EditProfileDialog::_startAddWork() {
  m_works->startAddWork();
  renderWorks();
}

void EditProfileDialog::_startEditWork(int index) {
  m_works->startEditWork(index);
  renderWorks();
}

// The typed text must reach the editor before it commits. If commitWork returns false nothing is
// redrawn, so the form stays open with the input as it was.
void EditProfileDialog::_commitWork() {
  readForm();
  if (m_works->commitWork()) renderWorks();
}

// No readForm here: the typed text is meant to be dropped.
void EditProfileDialog::_cancelWork() {
  m_works->cancelWork();
  renderWorks();
}

void EditProfileDialog::_deleteWork(int index) {
  // Repeats the limits the buttons already carry, so a call by another route cannot change the
  // list during a save or under an open form.
  if (m_saving || m_works->isFormOpen()) return;
  if (index < 0 || index >= int(m_works->works().size())) return;
  // The work is passed as a copy along with its index, so it can be recognised by id after the
  // question has been answered.
  startUserAction(this, QStringLiteral("deleting published work"),
                  _runDeleteWork(this, index, m_works->works()[size_t(index)]));
}

QCoro::Task<void> EditProfileDialog::_runDeleteWork(QPointer<EditProfileDialog> self, int index, PublishedWork work) {
  // Copied out of the dialog, so the function object stays alive in this frame if the dialog is
  // destroyed while the question is open.
  auto confirm = self->m_platform.confirmDelete;
  QCoro::Task<bool> ask = confirm(self, QStringLiteral("Delete published work?"), deleteWorkMessage(work));
  const bool confirmed = co_await std::move(ask);
  if (!confirmed || !self) co_return;
  // The list may have changed while the question was open: remove the work that was asked about.
  const auto& works = self->m_works->works();
  // Say the question was about B at index 1 and A at index 0 has gone since: index 1 is now past
  // the end, the search finds B at 0, and B is deleted. If B itself has gone, the index stays -1
  // and nothing happens.
  if (index >= int(works.size()) || works[size_t(index)].id != work.id) {
    index = -1;
    for (int i = 0; i < int(works.size()); ++i)
      if (works[size_t(i)].id == work.id) index = i;
    if (index < 0) co_return;
  }
  // Stores the text of a form that may have been opened meanwhile, because renderWorks builds that
  // form again from the stored values.
  self->readForm();
  self->m_works->deleteWork(index);
  self->renderWorks();
}

void EditProfileDialog::_pickAvatar() {
  if (m_saving) return;
  startUserAction(this, QStringLiteral("picking a picture"), _runPickAvatar(this));
}

QCoro::Task<void> EditProfileDialog::_runPickAvatar(QPointer<EditProfileDialog> self) {
  auto pick = self->m_platform.pickImage;
  QCoro::Task<std::optional<QString>> picking = pick(self);
  const std::optional<QString> path = co_await std::move(picking);
  // The pointer is tested first, since the dialog may have closed while the picker was open. A
  // picture that arrives during a save is ignored: the edits being sent were copied before it.
  if (!self || self->m_saving || !path || path->isEmpty()) co_return;
  self->m_pickedFile = path;
  // The picked file replaces the old address. With the address cleared, the preview and the later
  // edits carry only the new picture.
  self->m_avatarUrl.reset();
  self->renderProfile();
}

// Starts a save. The flag is set before both renders because they read it to lock the fields, and
// the test at the top makes a second call during a save do nothing.
void EditProfileDialog::_save() {
  if (m_saving) return;
  m_saving = true;
  renderProfile();
  renderWorks();
  // The values are copied out of the widgets here, so the coroutine no longer depends on the
  // dialog's fields.
  ProfileEdits edits{.penName = m_penName->text(),
                     .bio = m_bio->toPlainText(),
                     .websiteUrl = m_website->text(),
                     .isPublic = m_public->isChecked(),
                     .avatarUrl = m_avatarUrl,
                     .pickedFile = m_pickedFile};
  // Callback, edits and works travel as arguments: the save can run to its end even if the dialog
  // is closed, and the shared pointer keeps the works alive until then.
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
  // With the dialog gone there is nothing left to unlock or close.
  if (!self) co_return;
  // Cleared before the renders below, which would otherwise leave the fields locked after a
  // failure.
  self->m_saving = false;
  if (failure) {
    emit self->messageRequested(userFailureText(QStringLiteral("Failed to save profile: "), failure));
    // A failed save keeps the dialog open and unlocks it, with the profile fields still holding
    // the user's input, so saving can be tried again.
    self->renderProfile();
    self->renderWorks();
    co_return;
  }
  // Listeners hear of the save before the dialog closes with true, the value showEditProfileDialog
  // waits for.
  emit self->saved();
  self->closeWith(true);
}

// Shows the dialog over the anchor's window and finishes when it closes. The anchor, which must
// belong to that window, is needed only up to the call that opens the overlay.
QCoro::Task<bool> showEditProfileDialog(QWidget* anchor, state::SharedRef ref, AuthorProfile profile,
                                        ProfileSaveCallback save) {
  if (!anchor) co_return false;
  QPointer<QWidget> window = anchor->window();
  // The empty platform argument makes the dialog use its built-in picker and confirmation.
  auto* dialog = new EditProfileDialog(*ref, profile, std::move(save), {});
  // Messages outlive the dialog (a failed save may report after it closed): they go to the window.
  QObject::connect(dialog, &EditProfileDialog::messageRequested, window, [window](const QString& text) {
    if (window) SnackBarHost::showMessage(window, text);
  });
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> result = co_await std::move(shown);
  // Only a result holding true counts as saved; closing without a result gives false.
  co_return result.has_value() && result->toBool();
}

}  // namespace qv
