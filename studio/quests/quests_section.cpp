/*
 * Builds a header, a row of three tab buttons and a stack with one page per tab. The header and
 * each opened tab have their own ProviderWatcher, whose callback rebuilds that part from nothing
 * through renderHeader or renderTab; no widget is patched in place. A tab is lazy: selectTab makes
 * its watcher and first page, and a blank widget fills its slot in the stack until then. The parts
 * share m_tab, which decides the page in front after a rebuild, and m_narrow, which sets margins
 * and sizes and forces a rebuild when the window crosses the mobile width.
 */
#include "studio/quests/quests_section.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/busy_ring.h"
#include "studio/components/quest_level_card.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// fromRgba reads 0xAARRGGBB, so the leading FF makes these colours opaque. QColor::name() later
// drops the alpha for the style sheets: kTextGold becomes #7a5b1e.
const QColor kDarkGold = QColor::fromRgba(0xFF9F7A32);
// The gold of small text on a gold tint: a shade darker than kDarkGold, so it stays readable.
const QColor kTextGold = QColor::fromRgba(0xFF7A5B1E);
// The same red, green and blue, 200, 157 and 74, are written out as rgba() in the borders of the
// selected tab and of the current user's leaderboard row. Change them together to keep the golds
// matching.
const QColor kBarGold = QColor::fromRgba(0xFFC89D4A);
const QColor kDoneGreen = QColor::fromRgba(0xFF5C8A64);

// The pixmap is drawn for the parent's device pixel ratio so that it stays sharp on a scaled
// screen. The parent is dereferenced for that, so it must not be null, and it owns the label.
QLabel* questIcon(const QString& icon, QColor color, int size, QWidget* parent, IconStyle style = IconStyle::round) {
  auto* l = new QLabel(parent);
  l->setPixmap(materialIconPixmap(icon, color, size, style, parent->devicePixelRatioF()));
  return l;
}

// The capitalised form is the base: questRepeatLine lowers it and the board's headings raise it to
// upper case.
QString cadenceLabel(QuestCadence cadence) {
  switch (cadence) {
    case QuestCadence::daily: return QStringLiteral("Daily");
    case QuestCadence::weekly: return QStringLiteral("Weekly");
    case QuestCadence::monthly: return QStringLiteral("Monthly");
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // still warn when a new cadence is not handled.
  return {};
}

// Equal stretches above and below hold the content at mid height, and the horizontal alignment
// keeps it from being widened to the full row. Adding it to the layout also gives it its parent,
// so callers may pass a widget made without one.
QWidget* centred(QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(content, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}

QWidget* emptyState(const Theme& theme, const QString& icon, const QString& title, const QString& text, QWidget* parent) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("questEmptyState"));
  // The cap makes the explanatory text wrap into a short column on a wide window instead of
  // running across it.
  box->setMaximumWidth(360);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(10);
  column->addWidget(questIcon(icon, theme.softInk, 48, box), 0, Qt::AlignHCenter);
  auto* t = plainLabel(title, box, QStringLiteral("questEmptyTitle"), QStringLiteral("font-weight: 700; font-size: 16px;"));
  t->setAlignment(Qt::AlignCenter);
  column->addWidget(t);
  auto* x = plainLabel(text, box, QStringLiteral("questEmptyText"),
                       QStringLiteral("color: %1;").arg(theme.softInk.name()));
  x->setAlignment(Qt::AlignCenter);
  x->setWordWrap(true);
  column->addWidget(x);
  return centred(box, parent);
}

// Wraps a finished tab body. The content must already have its layout: its margins are set here,
// and QScrollArea needs the layout in place before setWidget. The scroll area takes ownership of
// the content.
QWidget* scrolling(QWidget* content, bool narrow, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's size. That lets the cards fill the width and gives the
  // callers' final stretch the spare height to absorb.
  scroll->setWidgetResizable(true);
  content->layout()->setContentsMargins(narrow ? 16 : 28, 16, narrow ? 16 : 28, 24);
  scroll->setWidget(content);
  return scroll;
}

// Builds one card: icon tile on the left, text and bar in the middle, and a check mark on the
// right once questDone holds. The card copies the entry's values into labels and keeps no
// reference to the entry, so a change of progress shows only when the whole tab is rendered again.
QWidget* questCard(const Theme& theme, const QuestBoardEntry& entry, QWidget* parent) {
  const bool done = questDone(entry);
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("questCard"));
  card->setProperty("done", done);
  // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would draw
  // the border around each label inside too.
  card->setStyleSheet(QStringLiteral("QFrame#questCard { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(done ? kDoneGreen.name() : QStringLiteral("rgba(0,0,0,0.08)")));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  auto* tile = new QLabel(card);
  tile->setObjectName(QStringLiteral("questIcon"));
  tile->setProperty("iconName", questIconFor(entry.quest.iconName));
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setStyleSheet(QStringLiteral("background: rgba(224,179,65,0.16); border-radius: 10px;"));
  tile->setPixmap(materialIconPixmap(questIconFor(entry.quest.iconName), kDarkGold, 22, IconStyle::round, card->devicePixelRatioF()));
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->addWidget(plainLabel(entry.quest.name, card, QStringLiteral("questName"), QStringLiteral("font-weight: 700;")), 1);
  // The reward is shown with its sign, so 50 points read "+50".
  top->addWidget(plainLabel(QStringLiteral("+") + QString::number(entry.quest.pointsReward), card, QStringLiteral("questReward"),
                            QStringLiteral("color: %1; font-weight: 700; background: rgba(224,179,65,0.16); border-radius: 8px;"
                                           " padding: 2px 8px;")
                                .arg(kTextGold.name())));
  column->addLayout(top);
  // A missing description and an empty one are treated alike: no label is added, so no blank line
  // is left in the column.
  if (entry.quest.description && !entry.quest.description->isEmpty()) {
    auto* d = plainLabel(*entry.quest.description, card, QStringLiteral("questDescription"),
                         QStringLiteral("color: %1;").arg(theme.softInk.name()));
    d->setWordWrap(true);
    column->addWidget(d);
  }
  auto* barRow = new QHBoxLayout;
  auto* bar = new QuestProgressBar(done ? kDoneGreen : kBarGold, QColor(0, 0, 0, 18), 8, card);
  bar->setObjectName(QStringLiteral("questBar"));
  bar->setFraction(questEntryProgress(entry));
  barRow->addWidget(bar, 1);
  // An unfinished quest at 3 of 10 reads "3/10". Once done, the word replaces the numbers, so an
  // amount above the goal is not shown.
  barRow->addWidget(plainLabel(done ? QStringLiteral("Done")
                                    : QString::number(entry.currentAmount) + QStringLiteral("/") +
                                          QString::number(entry.quest.goalAmount),
                               card, QStringLiteral("questAmount"),
                               QStringLiteral("color: %1; font-size: 12px;").arg((done ? kDoneGreen : theme.softInk).name())));
  column->addLayout(barRow);
  // questRepeatLine returns an empty text for a quest that does not repeat within its period, and
  // the card then has no such line.
  if (const QString repeat = questRepeatLine(entry); !repeat.isEmpty())
    column->addWidget(plainLabel(repeat, card, QStringLiteral("questRepeat"),
                                 QStringLiteral("color: %1; font-size: 11px;").arg(theme.softInk.name())));
  row->addLayout(column, 1);
  if (done) row->addWidget(questIcon(QStringLiteral("check_circle"), kDoneGreen, 20, card), 0, Qt::AlignVCenter);
  return card;
}

}  // namespace

// The line break in the prefix puts the error's own text below the general sentence. renderTab
// shows the result in a centred label.
QString questFailureText(const std::exception_ptr& error) {
  return userFailureText(QStringLiteral("Something went wrong.\n"), error);
}

// Translates the name stored with a quest into a Material icon name. Only "movie" and "task"
// differ from their icon; the other pairs are listed so that the lookup also works as the list of
// accepted names. For example "task" gives "task_alt", while an unlisted "rocket" gives
// "emoji_events".
QString questIconFor(const std::optional<QString>& iconName) {
  static const std::map<QString, QString> icons = {
      {QStringLiteral("bolt"), QStringLiteral("bolt")},
      {QStringLiteral("edit"), QStringLiteral("edit")},
      {QStringLiteral("flag"), QStringLiteral("flag")},
      {QStringLiteral("movie"), QStringLiteral("movie_creation")},
      {QStringLiteral("task"), QStringLiteral("task_alt")},
      {QStringLiteral("auto_stories"), QStringLiteral("auto_stories")},
      {QStringLiteral("public"), QStringLiteral("public")},
      {QStringLiteral("menu_book"), QStringLiteral("menu_book")},
      {QStringLiteral("forum"), QStringLiteral("forum")},
      {QStringLiteral("history"), QStringLiteral("history")},
      {QStringLiteral("download"), QStringLiteral("download")},
  };
  if (iconName) {
    const auto found = icons.find(*iconName);
    if (found != icons.end()) return found->second;
  }
  return QStringLiteral("emoji_events");
}

QString questRepeatLine(const QuestBoardEntry& entry) {
  // Zero and negative limits count as not repeatable too, so the text below never divides by a
  // limit of 0 or 1.
  if (entry.quest.repeatable <= 1) return {};
  // Each arg call fills the lowest numbered marker still left, so the calls must stay in the order
  // count, limit, cadence.
  return QStringLiteral("Completed %1/%2 times this %3")
      .arg(entry.completionsThisPeriod)
      .arg(entry.quest.repeatable)
      .arg(cadenceLabel(entry.quest.cadence).toLower());
}

QString questHistoryTime(Timestamp completedAt) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(completedAt.millis()).toLocalTime();
  // The pattern fixes the order of the fields for all users, while the default locale supplies the
  // month name and the AM/PM text. With AP in the pattern, h counts in twelve hours, so 15:04
  // becomes 3:04 PM.
  return QLocale().toString(local, QStringLiteral("MMM d, yyyy h:mm AP"));
}

// Builds the fixed frame first and fills it last: renderHeader needs m_header and its watcher, and
// selectTab needs the buttons and the stack. The ref must already be owned by a shared pointer, or
// shared_from_this throws. The help button is held through a QPointer, which turns null if the
// button is destroyed elsewhere.
QuestsSection::QuestsSection(state::Ref& ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_helpButton(helpButton) {
  setObjectName(QStringLiteral("questsSection"));
  // A plain QWidget subclass paints a style sheet background only with this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // This is the width before any layout has run; resizeEvent corrects the flag when the real size
  // arrives.
  m_narrow = isMobileWidth(width());
  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("questsHeader"));
  column->addWidget(m_header);

  auto* tabs = new QWidget(this);
  auto* tabRow = new QHBoxLayout(tabs);
  tabRow->setContentsMargins(24, 4, 24, 8);
  tabRow->setSpacing(8);
  // The order must match the Tab enum, because the loop index is cast to Tab and also picks the
  // stack page. The first text is both the caption and part of the object name.
  const std::array<std::pair<const char*, const char*>, 3> labels = {
      {{"Quests", "flag"}, {"Leaderboard", "leaderboard"}, {"History", "history"}}};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto* button = new QToolButton(tabs);
    button->setObjectName(QStringLiteral("questTab:") + QString::fromLatin1(labels[i].first));
    button->setText(QString::fromLatin1(labels[i].first));
    // Kept on the button so that selectTab can draw the same icon again in another ink.
    button->setProperty("iconName", QString::fromLatin1(labels[i].second));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The index is captured by value; the loop variable is gone by the time of a click.
    connect(button, &QToolButton::clicked, this, [this, i] { selectTab(Tab(i)); });
    m_tabButtons[i] = button;
    tabRow->addWidget(button);
  }
  tabRow->addStretch(1);
  // Inside a scroll area the tab row can slide sideways on a narrow window, so the buttons do not
  // force a minimum width on the section. The height is fixed to the row's own hint plus 6 px
  // because a scroll area would otherwise claim more.
  auto* tabScroll = new QScrollArea(this);
  tabScroll->setFrameShape(QFrame::NoFrame);
  tabScroll->setWidgetResizable(true);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setWidget(tabs);
  tabScroll->setFixedHeight(tabs->sizeHint().height() + 6);
  column->addWidget(tabScroll);

  m_stack = new QStackedWidget(this);
  // One blank widget per tab makes the stack index equal the Tab value from the start; renderTab
  // later swaps a slot by that index.
  for (int i = 0; i < 3; ++i) m_stack->addWidget(new QWidget(m_stack));
  column->addWidget(m_stack, 1);

  m_headerWatcher = new state::ProviderWatcher(ref, this, [this] { renderHeader(); });
  renderHeader();
  selectTab(Tab::quests);
}

QuestsSection::~QuestsSection() = default;

void QuestsSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = isMobileWidth(event->size().width());
  // Only crossing the mobile width changes the look. Without this return each step of a window
  // drag would rebuild the header and the opened tabs.
  if (narrow == m_narrow) return;
  m_narrow = narrow;
  renderHeader();
  // A tab not yet shown has no watcher, and renderTab would dereference a null pointer, so only
  // tabs with a page are rebuilt.
  for (int i = 0; i < 3; ++i)
    if (m_pages[std::size_t(i)]) renderTab(Tab(i));
}

// Brings a tab to the front and restyles all the buttons. m_tab is set before the first render
// because renderTab ends by raising the page that m_tab names.
void QuestsSection::selectTab(Tab tab) {
  const Theme& theme = themeOf(m_ref);
  m_tab = tab;
  const std::size_t index = std::size_t(tab);
  // A tab's provider is first loaded when the tab is first shown.
  if (!m_watchers[index]) {
    // The watcher is stored before renderTab runs, since renderTab fetches it from this array. It
    // stays for later visits, so coming back to a tab switches pages without building one.
    m_watchers[index] = new state::ProviderWatcher(*m_ref, this, [this, tab] { renderTab(tab); });
    renderTab(tab);
  }
  m_stack->setCurrentIndex(int(index));
  for (std::size_t i = 0; i < m_tabButtons.size(); ++i) {
    const bool selected = i == index;
    QToolButton* b = m_tabButtons[i];
    // Icon and caption use the same ink, so the icon has to be drawn again on each change; a style
    // sheet cannot recolour a pixmap.
    const QColor ink = selected ? kTextGold : theme.softInk;
    b->setIcon(materialIcon(b->property("iconName").toString(), ink, 18, IconStyle::round));
    b->setChecked(selected);
    b->setStyleSheet(selected ? QStringLiteral("QToolButton { color: %1; font-weight: 700; background: rgba(224,179,65,0.14);"
                                               " border: 1px solid rgba(200,157,74,0.7); border-radius: 10px; padding: 6px 12px; }")
                                    .arg(kTextGold.name())
                              : QStringLiteral("QToolButton { color: %1; border: 1px solid transparent; border-radius: 10px;"
                                               " padding: 6px 12px; } QToolButton:focus { border: 1px solid %1; }")
                                    .arg(theme.softInk.name()));
  }
}

// Empties the header and builds it again from the board's state and m_narrow. The help button
// belongs to the caller, so it is moved out before the clearing and put back afterwards.
void QuestsSection::renderHeader() {
  const Theme& theme = themeOf(m_ref);
  const auto& board = m_headerWatcher->watch(questBoardProvider);
  // The loop below deletes the header's direct children. From the second run on, the help button
  // would be one of them.
  if (m_helpButton) m_helpButton->setParent(this);
  // A widget takes a new layout only when it has none. Deleting the layout leaves its widgets
  // alive, so they are deleted one by one next; on the first run there is no layout, and deleting
  // null does nothing.
  delete m_header->layout();
  // Only direct children are listed: each delete takes its own descendants with it, and a
  // recursive list would still hold pointers to those.
  for (QWidget* w : m_header->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  auto* column = new QVBoxLayout(m_header);
  column->setContentsMargins(24, 18, 24, 8);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->addWidget(questIcon(QStringLiteral("emoji_events"), kDarkGold, m_narrow ? 22 : 26, m_header, IconStyle::outlined));
  row->addWidget(plainLabel(QStringLiteral("Quests"), m_header, QStringLiteral("questsTitle"),
                            QStringLiteral("font-family: \"%1\"; font-weight: 700; font-size: %2px; color: %3;")
                                .arg(headingFontFamily())
                                .arg(m_narrow ? 22 : 26)
                                .arg(theme.ink.name())));
  // The old pills were deleted with the other children, so the pointer must not survive into the
  // checks below.
  m_pills = nullptr;
  // The pills only once the board is there.
  if (board.hasData()) {
    m_pills = new QWidget(m_header);
    m_pills->setObjectName(QStringLiteral("questPills"));
    auto* pills = new QHBoxLayout(m_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    // Makes one rounded badge of icon and text. Both badges share the object name that the style
    // rule selects, and the name passed in goes to the text label, which tells them apart.
    const auto pill = [this](const QString& icon, const QString& text, const char* name) {
      auto* p = new QWidget(m_pills);
      auto* r = new QHBoxLayout(p);
      r->setContentsMargins(10, 3, 10, 3);
      r->addWidget(questIcon(icon, kDarkGold, 14, p));
      r->addWidget(plainLabel(text, p, QString::fromLatin1(name), QStringLiteral("color: %1; font-weight: 700;").arg(kTextGold.name())));
      p->setObjectName(QStringLiteral("questPill"));
      p->setAttribute(Qt::WA_StyledBackground, true);
      p->setStyleSheet(QStringLiteral("QWidget#questPill { background: rgba(224,179,65,0.14); border-radius: 12px; }"));
      return p;
    };
    pills->addWidget(pill(QStringLiteral("military_tech"), QStringLiteral("Level ") + QString::number(board.value->questLevel),
                          "questLevelPill"));
    pills->addWidget(pill(QStringLiteral("star"), QString::number(board.value->questPoints) + QStringLiteral(" pts"),
                          "questPointsPill"));
  }
  // Wide windows have the pills beside the title; narrow ones get them on a line of their own,
  // added after the row. Exactly one of the two places applies.
  if (m_pills && !m_narrow) row->addWidget(m_pills);
  row->addStretch(1);
  if (m_helpButton) {
    m_helpButton->setParent(m_header);
    row->addWidget(m_helpButton);
    // Changing a widget's parent hides it, so it has to be shown again explicitly.
    m_helpButton->show();
  }
  auto* refresh = new QToolButton(m_header);
  refresh->setObjectName(QStringLiteral("questsRefresh"));
  refresh->setToolTip(QStringLiteral("Refresh"));
  refresh->setIcon(materialIcon(QStringLiteral("refresh"), theme.softInk, 20));
  refresh->setAutoRaise(true);
  connect(refresh, &QToolButton::clicked, this, [this] { QuestActions::refreshAll(*m_ref); });
  row->addWidget(refresh);
  column->addLayout(row);
  if (m_pills && m_narrow) column->addWidget(m_pills, 0, Qt::AlignLeft);
}

// Builds the page for the provider's present state and swaps it into the tab's slot. It needs the
// tab's watcher to exist, so selectTab must have opened the tab first. It also runs for tabs in
// the background, whenever their watcher fires.
void QuestsSection::renderTab(Tab tab) {
  const std::size_t index = std::size_t(tab);
  state::ProviderWatcher* watcher = m_watchers[index];
  QWidget* page = nullptr;
  // Picks one of three pages for any provider value. An error wins even if a value is also held,
  // no value gives the spinner, and otherwise content builds the tab's body from the value.
  const auto stateOf = [&](const auto& value, auto content) -> QWidget* {
    if (value.hasError()) {
      auto* text = plainLabel(questFailureText(value.error), nullptr, QStringLiteral("questFailure"));
      text->setAlignment(Qt::AlignCenter);
      text->setWordWrap(true);
      return centred(text, m_stack);
    }
    if (!value.value) {
      auto* spinner = new BusyRing(kDarkGold, 26, 2.5, nullptr);
      spinner->setObjectName(QStringLiteral("questSpinner"));
      return centred(spinner, m_stack);
    }
    return content(*value.value);
  };
  switch (tab) {
    case Tab::quests:
      page = stateOf(watcher->watch(questBoardProvider), [this](const QuestBoard& b) { return questsContent(b, m_narrow); });
      break;
    case Tab::leaderboard:
      page = stateOf(watcher->watch(questLeaderboardProvider),
                     [this](const std::vector<LeaderboardEntry>& e) { return leaderboardContent(e); });
      break;
    case Tab::history:
      page = stateOf(watcher->watch(questHistoryProvider),
                     [this](const std::vector<QuestCompletion>& c) { return historyContent(c); });
      break;
  }
  page->setObjectName(QStringLiteral("questTabPage"));
  QWidget* old = m_stack->widget(int(index));
  // The new page goes in before the old one leaves, so the other slots keep their numbers. For
  // slot 1 of A, B, C the stack becomes A, page, B, C and then A, page, C.
  m_stack->insertWidget(int(index), page);
  m_stack->removeWidget(old);
  delete old;
  m_pages[index] = page;
  // Inserting and removing pages can shift the current index. Restoring it from m_tab also keeps a
  // background tab's update from coming to the front.
  m_stack->setCurrentIndex(int(std::size_t(m_tab)));
}

// Groups the entries by cadence in a fixed order and keeps the board's order within each group.
// Two daily quests and one monthly quest give a DAILY heading with two cards, no weekly heading,
// and a MONTHLY heading with one card.
QWidget* QuestsSection::questsContent(const QuestBoard& board, bool narrow) {
  const Theme& theme = themeOf(m_ref);
  if (board.entries.empty())
    return emptyState(themeOf(m_ref), QStringLiteral("flag"), QStringLiteral("No quests available yet"),
                      QStringLiteral("Check back soon — new quests appear as the catalog grows and as you level up."), m_stack);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setSpacing(12);
  column->addWidget(new QuestLevelCard(m_ref, board, content));
  for (const QuestCadence cadence : {QuestCadence::daily, QuestCadence::weekly, QuestCadence::monthly}) {
    std::vector<const QuestBoardEntry*> entries;
    // The pointers refer into the board and are used only within this pass of the loop.
    for (const QuestBoardEntry& e : board.entries)
      if (e.quest.cadence == cadence) entries.push_back(&e);
    if (entries.empty()) continue;
    auto* head = new QHBoxLayout;
    auto* label = plainLabel(cadenceLabel(cadence).toUpper(), content, QStringLiteral("questCadence"),
                             QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;")
                                 .arg(theme.softInk.name()));
    head->addWidget(label);
    auto* line = new QFrame(content);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
    head->addWidget(line, 1);
    column->addSpacing(6);
    column->addLayout(head);
    for (const QuestBoardEntry* e : entries) column->addWidget(questCard(themeOf(m_ref), *e, content));
  }
  // Takes the spare height, so a few cards stay at the top at their own height instead of being
  // spread out.
  column->addStretch(1);
  return scrolling(content, narrow, m_stack);
}

// Shows the rows in the order received, without sorting; the number on each row comes from the
// entry. The current user's row differs by its tint and border and by " · You" after the level.
QWidget* QuestsSection::leaderboardContent(const std::vector<LeaderboardEntry>& entries) {
  const Theme& theme = themeOf(m_ref);
  if (entries.empty())
    return emptyState(themeOf(m_ref), QStringLiteral("leaderboard"), QStringLiteral("The leaderboard is empty"),
                      QStringLiteral("Only authors with a public profile appear here. Make your profile public to compete!"), m_stack);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setSpacing(8);
  for (const LeaderboardEntry& e : entries) {
    auto* row = new QFrame(content);
    row->setObjectName(QStringLiteral("leaderboardRow"));
    row->setStyleSheet(e.isCurrentUser ? QStringLiteral("QFrame#leaderboardRow { background: rgba(224,179,65,0.12);"
                                                        " border: 1px solid rgba(200,157,74,0.8); border-radius: 12px; }")
                                       : QStringLiteral("QFrame#leaderboardRow { background: white; border: 1px solid rgba(0,0,0,0.06);"
                                                        " border-radius: 12px; }"));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(12, 8, 12, 8);
    r->setSpacing(12);
    // The colour follows the rank number and not the row's position, so two entries that share a
    // rank also share its colour. From rank 4 on the soft ink stays.
    QColor rankColor = theme.softInk;
    if (e.rank == 1) rankColor = QColor::fromRgba(0xFFD4AF37);
    if (e.rank == 2) rankColor = theme.mist;
    if (e.rank == 3) rankColor = QColor::fromRgba(0xFFB87333);
    auto* rank = plainLabel(QStringLiteral("#") + QString::number(e.rank), row, QStringLiteral("leaderboardRank"),
                            QStringLiteral("color: %1; font-weight: 800;").arg(rankColor.name()));
    // A common minimum width lines up the pictures behind short ranks such as #1 and #12.
    rank->setMinimumWidth(36);
    r->addWidget(rank);
    // A picture that fails to load leaves the person outline.
    auto* avatar = new AvatarCircle(m_ref->read(avatarImageLoaderProvider), 18, AvatarCircle::Placeholder::person,
                                    QColor(0, 0, 0, 15), row);
    avatar->setObjectName(QStringLiteral("leaderboardAvatar"));
    avatar->setImageUrl(e.avatarUrl);
    r->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    // A missing and an empty pen name both fall back to the same wording.
    names->addWidget(plainLabel(e.penName && !e.penName->isEmpty() ? *e.penName : QStringLiteral("Anonymous Author"), row,
                                QStringLiteral("leaderboardName"), QStringLiteral("font-weight: 700;")));
    names->addWidget(plainLabel(QStringLiteral("Level ") + QString::number(e.questLevel) +
                                    (e.isCurrentUser ? QStringLiteral(" · You") : QString()),
                                row, QStringLiteral("leaderboardLevel"),
                                QStringLiteral("color: %1; font-size: 12px;").arg(theme.softInk.name())));
    r->addLayout(names, 1);
    r->addWidget(plainLabel(QString::number(e.questPoints) + QStringLiteral(" pts"), row, QStringLiteral("leaderboardPoints"),
                            QStringLiteral("color: %1; font-weight: 700;").arg(kTextGold.name())));
    column->addWidget(row);
  }
  column->addStretch(1);
  return scrolling(content, m_narrow, m_stack);
}

// Lists the completions in the order received, each with its time, the points awarded and, when
// the quest raised the level, the level reached.
QWidget* QuestsSection::historyContent(const std::vector<QuestCompletion>& completions) {
  const Theme& theme = themeOf(m_ref);
  if (completions.empty())
    return emptyState(themeOf(m_ref), QStringLiteral("history"), QStringLiteral("No completed quests yet"),
                      QStringLiteral("Complete a quest and it will be logged here."), m_stack);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setSpacing(8);
  for (const QuestCompletion& c : completions) {
    auto* row = new QFrame(content);
    row->setObjectName(QStringLiteral("historyRow"));
    row->setStyleSheet(QStringLiteral("QFrame#historyRow { background: white; border: 1px solid rgba(0,0,0,0.06); border-radius: 12px; }"));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(12, 8, 12, 8);
    r->addWidget(questIcon(QStringLiteral("check_circle"), kDoneGreen, 20, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(plainLabel(c.questName, row, QStringLiteral("historyName"), QStringLiteral("font-weight: 700;")));
    texts->addWidget(plainLabel(questHistoryTime(c.completedAt), row, QStringLiteral("historyTime"),
                                QStringLiteral("color: %1; font-size: 12px;").arg(theme.softInk.name())));
    r->addLayout(texts, 1);
    // levelAfter is shown only for a completion that raised the level: reaching level 4 adds "Lvl
    // 4" between the name and the points.
    if (c.leveledUp) {
      r->addWidget(questIcon(QStringLiteral("trending_up"), kDoneGreen, 16, row));
      r->addWidget(plainLabel(QStringLiteral("Lvl ") + QString::number(c.levelAfter), row, QStringLiteral("historyLevel"),
                              QStringLiteral("color: %1;").arg(kDoneGreen.name())));
    }
    r->addWidget(plainLabel(QStringLiteral("+") + QString::number(c.pointsAwarded), row, QStringLiteral("historyPoints"),
                            QStringLiteral("color: %1; font-weight: 700;").arg(kTextGold.name())));
    column->addWidget(row);
  }
  column->addStretch(1);
  return scrolling(content, m_narrow, m_stack);
}

}  // namespace qv
