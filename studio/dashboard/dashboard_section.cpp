/*
 * Builds the dashboard from provider values and builds it anew when one of them changes. render
 * replaces m_content as a whole: buildColumn makes the header, the heat map, the statistic groups
 * and the task cards, and buildSidebar the recent activity, beside the column on a wide window and
 * inside it on a narrow one. Provider changes go through scheduleRender, which merges those of one
 * turn. On a narrow window the community cards may wait in m_later until the first frame is
 * painted or the size changes; items that copy the size of built cards hold their places.
 */
#include "studio/dashboard/dashboard_section.h"

#include "platform/async/clock.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/number_text.h"
#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/components/flow_layout.h"
#include "studio/components/quest_level_card.h"
#include "studio/dashboard/dashboard_community.h"
#include "studio/dashboard/dashboard_figures.h"
#include "studio/dashboard/event_component_look.h"
#include "studio/dashboard/measured_label.h"
#include "studio/dashboard/writing_activity_heatmap.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace qv {

namespace {

constexpr int kSidebarWidth = 272;
// The sidebar shows at most this many entries; the full log is behind "View all".
constexpr int kSidebarEntries = 20;
const QColor kIndigo = QColor::fromRgba(0xFF6366F1);

// The content of one statistic card. An empty onTap makes a card that only displays; without a
// subLabel the card has one line less, which matters for the choice of its twin in statGroup.
struct DashStat {
  QString icon;
  IconStyle iconStyle = IconStyle::outlined;
  QString label;
  QString value;
  QColor accent;
  std::optional<QString> subLabel;
  std::function<void()> onTap;
};

// Text from the author or the server, never read as markup: measured once for its size hints.
QLabel* textLabel(const QString& text, QWidget* parent, const QString& name, const TextLook& look = {}) {
  auto* label = new MeasuredLabel(text, parent);
  label->setObjectName(name);
  applyTextLook(*label, look);
  return label;
}

// Ink for text: the colour without its alpha, as "#rrggbb" in a style sheet gave it.
QColor ink(const QColor& colour) { return QColor::fromRgb(colour.rgb()); }
TextLook inkLook(const QColor& colour) { return {{}, 0, 0, false, ink(colour)}; }
TextLook boldLook() { return {{}, 0, 700, false, {}}; }

// A square with the icon on a 12 percent tint of its own colour. The corner radius is a quarter of
// the side in whole pixels: 8 for a tile of 34, 7 for one of 30. The pixmap is made for the
// parent's pixel ratio, so that it is sharp on a dense screen.
QLabel* iconTile(const QString& icon, IconStyle style, QColor accent, int tile, int iconSize, QWidget* parent) {
  auto* box = new QLabel(parent);
  box->setFixedSize(tile, tile);
  box->setAlignment(Qt::AlignCenter);
  QColor tint = accent;
  tint.setAlphaF(0.12f);
  box->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(tint.name(QColor::HexArgb)).arg(tile / 4));
  box->setPixmap(materialIconPixmap(icon, accent, iconSize, style, parent->devicePixelRatioF()));
  return box;
}

// The text is upper-cased here for display, so callers pass the title as they also use it in
// object names.
QLabel* smallHeading(const Theme& theme, const QString& text, QWidget* parent, const QString& name) {
  auto* l = textLabel(text.toUpper(), parent, name);
  QFont f = l->font();
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  l->setFont(f);
  applyTextLook(*l, inkLook(theme.softInk));
  return l;
}

// One statistic card; a card with a tap action takes the hand cursor and answers Enter and Space.
class DashStatCard : public QFrame {
 public:
  DashStatCard(const Theme& theme, const DashStat& stat, bool compact, QWidget* parent)
      : QFrame(parent), m_onTap(stat.onTap) {
    // The label is part of the name. buildColumn finds the twins for the community cards by it, so
    // renaming a library card affects that lookup.
    setObjectName(QStringLiteral("dashboardStat:") + stat.label);
    setFixedWidth(compact ? 150 : 188);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid rgba(0,0,0,0.07); border-radius: 14px; }"
                                 "QFrame#%1:focus { border: 2px solid %2; }")
                      .arg(objectName().replace(QLatin1Char(' '), QStringLiteral("\\ ")).replace(QLatin1Char(':'), QStringLiteral("\\:")),
                           kIndigo.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(iconTile(stat.icon, stat.iconStyle, stat.accent, compact ? 28 : 34, compact ? 16 : 20, this));
    auto* value = textLabel(stat.value, this, QStringLiteral("statValue"),
                            {headingFontFamily(), compact ? 20 : 24, 700, false, ink(theme.ink)});
    column->addWidget(value);
    column->addWidget(textLabel(stat.label, this, QStringLiteral("statLabel"), {{}, 12, 0, false, ink(theme.softInk)}));
    if (stat.subLabel)
      column->addWidget(textLabel(*stat.subLabel, this, QStringLiteral("statSubLabel"), {{}, 11, 0, false, ink(theme.softInk)}));
    // Only a card with an action can be reached with the Tab key; the others would be stops where
    // nothing happens.
    if (m_onTap) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }

 protected:
  // Acts on release and only inside the card, so a press can be taken back by dragging off it
  // before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
      m_onTap();
      return;
    }
    // Keys the card does not use go on to the base class, which lets the parent have them.
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onTap;
};

// Holds a card's place in a flow until the card is built: it takes the room its twin, a built card
// of the same make (the same fonts, width and lines), takes, so the page's height and scroll range
// are those it has with the card.
class TwinItem : public QLayoutItem {
 public:
  explicit TwinItem(QWidget* twin) : m_twin(twin) {}
  // Each question is answered by a short-lived QWidgetItem around the twin, so the size follows
  // the twin's present fonts and content. A QWidgetItem does not own its widget, so the twin
  // outlives it. Once the twin is deleted the item reports no size and counts as empty.
  QSize sizeHint() const override { return m_twin ? QWidgetItem(m_twin).sizeHint() : QSize(); }
  QSize minimumSize() const override { return m_twin ? QWidgetItem(m_twin).minimumSize() : QSize(); }
  QSize maximumSize() const override { return m_twin ? QWidgetItem(m_twin).maximumSize() : QSize(); }
  Qt::Orientations expandingDirections() const override {
    return m_twin ? QWidgetItem(m_twin).expandingDirections() : Qt::Orientations();
  }
  bool hasHeightForWidth() const override { return m_twin && QWidgetItem(m_twin).hasHeightForWidth(); }
  int heightForWidth(int width) const override { return m_twin ? QWidgetItem(m_twin).heightForWidth(width) : -1; }
  bool isEmpty() const override { return !m_twin || QWidgetItem(m_twin).isEmpty(); }
  // Only remembers the place. Passing the rectangle on would move the twin, which belongs to
  // another layout.
  void setGeometry(const QRect& rect) override { m_rect = rect; }
  QRect geometry() const override { return m_rect; }

 private:
  QPointer<QWidget> m_twin;
  QRect m_rect;
};

// Built cards whose make the cards of a later group share: one without a line under its label, one with.
struct CardTwins {
  // Both pointers stay null when no suitable card has been built; statGroup then builds its cards
  // at once.
  QWidget* plain = nullptr;
  QWidget* withSubLabel = nullptr;
};

// A titled group of statistic cards. With `twins` and `later`, the cards are left for `later` to build
// and the twins hold their places meanwhile.
QWidget* statGroup(const Theme& theme, const QString& title, const std::vector<DashStat>& stats, bool compact, QWidget* banner,
                   QWidget* parent, const CardTwins* twins = nullptr, std::function<void()>* later = nullptr) {
  // The cards sit in a widget of their own with a flow layout, so they wrap onto more rows as the
  // group gets narrower, while title and banner stay above them.
  auto* group = new QWidget(parent);
  group->setObjectName(QStringLiteral("dashboardGroup:") + title);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(smallHeading(theme, title, group, QStringLiteral("groupTitle")));
  // The group takes over the banner, which the caller creates without a parent.
  if (banner) {
    banner->setParent(group);
    column->addWidget(banner);
  }
  auto* cards = new QWidget(group);
  auto* flow = new FlowLayout(cards, 12);
  // A card that answers a tap takes keyboard focus: built later, it would come after everything built
  // since in the tab order, so such cards are built at once.
  const bool tappable = std::any_of(stats.begin(), stats.end(), [](const DashStat& stat) { return bool(stat.onTap); });
  // Waiting needs all of this: a place to store the builder, a twin of each make and no card that
  // can be tapped. If one condition fails, later stays empty and the caller sees that nothing is
  // pending.
  const bool deferred = twins && later && twins->plain && twins->withSubLabel && !tappable;
  if (deferred) {
    // The twin is chosen by the presence of a sub-label, because that line makes a card taller.
    for (const DashStat& stat : stats) flow->addItem(new TwinItem(stat.subLabel ? twins->withSubLabel : twins->plain));
    *later = [cards = QPointer<QWidget>(cards), flow, theme, stats, compact] {
      // The page may have been replaced before the builder runs. The layout belongs to this
      // widget, so the one test covers both. Theme and stats are captured by value because the
      // caller's copies are gone by then.
      if (!cards) return;
      while (QLayoutItem* item = flow->takeAt(0)) delete item;
      // Runs after the placeholders are removed, so the cards take over their order and their
      // places.
      for (const DashStat& stat : stats) flow->addWidget(new DashStatCard(theme, stat, compact, cards));
      flow->invalidate();
    };
  } else {
    for (const DashStat& stat : stats) flow->addWidget(new DashStatCard(theme, stat, compact, cards));
  }
  column->addWidget(cards);
  return group;
}

// One card for one task list, in the order given and without a limit on the rows. A compact card
// takes the width of the column; otherwise it is 320 wide, so that two can stand side by side in a
// flow.
QWidget* taskListCard(const Theme& theme, const QString& icon, const QString& title, const QString& emptyText, const std::vector<Task>& tasks,
                      bool compact, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("taskCard:") + title);
  card->setStyleSheet(QStringLiteral("QFrame#taskCard\\:%1 { background: white; border: 1px solid rgba(0,0,0,0.07); border-radius: 14px; }")
                          .arg(QString(title).replace(QLatin1Char(' '), QStringLiteral("\\ "))));
  if (compact)
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  else
    card->setFixedWidth(320);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addWidget(iconTile(icon, IconStyle::outlined, kIndigo, 28, 16, card));
  top->addWidget(textLabel(title, card, QStringLiteral("taskCardTitle"), boldLook()));
  top->addStretch(1);
  // The count is left out for an empty list, where the text below says so already.
  if (!tasks.empty())
    top->addWidget(textLabel(QString::number(tasks.size()), card, QStringLiteral("taskCount"), {{}, 0, 700, false, ink(kIndigo)}));
  column->addLayout(top);
  if (tasks.empty()) {
    auto* empty = textLabel(emptyText, card, QStringLiteral("taskEmpty"), {{}, 0, 0, true, ink(theme.softInk)});
    column->addWidget(empty);
  }
  for (const Task& task : tasks) {
    auto* row = new QHBoxLayout;
    auto* dot = new QLabel(card);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(dashboardTaskDotColor(task.priority).name()));
    row->addWidget(dot, 0, Qt::AlignTop);
    auto* name = new ElidedLabel(task.title, 2, card);
    name->setObjectName(QStringLiteral("taskTitle"));
    name->setTextFormat(Qt::PlainText);
    row->addWidget(name, 1);
    column->addLayout(row);
  }
  return card;
}

}  // namespace

// Sets up the frame of the page and the watcher; the content is made by render. The ref has to be
// owned by a shared_ptr already.
DashboardSection::DashboardSection(state::Ref& ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_helpButton(helpButton) {
  setObjectName(QStringLiteral("dashboardSection"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The section is the help button's home between two pages: render moves it back here before it
  // deletes the old content.
  if (m_helpButton) m_helpButton->setParent(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Has to exist before the first watch below. Its callback only schedules, so a provider that
  // changes in the middle of a handler does not delete the page under it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { scheduleRender(); });
  m_narrow = isMobileWidth(width());
  // Everything here belongs to the author: while the profile is still on its way the first render
  // waits for it, so the page is built once, with it. The first paint renders at the latest.
  const auto& profile = m_watcher->watch(authorProfileProvider);
  if (profile.isLoading() && !profile.value)
    m_loading = true;
  else
    render();
}

// Asks for one rebuild from the event loop, however often it is called before that.
void DashboardSection::scheduleRender() {
  // Several providers often change in one turn: one rebuild for all of them.
  if (std::exchange(m_renderScheduled, true)) return;
  // With the section as context object the timer is dropped if the section is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before render, so a change reported while the page is being built gets a rebuild of
    // its own.
    m_renderScheduled = false;
    render();
  });
}

// Builds what was left out of the first frame. Calling it with nothing pending does nothing.
void DashboardSection::buildLater() {
  // The list is emptied before the builders run, so a second call that comes in meanwhile cannot
  // build the same cards again.
  for (auto& build : std::exchange(m_later, {})) build();
  m_laterTop = nullptr;
}

// Tells whether the first delayed part starts below the visible area. shownBottom is in the page's
// coordinates: scrolled by 300 in a section 700 high, it is 1000. A page without a known position
// for that part gives false, and the cards are then built at once.
bool DashboardSection::belowFirstFrame(QWidget* page, int shownBottom) const {
  // The least height the page's parts above the first part built later can take, at the widest the
  // column can be (any narrower, the flows wrap onto more rows and the parts grow).
  auto* column = qobject_cast<QBoxLayout*>(page->layout());
  if (!column || !m_laterTop) return false;
  const QMargins margins = column->contentsMargins();
  // Taken from the section, because the new page has not been laid out and has no useful width
  // yet.
  const int width = this->width() - margins.left() - margins.right();
  int y = margins.top();
  for (int i = 0; i < column->count(); ++i) {
    QLayoutItem* item = column->itemAt(i);
    // With a top margin of 20, parts of 70 and 200 and a spacing of 22, the next part starts at 20
    // + 70 + 22 + 200 + 22 = 334. With shownBottom at 300 it is out of sight; at 400 it is not.
    if (item->widget() == m_laterTop) return y >= shownBottom;
    // Empty items take neither height nor spacing in the layout, so they must not add to y.
    if (item->isEmpty()) continue;
    y += (item->hasHeightForWidth() ? item->heightForWidth(width) : item->minimumSize().height()) + column->spacing();
  }
  return false;
}

// Drives both delayed steps: a section painted before its profile arrived gets its first page, and
// a painted page gets its remaining cards.
void DashboardSection::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_content) scheduleRender();
  // What the first frame does not show is built once that frame has been painted.
  if (m_content && !m_later.empty() && !std::exchange(m_laterScheduled, true)) {
    // The timer fires after this paint has returned. If a resize or a render has dealt with the
    // pending cards by then, buildLater finds an empty list.
    QTimer::singleShot(0, this, [this] {
      m_laterScheduled = false;
      buildLater();
    });
  }
}

DashboardSection::~DashboardSection() = default;

QString DashboardSection::_fmt(std::int64_t value) { return groupedDigits(value); }

void DashboardSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A page that grows may show what was left for after its first frame: it is built now.
  if (!m_later.empty()) buildLater();
  const bool narrow = isMobileWidth(event->size().width());
  // On the same side of the limit the layouts adapt by themselves; only crossing it changes which
  // parts exist and where they go.
  if (narrow == m_narrow) return;
  m_narrow = narrow;
  render();
}

void DashboardSection::openModeration() {
  // Chosen before the section changes, so that the social section opens with moderation already
  // selected.
  m_ref->notifier(socialSubSectionProvider).set(SocialSubSection::moderation);
  m_ref->notifier(requestedSectionProvider).set(QuorvantaSection::social);
}

// Replaces the whole content. What has to outlive the old page, the scroll position and the help
// button, is taken out before the delete.
void DashboardSection::render() {
  // What the last page left to build later goes with it.
  m_later.clear();
  m_laterTop = nullptr;
  // Keep the scroll position across the rebuild.
  int scrolled = 0;
  if (m_content) {
    if (auto* scroll = m_content->findChild<QScrollArea*>(QStringLiteral("dashboardScroll"))) scrolled = scroll->verticalScrollBar()->value();
    // buildColumn places the button inside the page, so without this step it would be deleted
    // together with the content.
    if (m_helpButton && m_helpButton->parentWidget() != this) m_helpButton->setParent(this);
    delete m_content;
  }
  m_content = new QWidget(this);
  auto* row = new QHBoxLayout(m_content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* scroll = new QScrollArea(m_content);
  scroll->setObjectName(QStringLiteral("dashboardScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Each part is built where it stays: a filled tree moved into its parent is restyled widget by widget.
  scroll->setWidget(buildColumn(m_narrow, scroll->viewport()));
  row->addWidget(scroll, 1);
  // On a narrow window there is no second column: buildColumn adds the sidebar at its own end.
  if (!m_narrow) {
    auto* rule = new QFrame(m_content);
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
    row->addWidget(rule);
    row->addWidget(buildSidebar(false, m_content));
  }
  layout()->addWidget(m_content);
  scroll->verticalScrollBar()->setValue(scrolled);
  // Only what lies below the page's first frame waits for it: on a page not yet shown, or one whose
  // window shows that far, everything is built now.
  if (!m_later.empty() && !(isVisible() && belowFirstFrame(scroll->widget(), scrolled + height()))) buildLater();
}

// Builds the scrolling part from top to bottom. All values are read through the watcher, so a
// later change of any of them leads to a new render. A provider without a value shows zeros or
// empty lists and not a blank page.
QWidget* DashboardSection::buildColumn(bool narrow, QWidget* parent) {
  const Theme& theme = themeOf(m_ref);
  state::Ref& ref = *m_ref;
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("dashboardColumn"));
  auto* column = new QVBoxLayout(page);
  const int side = narrow ? 16 : 28;
  column->setContentsMargins(side, 20, side, 24);
  column->setSpacing(22);

  const auto& profile = m_watcher->watch(authorProfileProvider);
  const auto& projects = m_watcher->watch(projectFullListProvider);
  const auto& tasks = m_watcher->watch(tasksProvider);
  const auto& board = m_watcher->watch(questBoardProvider);
  const DashboardCommunity& community = m_watcher->watch(dashboardCommunityProvider);
  // False as long as there is no profile, so the review cards appear only once the author is known
  // to be a moderator.
  const bool moderator = profile.value && profile.value->isModerator;
  // Feeds the spinner beside the title. The review queues count only for a moderator, who alone
  // sees their numbers. The activity log is not part of it, since the sidebar has its own spinner.
  m_loading = projects.isLoading() || tasks.isLoading() || board.isLoading() || community.postsLoading ||
              (moderator && community.pendingLoading);

  // Header.
  auto* header = new QVBoxLayout;
  header->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(textLabel(QStringLiteral("Dashboard"), page, QStringLiteral("dashboardTitle"),
                                {headingFontFamily(), narrow ? 22 : 28, 700, false, ink(theme.ink)}));
  if (m_loading) {
    auto* spinner = new BusyRing(kIndigo, 16, 2, page);
    spinner->setObjectName(QStringLiteral("dashboardSpinner"));
    titleRow->addWidget(spinner);
  }
  titleRow->addStretch(1);
  if (m_helpButton) {
    m_helpButton->setParent(page);
    titleRow->addWidget(m_helpButton);
    // Moving the button to the new page hid it, so it has to be shown again.
    m_helpButton->show();
  }
  header->addLayout(titleRow);
  auto* welcome = textLabel(welcomeLine(profile.value ? profile.value->penName : std::nullopt), page,
                            QStringLiteral("dashboardWelcome"), inkLook(theme.softInk));
  welcome->setWordWrap(true);
  header->addWidget(welcome);
  column->addLayout(header);

  // The heat map, full width and scrolling sideways on a narrow window.
  auto* heatmap = new WritingActivityHeatmap(ref, narrow, page);
  // The scroll area does not resize its widget, so the heat map keeps its full width and is moved
  // sideways. The height is fixed to that of the heat map plus 14 pixels, since vertical scrolling
  // belongs to the page.
  if (narrow) {
    auto* strip = new QScrollArea(page);
    strip->setObjectName(QStringLiteral("heatmapStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidget(heatmap);
    strip->setFixedHeight(heatmap->sizeHint().height() + 14);
    column->addWidget(strip);
  } else {
    column->addWidget(heatmap, 0, Qt::AlignLeft);
  }

  // Your Library.
  static const std::vector<Project> noProjects;
  // Both arms name an existing vector, so the project list is bound by reference and not copied.
  const LibraryTotals library = libraryTotals(projects.value ? *projects.value : noProjects);
  column->addWidget(statGroup(theme,
      QStringLiteral("Your Library"),
      {
          {QStringLiteral("energy_savings_leaf"), IconStyle::outlined, QStringLiteral("Projects"), _fmt(library.projects),
           QColor::fromRgba(0xFF6F8A7A), {}, {}},
          {QStringLiteral("menu_book"), IconStyle::outlined, QStringLiteral("Books"), _fmt(library.books), kIndigo, {}, {}},
          {QStringLiteral("layers"), IconStyle::outlined, QStringLiteral("Drafts"), _fmt(library.drafts), theme.info, {}, {}},
          {QStringLiteral("bookmark_border"), IconStyle::round, QStringLiteral("Chapters"), _fmt(library.chapters), kIndigo, {}, {}},
          {QStringLiteral("movie"), IconStyle::outlined, QStringLiteral("Scenes"), _fmt(library.scenes), theme.storm, {}, {}},
          {QStringLiteral("text_fields"), IconStyle::round, QStringLiteral("Words Written"), _fmt(library.words),
           QColor::fromRgba(0xFF5C8A64), QStringLiteral("~") + _fmt(library.averagePerScene()) + QStringLiteral(" per scene"), {}},
      },
      narrow, nullptr, page));

  // Quests, only with a board.
  if (board.value) {
    // The number becomes a second line on the "Active Quests" card, and only from one completed
    // quest on; with none the card has no such line.
    const std::int64_t completed = completedQuestCount(*board.value);
    std::optional<QString> completedText;
    if (completed >= 1) completedText = QString::number(completed) + QStringLiteral(" completed");
    column->addWidget(statGroup(theme,
        QStringLiteral("Quests"),
        {
            {QStringLiteral("stars"), IconStyle::round, QStringLiteral("Total Points"), _fmt(board.value->questPoints),
             QColor::fromRgba(0xFF4F46E5), {}, {}},
            {QStringLiteral("flag"), IconStyle::round, QStringLiteral("Active Quests"),
             _fmt(std::int64_t(board.value->entries.size())), theme.info, completedText, {}},
        },
        narrow, new QuestLevelCard(m_ref, *board.value), page));
  }

  // Tasks.
  auto* tasksPanel = new QWidget(page);
  tasksPanel->setObjectName(QStringLiteral("dashboardTasks"));
  auto* tasksColumn = new QVBoxLayout(tasksPanel);
  tasksColumn->setContentsMargins(0, 0, 0, 0);
  tasksColumn->setSpacing(10);
  tasksColumn->addWidget(smallHeading(theme, QStringLiteral("Tasks"), tasksPanel, QStringLiteral("groupTitle")));
  // Serves the same purpose as the empty project list above: a reference without a copy.
  static const std::vector<Task> noTasks;
  const std::vector<Task>& allTasks = tasks.value ? *tasks.value : noTasks;
  const Clock* clock = ref.read(clockProvider);
  // Today is the local calendar date and is taken once per render; without a clock in the provider
  // the system time is used.
  const QDate today = QDateTime::fromMSecsSinceEpoch(clock ? clock->now().millis() : QDateTime::currentMSecsSinceEpoch())
                          .toLocalTime()
                          .date();
  auto* taskCards = new QWidget(tasksPanel);
  // Narrow: the two cards lie under each other at full width. Wide: they have a fixed width and
  // wrap in a flow.
  if (narrow) {
    auto* stack = new QVBoxLayout(taskCards);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(taskListCard(theme, QStringLiteral("timelapse"), QStringLiteral("In Progress"), QStringLiteral("Nothing in progress"),
                                  tasksInProgress(allTasks), true, taskCards));
    stack->addWidget(taskListCard(theme, QStringLiteral("event"), QStringLiteral("Due Today"), QStringLiteral("Nothing due today"),
                                  tasksDueToday(allTasks, today), true, taskCards));
  } else {
    auto* flow = new FlowLayout(taskCards, 12);
    flow->addWidget(taskListCard(theme, QStringLiteral("timelapse"), QStringLiteral("In Progress"), QStringLiteral("Nothing in progress"),
                                 tasksInProgress(allTasks), false, taskCards));
    flow->addWidget(taskListCard(theme, QStringLiteral("event"), QStringLiteral("Due Today"), QStringLiteral("Nothing due today"),
                                 tasksDueToday(allTasks, today), false, taskCards));
  }
  tasksColumn->addWidget(taskCards);
  column->addWidget(tasksPanel);

  // Community.
  const CommunityTotals social = communityTotals(community.myPosts);
  std::vector<DashStat> communityStats = {
      {QStringLiteral("forum"), IconStyle::outlined, QStringLiteral("Discussion Posts"), _fmt(social.posts), kIndigo, {}, {}},
      {QStringLiteral("comment"), IconStyle::outlined, QStringLiteral("Comments"), _fmt(social.comments), theme.info,
       QStringLiteral("across your posts"), {}},
      {QStringLiteral("thumb_up"), IconStyle::outlined, QStringLiteral("Upvotes Received"), _fmt(social.upvotes),
       QColor::fromRgba(0xFF5C8A64), {}, {}},
  };
  // These cards carry an action, so for a moderator statGroup builds the whole group at once and
  // nothing is left for later.
  if (moderator) {
    const auto open = [this] { openModeration(); };
    communityStats.push_back({QStringLiteral("pending_actions"), IconStyle::outlined, QStringLiteral("Posts Pending"),
                              _fmt(community.pendingPosts), kIndigo, QStringLiteral("review queue"), open});
    communityStats.push_back({QStringLiteral("rate_review"), IconStyle::outlined, QStringLiteral("Comments Pending"),
                              _fmt(community.pendingComments), kIndigo, QStringLiteral("review queue"), open});
  }
  // The community cards sit below the first frame on a narrow window: they are built once it has been
  // painted, in the places cards of the same make in "Your Library" hold for them meanwhile.
  CardTwins twins;
  // The library group above is already built, and its cards have the same compact make: "Projects"
  // has no sub-label and "Words Written" has one. If a name is not found the pointer stays null
  // and the cards are built at once, as they are on a wide window.
  if (narrow) {
    twins.plain = page->findChild<QWidget*>(QStringLiteral("dashboardStat:Projects"));
    twins.withSubLabel = page->findChild<QWidget*>(QStringLiteral("dashboardStat:Words Written"));
  }
  std::function<void()> later;
  QWidget* communityGroup = statGroup(theme, QStringLiteral("Community"), communityStats, narrow, nullptr, page, &twins, &later);
  column->addWidget(communityGroup);
  // Filled only if statGroup really put the cards off. The group itself is in the column either
  // way, and belowFirstFrame measures down to it.
  if (later) {
    m_later.push_back(std::move(later));
    m_laterTop = communityGroup;
  }

  if (narrow) {
    auto* box = buildSidebar(true, page);
    column->addWidget(box);
  }
  // Takes up the spare height, so that the parts of a short page stay at the top.
  column->addStretch(1);
  return page;
}

// Builds the recent activity in one of two forms: a column of fixed width with its own scroll
// area, or a framed box that scrolls with the page.
QWidget* DashboardSection::buildSidebar(bool narrow, QWidget* parent) {
  const Theme& theme = themeOf(m_ref);
  auto* sidebar = new QFrame(parent);
  sidebar->setObjectName(QStringLiteral("activitySidebar"));
  if (narrow) {
    sidebar->setStyleSheet(QStringLiteral("QFrame#activitySidebar { border: 1px solid rgba(0,0,0,0.08); border-radius: 14px; }"));
  } else {
    sidebar->setFixedWidth(kSidebarWidth);
  }
  auto* column = new QVBoxLayout(sidebar);
  column->setContentsMargins(16, 16, 16, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* bolt = new QLabel(sidebar);
  bolt->setPixmap(materialIconPixmap(QStringLiteral("bolt"), kIndigo, 18, IconStyle::outlined, sidebar->devicePixelRatioF()));
  head->addWidget(bolt);
  head->addWidget(textLabel(QStringLiteral("Recent Activity"), sidebar, QStringLiteral("recentActivityTitle"), boldLook()));
  head->addStretch(1);
  auto* viewAll = new QPushButton(QStringLiteral("View all"), sidebar);
  viewAll->setObjectName(QStringLiteral("dashboardViewAll"));
  viewAll->setFlat(true);
  viewAll->setCursor(Qt::PointingHandCursor);
  // A shade darker than the page's indigo, so the small link stays readable on the sidebar.
  viewAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }"
                                        " QPushButton:focus { border: 1px solid %1; border-radius: 4px; }")
                             .arg(QColor::fromRgba(0xFF4F46E5).name()));
  connect(viewAll, &QPushButton::clicked, this,
          [this] { m_ref->notifier(requestedSectionProvider).set(QuorvantaSection::activityLog); });
  head->addWidget(viewAll);
  column->addLayout(head);
  auto* divider = new QFrame(sidebar);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
  column->addWidget(divider);

  // Stays null in the narrow form, and the code below uses that to choose the parent and the place
  // of the list.
  QScrollArea* scroll = nullptr;
  if (!narrow) {
    scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("activityScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
  }
  // Created under its final parent, so the rows are styled once, where they stay.
  auto* list = new QWidget(scroll ? scroll->viewport() : sidebar);
  list->setObjectName(QStringLiteral("activityEntries"));
  auto* entries = new QVBoxLayout(list);
  entries->setContentsMargins(0, 0, 0, 0);
  entries->setSpacing(12);
  const auto& log = m_watcher->watch(authorActivityLogProvider);
  // Equal stretches above and below keep a single message or the spinner in the middle of the
  // height.
  const auto centred = [list, entries](QWidget* w) {
    entries->addStretch(1);
    entries->addWidget(w, 0, Qt::AlignHCenter);
    entries->addStretch(1);
    (void)list;
  };
  // The error comes first, so it is shown even when an older value is still there. After it come
  // no value yet, an empty log and the rows.
  if (log.hasError()) {
    centred(textLabel(QStringLiteral("Could not load activity"), list, QStringLiteral("activityMessage"), inkLook(theme.softInk)));
  } else if (!log.value) {
    auto* spinner = new BusyRing(kIndigo, 18, 2, list);
    spinner->setObjectName(QStringLiteral("activitySpinner"));
    centred(spinner);
  } else if (log.value->empty()) {
    centred(textLabel(QStringLiteral("No recent activity"), list, QStringLiteral("activityMessage"), inkLook(theme.softInk)));
  } else {
    const Clock* clock = m_ref->read(clockProvider);
    // Read once for the whole list, so all rows measure their age from the same moment.
    const Timestamp now = clock ? clock->now() : Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    int shown = 0;
    for (const ActivityLog& entry : *log.value) {
      // Compares before counting: the first 20 entries see 0 to 19 and are drawn, and the next one
      // sees 20 and ends the loop. The entries are taken in the order the log delivers them.
      if (shown++ == kSidebarEntries) break;
      const EventComponentLook look = eventComponentLook(entry.component);
      auto* item = new QWidget(list);
      item->setObjectName(QStringLiteral("activityItem"));
      auto* itemRow = new QHBoxLayout(item);
      itemRow->setContentsMargins(0, 0, 0, 0);
      itemRow->setSpacing(10);
      itemRow->addWidget(iconTile(look.icon, look.iconStyle, look.color, 30, 16, item), 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* descriptionRow = new QHBoxLayout;
      auto* description = new ElidedLabel(entry.description, 2, item);
      description->setObjectName(QStringLiteral("activityDescription"));
      description->setTextFormat(Qt::PlainText);
      descriptionRow->addWidget(description, 1);
      auto* dot = new QLabel(item);
      dot->setFixedSize(6, 6);
      dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(look.color.name()));
      descriptionRow->addWidget(dot, 0, Qt::AlignTop);
      texts->addLayout(descriptionRow);
      // A missing and an empty sub-description are treated alike, so no blank line is left between
      // the description and the time.
      if (entry.subDescription && !entry.subDescription->isEmpty()) {
        auto* sub = new ElidedLabel(*entry.subDescription, 1, item);
        sub->setObjectName(QStringLiteral("activitySubDescription"));
        sub->setTextFormat(Qt::PlainText);
        applyTextLook(*sub, {{}, 12, 0, false, ink(theme.softInk)});
        texts->addWidget(sub);
      }
      texts->addWidget(textLabel(recentActivityTime(entry.timestamp, now), item, QStringLiteral("activityTime"),
                                 {{}, 11, 0, false, ink(theme.softInk)}));
      itemRow->addLayout(texts, 1);
      entries->addWidget(item);
    }
    // Keeps a few rows at the top, where the layout would otherwise spread them over the height.
    entries->addStretch(1);
  }
  if (scroll) {
    // The scroll area takes ownership of the list here.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
  } else {
    column->addWidget(list);
  }
  return sidebar;
}

}  // namespace qv
