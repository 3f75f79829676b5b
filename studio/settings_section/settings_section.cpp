/*
 * Builds the settings page as a column of titled cards and keeps their controls in step with the
 * providers. The constructor creates the cards from values read once, then refresh() copies the
 * watched values into the controls and runs again when the watcher reports a change. A press on
 * the quest, AI or auto-save control goes through runWrite, which raises a busy flag, lets settle
 * await the write and lowers the flag afterwards; showBusy turns the flags into rings and disabled
 * controls. The cache card follows a similar path through measureCache. Completions are guarded by
 * a QPointer, because the page can be destroyed while a task is suspended.
 */
#include "studio/settings_section/settings_section.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/local/cache_store.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/screenplay_element_labels_notifier.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/world_node_links_visibility.h"
#include "studio/settings_controls/appearance_pickers.h"
#include "studio/settings_controls/shared_schemes_gallery.h"
#include "studio/settings_section/api_keys_settings_card.h"
#include "studio/settings_section/backup_settings_card.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/world_building/world_node_links_visibility_picker.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace settings_section {
namespace {

// The content of the "Automatic Backups" card: the backup settings once they are part of the studio.
QWidget* backupCardContent(state::SharedRef ref, QWidget* parent) { return new BackupSettingsCard(*ref, parent); }

// Margins in pixels: kMargin is used above and below at any width and at the sides on wide
// screens, kNarrowMargin only at the sides on mobile ones.
constexpr int kMargin = 40;
constexpr int kNarrowMargin = 16;

// Nothing is put between the two parts, so a prefix has to bring its own colon and space.
QString failureText(const QString& prefix, const std::exception_ptr& error) {
  return prefix + withoutCodeNames(describeException(error));
}

// A titled card: a bordered white box with rounded corners, its title, description and content.
QWidget* sectionCard(const Theme& theme, const QString& title, const QString& description, QWidget* content, QWidget* parent,
                     QVBoxLayout** slot = nullptr) {
  // The content is reparented into the card, so callers may create it without a parent. A caller
  // that fills its card later passes null content and takes the column through slot instead.
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("settingsCard"));
  // SettingsSection::card() finds a card by this property, so it must stay equal to the title
  // shown.
  card->setProperty("cardTitle", title);
  card->setAttribute(Qt::WA_StyledBackground, true);
  // The id selector keeps the border and background on the card itself; a bare declaration would
  // pass on to the labels and controls inside it.
  card->setStyleSheet(QStringLiteral("#settingsCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(cssColor(theme.inkBlack, 0.10)));
  // An ignored width lets the layout shrink or stretch the card freely. Wide content then cannot
  // push the page past the viewport or make one grid column wider than the other.
  card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 20);
  column->setSpacing(6);
  auto* heading = new QLabel(title, card);
  heading->setObjectName(QStringLiteral("settingsCardTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px; color: %2;").arg(theme.scaled(16)).arg(cssColor(theme.ink)));
  column->addWidget(heading);
  auto* text = new QLabel(description, card);
  text->setObjectName(QStringLiteral("settingsCardDescription"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setProperty("textRole", QStringLiteral("bodySmall"));
  column->addWidget(text);
  column->addSpacing(10);
  if (content) {
    content->setParent(card);
    column->addWidget(content);
  }
  if (slot) *slot = column;
  return card;
}

// The row of a switch card: its text across the width the switch leaves, then the switch (or a ring).
QWidget* switchRow(QLabel** text, SettingsSwitch** toggle, BusyRing** ring, Argb accent) {
  // The row has no parent yet; sectionCard gives it one. The label and the switch come back
  // through the out-parameters, and ring may be null for a setting that shows no saving state.
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  *text = new QLabel(row);
  (*text)->setTextFormat(Qt::PlainText);
  (*text)->setProperty("textRole", QStringLiteral("bodyMedium"));
  line->addWidget(*text, 1);
  *toggle = new SettingsSwitch(row);
  (*toggle)->setAccent(accent);
  line->addWidget(*toggle);
  if (ring) {
    *ring = new BusyRing(QColor::fromRgba(accent), 24, 2.5, row);
    (*ring)->hide();
    // The ring starts hidden and sits beside the switch; showBusy shows one of the two at a time.
    line->addWidget(*ring);
  }
  return row;
}

QCoro::Task<void> writeQuests(state::SharedRef ref, bool enabled) {
  // A failed call throws here and skips the invalidation, so the profile is not reloaded and the
  // exception travels on to settle. The reference is a by-value parameter, which keeps it alive in
  // the coroutine while the page may go away.
  co_await ref->read(serverClientProvider)->quest.setQuestsEnabled(enabled);
  ref->invalidate(authorProfileProvider);  // the reloaded profile moves the switch
}

QCoro::Task<void> writeAi(state::SharedRef ref, Uuid authorId, bool enabled) {
  // The same order as in writeQuests: the profile is reloaded only after the server has accepted
  // the change.
  co_await ref->read(serverClientProvider)->author.setAiEnabled(authorId, enabled);
  ref->invalidate(authorProfileProvider);
}

QCoro::Task<void> writeDelay(state::SharedRef ref, int seconds) {
  // The write goes through the provider's own notifier, so there is no separate invalidation as in
  // the two writes above.
  co_await ref->notifier(autoSaveDelayProvider).setDelay(seconds);
}

QCoro::Task<void> settle(QPointer<SettingsSection> self, QCoro::Task<void> write, std::function<void(std::exception_ptr)> done) {
  // Holds the outcome until after the try block, so that done runs once for success, with a null
  // pointer, and once for failure, with the exception.
  std::exception_ptr failure;
  try {
    co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the page gone, done is dropped. The callbacks rely on this check and use their captured
  // page pointer without testing it again.
  if (self) done(failure);
}

QCoro::Task<void> measureCache(QPointer<SettingsSection> self, state::SharedRef ref, bool clearFirst,
                               std::function<void(qint64)> done) {
  // Clearing, when asked for, comes before measuring, so the reported size is the one left
  // afterwards. Errors end in the catch block, so done still runs and a busy flag held by the
  // caller is lowered.
  qint64 size = 0;
  try {
    const CacheStore store = ref->read(cacheStoreProvider);
    if (clearFirst) co_await store.clearContentCache();
    size = co_await store.cacheSize();
  } catch (...) {
    size = 0;  // a failed measurement counts as nothing cached
  }
  if (self) done(size);
}

}  // namespace
}  // namespace settings_section

using namespace settings_section;

QString formatCacheSize(qint64 bytes) {
  // Steps of 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB". MB is the
  // largest unit, so 2 GB reads "2048.0 MB".
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1024 * 1024) return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// --- auto-save delay ---

const std::vector<int>& AutoSaveDelayPicker::choices() {
  // Static, because callers receive a reference that has to outlive the call.
  static const std::vector<int> seconds = {1, 2, 3, 5, 10, 30};
  return seconds;
}

AutoSaveDelayPicker::AutoSaveDelayPicker(int seconds, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("autoSaveDelayPicker"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_group->setExclusive(false);  // "none selected" must be possible for other delays
  for (int s : choices()) {
    auto* button = new QPushButton(QString::number(s) + QLatin1Char('s'), this);
    button->setObjectName(QStringLiteral("delay_%1").arg(s));
    button->setProperty("segment", true);
    button->setCheckable(true);
    button->setToolTip(s == 1 ? QStringLiteral("1 second") : QString::number(s) + QStringLiteral(" seconds"));
    // The delay in seconds doubles as the button's id in the group. setDelay, segment and selected
    // all depend on that.
    m_group->addButton(button, s);
    row->addWidget(button);
  }
  // idClicked comes from a user's click and not from setChecked, so setDelay can be called from
  // here and from refresh() without starting another write.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int s) {
    if (m_onChange) {
      // In a group that is not exclusive, a click on the selected button unchecks it. With 5
      // selected, pressing 5 clears it, and this call checks it again and clears the others.
      setDelay(s);  // chosen: selected at once, before the server has answered
      m_onChange(s);
    }
  });
  setDelay(seconds);
  // Must follow the loop above, since it enables or disables the buttons that exist at that
  // moment.
  setOnChange(std::move(onChange));
}

void AutoSaveDelayPicker::setDelay(int seconds) {
  // A delay outside choices(), such as 7, matches no id and leaves all segments unchecked.
  for (QAbstractButton* b : m_group->buttons()) b->setChecked(m_group->id(b) == seconds);
}

void AutoSaveDelayPicker::setOnChange(std::function<void(int)> onChange) {
  // An empty function is the way to disable the picker: the buttons are enabled only while there
  // is somebody to tell. showBusy uses this during a save.
  m_onChange = std::move(onChange);
  for (QAbstractButton* b : m_group->buttons()) b->setEnabled(bool(m_onChange));
}

QPushButton* AutoSaveDelayPicker::segment(int seconds) const {
  // Null for a delay that has no button.
  return qobject_cast<QPushButton*>(m_group->button(seconds));
}

std::optional<int> AutoSaveDelayPicker::selected() const {
  // The first checked button is enough, since setDelay leaves at most one checked. No match means
  // that the current delay is not among the choices.
  for (QAbstractButton* b : m_group->buttons())
    if (b->isChecked()) return m_group->id(b);
  return std::nullopt;
}

// --- responsive layout ---

SettingsResponsiveLayout::SettingsResponsiveLayout(std::vector<QWidget*> paired, std::vector<QWidget*> fullWidth,
                                                   QWidget* parent)
    : QWidget(parent), m_paired(std::move(paired)) {
  setObjectName(QStringLiteral("settingsResponsiveLayout"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
  m_grid = new QGridLayout;
  m_grid->setContentsMargins(0, 0, 0, 0);
  m_grid->setHorizontalSpacing(kGap);
  m_grid->setVerticalSpacing(kGap);
  column->addLayout(m_grid);
  // The paired cards become children here but get their cells in arrange(); the full-width ones go
  // straight into the column below the grid and never move.
  for (QWidget* card : m_paired) card->setParent(this);
  for (QWidget* card : fullWidth) {
    card->setParent(this);
    column->addWidget(card);
  }
  // Takes up spare height, so the cards stay at the top instead of spreading out.
  column->addStretch(1);
  // Starts with one column, before a width is known. The first resizeEvent switches to two if
  // there is room.
  arrange(false);
}

void SettingsResponsiveLayout::arrange(bool twoColumns) {
  m_twoColumns = twoColumns;
  // The cards leave the grid before any is placed again, so no cell of the former arrangement is
  // still taken. On the first call there is nothing to remove.
  for (QWidget* card : m_paired) m_grid->removeWidget(card);
  for (std::size_t i = 0; i < m_paired.size(); ++i) {
    // With two columns the cards fill row by row: index 3 goes to row 1, column 1. With one column
    // it goes to row 3 and spans both grid columns.
    const int index = int(i);
    if (twoColumns)
      m_grid->addWidget(m_paired[i], index / 2, index % 2, Qt::AlignTop);
    else
      m_grid->addWidget(m_paired[i], index, 0, 1, 2, Qt::AlignTop);
  }
  m_grid->setColumnStretch(0, 1);
  // Equal stretch, together with the cards' ignored widths, gives two columns of the same width.
  // In the single arrangement the second column asks for no share.
  m_grid->setColumnStretch(1, twoColumns ? 1 : 0);
}

std::pair<int, int> SettingsResponsiveLayout::cellOf(QWidget* card) const {
  const int index = m_grid->indexOf(card);
  // A full-width card is not in the grid, so it also yields -1, -1.
  if (index < 0) return {-1, -1};
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  m_grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
  return {row, column};
}

void SettingsResponsiveLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool two = event->size().width() >= kTwoColumnsFrom;
  // The cards are placed again only when the width crosses kTwoColumnsFrom, not on each step of a
  // drag. A width equal to the limit already counts as two columns.
  if (two != m_twoColumns) arrange(two);
}

// --- page ---

SettingsSection::SettingsSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  setObjectName(QStringLiteral("settingsSection"));
  state::Ref& r = *m_ref;
  // Values are read just once while the cards are built. The watching starts with the refresh()
  // call at the end of the constructor.
  const Argb accent = r.read(accentColorProvider);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("settingsScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  // The page is resized to the viewport's width and its cards can shrink, so only vertical
  // scrolling is offered.
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(m_scroll);

  // Has no parent until SettingsAccentTheme takes it into its layout further down; the scroll area
  // then owns both.
  m_page = new QWidget;
  m_page->setObjectName(QStringLiteral("settingsPage"));
  auto* column = new QVBoxLayout(m_page);
  column->setSpacing(8);
  auto* small = new QLabel(QStringLiteral("SETTINGS"), m_page);
  small->setProperty("textRole", QStringLiteral("labelSmall"));
  small->setStyleSheet(QStringLiteral("letter-spacing: 1.2px; font-weight: 700;"));
  column->addWidget(small);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Preferences"), m_page);
  title->setObjectName(QStringLiteral("settingsTitle"));
  title->setProperty("textRole", QStringLiteral("titleLarge"));
  title->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-weight: 700;").arg(headingFontFamily()));
  header->addWidget(title, 1);
  // The help button is optional. When given, it moves into the page and is owned by it.
  if (helpButton) {
    helpButton->setParent(m_page);
    header->addWidget(helpButton, 0, Qt::AlignVCenter);
  }
  column->addLayout(header);
  column->addSpacing(16);

  QPointer<SettingsSection> self(this);
  // 1. Theme
  auto* themeBody = new QWidget;
  auto* themeColumn = new QVBoxLayout(themeBody);
  themeColumn->setContentsMargins(0, 0, 0, 0);
  themeColumn->setSpacing(16);
  m_themePicker = new ThemePicker(m_ref, r.read(themePaletteProvider), themeBody);
  themeColumn->addWidget(m_themePicker);
  auto* browse = new QPushButton(materialIcon(QStringLiteral("public"), QColor::fromRgba(accent), 18),
                                 QStringLiteral("Browse shared schemes"), themeBody);
  browse->setObjectName(QStringLiteral("browseSharedSchemes"));
  browse->setProperty("actionKind", QStringLiteral("outlined"));
  connect(browse, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("opening shared schemes"), SharedSchemesGallery::show(this, m_ref));
  });
  themeColumn->addWidget(browse, 0, Qt::AlignLeft);
  std::vector<QWidget*> paired;
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Theme"),
                               QStringLiteral("Choose the overall color scheme for the application chrome, create your own, "
                                              "or browse schemes shared by other authors."),
                               themeBody, m_page));
  // 2. Accent
  m_accentPicker = new AccentColorPicker(m_ref, accent);
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Accent Color"), QStringLiteral("Choose the accent color used throughout the application."),
                               m_accentPicker, m_page));
  // 3. Scale
  m_scalePicker = new UiScalePicker(m_ref, r.read(uiScaleProvider));
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Display Scale"),
                               QStringLiteral("Make text and interface elements smaller or larger. Normal keeps the standard sizing."),
                               m_scalePicker, m_page));
  // 4. Quests
  QWidget* questRow = switchRow(&m_questText, &m_questSwitch, &m_questRing, accent);
  m_questSwitch->setObjectName(QStringLiteral("questSwitch"));
  // The press only starts a write. The switch itself moves when refresh() sees the new value.
  connect(m_questSwitch, &SettingsSwitch::requested, this, &SettingsSection::setQuestsEnabled);
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Quests & Gamification"),
                               QStringLiteral("Enable or disable the quests system. When disabled, the Quests section, editor Quest "
                                              "Tracker panel, and completion celebrations are hidden. Your existing points and level "
                                              "are preserved."),
                               questRow, m_page));
  // 5. Auto-save
  auto* delayRow = new QWidget;
  auto* delayLine = new QHBoxLayout(delayRow);
  delayLine->setContentsMargins(0, 0, 0, 0);
  delayLine->setSpacing(12);
  // This callback serves until the first showBusy(), which then sets or empties it according to
  // the saving flag.
  m_autoSave = new AutoSaveDelayPicker(r.read(autoSaveDelayProvider), [this](int s) { setAutoSaveDelay(s); }, delayRow);
  delayLine->addWidget(m_autoSave);
  m_autoSaveRing = new BusyRing(QColor::fromRgba(accent), 16, 2, delayRow);
  m_autoSaveRing->hide();
  delayLine->addWidget(m_autoSaveRing);
  delayLine->addStretch(1);
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Auto-save Delay"),
                               QStringLiteral("How long to wait after you stop typing before your scene content is automatically saved."),
                               delayRow, m_page));
  // 6. Spelling underlines
  QWidget* spellRow = switchRow(&m_spellText, &m_spellSwitch, nullptr, accent);
  m_spellSwitch->setObjectName(QStringLiteral("spellingSwitch"));
  // The setting is changed by a direct call with nothing to await, so this row has no ring or busy
  // flag. The exception is caught here because it must not leave a slot into Qt's event handling.
  connect(m_spellSwitch, &SettingsSwitch::requested, this, [this](bool on) {
    try {
      m_ref->notifier(spellUnderlinesProvider).setEnabled(on);
    } catch (...) {
      // The choice holds for this run even when it could not be stored.
    }
  });
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Spelling Underlines"),
                               QStringLiteral("Show wavy red underlines under misspelled words in the manuscript editor. When off, "
                                              "misspellings are still detected and listed in the editor's Spellcheck panel \u2014 only "
                                              "the in-editor underline is hidden."),
                               spellRow, m_page));
  // 7. Screenplay element labels
  QWidget* labelsRow = switchRow(&m_labelsText, &m_labelsSwitch, nullptr, accent);
  m_labelsSwitch->setObjectName(QStringLiteral("elementLabelsSwitch"));
  connect(m_labelsSwitch, &SettingsSwitch::requested, this, [this](bool on) {
    // setEnabled returns a task here, so it is handed to startUserAction instead of being wrapped
    // in a try block as above.
    startUserAction(this, QStringLiteral("changing element labels"),
                    m_ref->notifier(showScreenplayElementLabelsProvider).setEnabled(on));
  });
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Screenplay Element Labels"),
                               QStringLiteral("Show the active screenplay element type above the field while writing, such as Scene "
                                              "heading, Action, or Dialogue."),
                               labelsRow, m_page));
  // 8. World node links
  m_linksPicker = new WorldNodeLinksVisibilityPicker(r, r.read(worldNodeLinksVisibilityProvider));
  // Marks the picker's buttons for the page's segment rule. It is done before the stylesheet is
  // set, so the property is in place when the selectors are first matched.
  for (auto* b : m_linksPicker->findChildren<QPushButton*>()) b->setProperty("segment", true);
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("World Node Links"),
                               QStringLiteral("Choose when detected world-builder nodes appear as interactive links in the manuscript "
                                              "editor. This only changes link styling and hover cards; no data is deleted."),
                               m_linksPicker, m_page));
  // 9. AI
  QWidget* aiRow = switchRow(&m_aiText, &m_aiSwitch, &m_aiRing, accent);
  m_aiSwitch->setObjectName(QStringLiteral("aiSwitch"));
  connect(m_aiSwitch, &SettingsSwitch::requested, this, &SettingsSection::setAiEnabled);
  paired.push_back(sectionCard(themeOf(m_ref), 
      QStringLiteral("Artificial Intelligence"),
      QStringLiteral("Enable or disable AI features. When disabled, the Tools section, the editor's AI Assist and AI Chat panels, "
                     "the AI usage meter and your AI API keys are hidden, AI quests and rewards are removed, and no text is ever "
                     "sent to an AI provider. Style Check and spellcheck run on your device and stay available either way."),
      aiRow, m_page));
  // 10. Offline cache
  auto* cacheRow = new QWidget;
  auto* cacheLine = new QHBoxLayout(cacheRow);
  cacheLine->setContentsMargins(0, 0, 0, 0);
  cacheLine->setSpacing(0);
  m_cacheSize = new QLabel(cacheRow);
  m_cacheSize->setObjectName(QStringLiteral("cacheSize"));
  // Stays hidden until a measurement has arrived; showBusy then fills and shows it.
  m_cacheSize->hide();
  cacheLine->addWidget(m_cacheSize);
  cacheLine->addSpacing(16);
  m_clearCache = new QPushButton(QStringLiteral("Clear offline cache"), cacheRow);
  m_clearCache->setObjectName(QStringLiteral("clearCacheButton"));
  m_clearCache->setProperty("actionKind", QStringLiteral("outlined"));
  connect(m_clearCache, &QPushButton::clicked, this, &SettingsSection::clearCache);
  cacheLine->addWidget(m_clearCache);
  cacheLine->addStretch(1);
  paired.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Offline Cache"),
                               QStringLiteral("Scene content is cached locally so you can read and write without an internet connection."),
                               cacheRow, m_page));

  std::vector<QWidget*> full;
  full.push_back(sectionCard(themeOf(m_ref), QStringLiteral("Automatic Backups"),
                             QStringLiteral("Connect a cloud storage account (Google Drive, Dropbox, or OneDrive) and schedule "
                                            "automatic project backups to a folder inside it. Backups run on the server, so they "
                                            "happen even when the app is closed."),
                             backupCardContent(m_ref, nullptr), m_page));
  // Built without content: refresh() adds the key list through m_keysSlot while AI is on and
  // removes it when AI goes off.
  m_keysCard = sectionCard(themeOf(m_ref), QStringLiteral("AI API Keys"),
                           QStringLiteral("Add your own keys for the AI platforms to power the generator tools with your account. "
                                          "Keys are stored encrypted, can be turned on or off, and you choose which platform each "
                                          "tool uses below. When no key is enabled, the built-in keys are used."),
                           nullptr, m_page, &m_keysSlot);
  full.push_back(m_keysCard);
  // Keeps both groups in one list for card(), as the layout is given its own copies.
  m_allCards = paired;
  m_allCards.insert(m_allCards.end(), full.begin(), full.end());
  m_cards = new SettingsResponsiveLayout(paired, full, m_page);
  column->addWidget(m_cards);

  m_theme = new SettingsAccentTheme(accent, m_page);
  m_scroll->setWidget(m_theme);
  // Has to exist before refresh() runs, since refresh() reads through it. The callback tests the
  // guarded pointer in case a notification arrives after the page is gone.
  m_watcher = std::make_unique<state::ProviderWatcher>(r, this, [self] {
    if (self) self->refresh();
  });
  applyMargins();
  // Fills in the texts and switch positions that the constructor left unset, and registers the
  // watched providers.
  refresh();
}

SettingsSection::~SettingsSection() = default;

QWidget* SettingsSection::card(const QString& title) const {
  // The title has to match exactly. A hidden card counts as absent, so "AI API Keys" gives null
  // while AI is off. The test uses the card's own hidden flag, which hiding the whole page does
  // not set.
  for (QWidget* c : m_allCards)
    if (c->property("cardTitle").toString() == title) return c->isHidden() ? nullptr : c;
  return nullptr;
}

void SettingsSection::refresh() {
  state::Ref& r = *m_ref;
  // These watch calls sit outside any condition, so each run covers the same set of providers. A
  // value moved into a branch could go unwatched when that branch is skipped.
  const Argb accent = m_watcher->watch(accentColorProvider);
  m_theme->setAccent(accent);
  m_themePicker->setSelected(m_watcher->watch(themePaletteProvider));
  m_accentPicker->setCurrent(accent);
  m_scalePicker->setCurrent(m_watcher->watch(uiScaleProvider));
  m_autoSave->setDelay(m_watcher->watch(autoSaveDelayProvider));
  m_linksPicker->setValue(m_watcher->watch(worldNodeLinksVisibilityProvider));
  const bool quests = m_watcher->watch(questsEnabledProvider);
  // setOn emits no request, so copying the stored value into a switch cannot start a new write.
  m_questSwitch->setOn(quests);
  m_questText->setText(quests ? QStringLiteral("Quests are enabled") : QStringLiteral("Quests are disabled"));
  const bool spell = m_watcher->watch(spellUnderlinesProvider);
  m_spellSwitch->setOn(spell);
  m_spellText->setText(spell ? QStringLiteral("Underlines are shown") : QStringLiteral("Underlines are hidden"));
  const bool labels = m_watcher->watch(showScreenplayElementLabelsProvider);
  m_labelsSwitch->setOn(labels);
  m_labelsText->setText(labels ? QStringLiteral("Element labels are shown") : QStringLiteral("Element labels are hidden"));
  const bool ai = m_watcher->watch(aiSwitchProvider);
  m_aiSwitch->setOn(ai);
  m_aiText->setText(ai ? QStringLiteral("AI is enabled") : QStringLiteral("AI is disabled"));
  // The keys card (and its list's fetch) exists only while AI is on.
  if (ai && !m_keysContent) {
    // Created only when missing, so a refresh caused by some other setting keeps the existing list
    // and does not fetch it again.
    m_keysContent = new ApiKeysSettingsCard(r, m_keysCard);
    m_keysSlot->addWidget(m_keysContent);
  } else if (!ai && m_keysContent) {
    // Deleting the widget also takes it out of the card's layout. The pointer is cleared so that
    // turning AI on again builds a fresh list.
    delete m_keysContent;
    m_keysContent = nullptr;
  }
  m_keysCard->setVisible(ai);
  showBusy();
}

void SettingsSection::showBusy() {
  // Derives the whole busy display from the flags, so it may be called at any time and repeatedly.
  // Code that changes a flag has to call it afterwards.
  m_questSwitch->setVisible(!m_savingQuests);
  m_questRing->setVisible(m_savingQuests);
  m_aiSwitch->setVisible(!m_savingAi);
  m_aiRing->setVisible(m_savingAi);
  m_autoSaveRing->setVisible(m_savingAutoSave);
  if (m_savingAutoSave)
    m_autoSave->setOnChange({});
  else
    m_autoSave->setOnChange([this](int s) { setAutoSaveDelay(s); });
  showButtonBusy(m_clearCache, QStringLiteral("Clear offline cache"), m_clearingCache,
                 QColor::fromRgba(m_ref->read(accentColorProvider)), 14);
  // Empty until the first measurement ends, which keeps "nothing measured yet" apart from a
  // measured size of 0, shown as "0 B used".
  if (m_cacheSizeBytes) {
    m_cacheSize->setText(formatCacheSize(*m_cacheSizeBytes) + QStringLiteral(" used"));
    m_cacheSize->show();
  }
}

void SettingsSection::runWrite(bool SettingsSection::*busy, QString failurePrefix, QCoro::Task<void> write) {
  // busy names the flag by member pointer, so one routine serves several settings. The flag goes
  // up before settle starts: a write that has already finished lets settle run to its end inside
  // this call, and its callback must be the last to touch the flag.
  this->*busy = true;
  showBusy();
  QPointer<SettingsSection> self(this);
  startUserAction(this, QStringLiteral("saving a setting"),
                  settle(self, std::move(write), [self, busy, failurePrefix](std::exception_ptr failure) {
                    self->*busy = false;
                    self->showBusy();
                    // The failure is shown only while the page is on screen. The flag and the
                    // controls are updated in either case.
                    if (failure && self->isVisible()) SnackBarHost::showMessage(self, failureText(failurePrefix, failure));
                  }));
}

void SettingsSection::setQuestsEnabled(bool enabled) {
  // A second request during a save is ignored, not queued, so two writes of this setting started
  // here cannot overtake each other.
  if (m_savingQuests) return;
  runWrite(&SettingsSection::m_savingQuests, QStringLiteral("Failed to update quest setting: "), writeQuests(m_ref, enabled));
}

void SettingsSection::setAiEnabled(bool enabled) {
  if (m_savingAi) return;
  // The write needs the author's id, so without a profile the method returns before any flag is
  // raised, and the switch keeps its position.
  const std::optional<AuthorProfile> profile = appContextAuthor(*m_ref);
  if (!profile) return;  // nobody to switch it for
  runWrite(&SettingsSection::m_savingAi, QStringLiteral("Failed to update AI setting: "), writeAi(m_ref, profile->id, enabled));
}

void SettingsSection::setAutoSaveDelay(int seconds) {
  // The picker is also disabled while saving; this check covers calls that do not come from its
  // buttons.
  if (m_savingAutoSave) return;
  runWrite(&SettingsSection::m_savingAutoSave, QStringLiteral("Failed to update auto-save delay: "), writeDelay(m_ref, seconds));
}

void SettingsSection::loadCacheSize() {
  QPointer<SettingsSection> self(this);
  // Passes false to measure without clearing. No flag is raised, so the clear button stays usable
  // and the label keeps its former size until the new one arrives.
  startUserAction(this, QStringLiteral("measuring the offline cache"), measureCache(self, m_ref, false, [self](qint64 size) {
                    self->m_cacheSizeBytes = size;
                    self->showBusy();
                  }));
}

void SettingsSection::clearCache() {
  if (m_clearingCache) return;
  // Clearing handles its flag itself instead of using runWrite, because its callback receives a
  // size and not an exception.
  m_clearingCache = true;
  showBusy();
  QPointer<SettingsSection> self(this);
  startUserAction(this, QStringLiteral("clearing the offline cache"), measureCache(self, m_ref, true, [self](qint64 size) {
                    self->m_cacheSizeBytes = size;
                    self->m_clearingCache = false;
                    self->showBusy();
                    // If the author has moved on to another section, the new size is still stored
                    // and shown on return, but no message appears.
                    if (self->isVisible())
                      SnackBarHost::showMessage(self, QStringLiteral("Offline scene cache cleared."), std::chrono::seconds(4));
                  }));
}

void SettingsSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor does not measure, so this is where the size label first gets a value.
  // Measuring again on a later showing picks up scenes cached in the meantime.
  loadCacheSize();  // once per showing
}

void SettingsSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can change the answer of isMobileScreen, so the margins are worked out again on
  // each resize.
  applyMargins();
}

void SettingsSection::applyMargins() {
  // Only the sides change: a mobile screen gets 16, 40, 16, 40 for left, top, right and bottom,
  // others 40 all round. The page's layout must already exist, which is why the constructor calls
  // this near its end.
  const int side = isMobileScreen(this) ? kNarrowMargin : kMargin;
  m_page->layout()->setContentsMargins(side, kMargin, side, kMargin);
}

}  // namespace qv
