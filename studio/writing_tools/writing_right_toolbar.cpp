/*
 * Builds the rail beside the editor: a strip that collapses it, an area for the active tool's
 * panel and a column of tool buttons with count badges. The active tool, the panel's open flag and
 * the rail's collapsed flag decide the view; clicks, requests and stored preferences change them
 * and then call _transition, which brings buttons, panel and widths into line. Badge counts arrive
 * separately, from the editor's state, its spell checker and a watched comment count, and refresh
 * just the buttons. Work that must wait for the event loop goes through _afterFrame.
 */
#include "studio/providers/quest_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "studio/writing_tools/writing_right_toolbar.h"

#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/components/editor_right_toolbar/rail_widgets.h"
#include "studio/frame/navigation/inner_shadow.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/preferences_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_panels/writing_tool_editor_access.h"
#include "studio/writing_tools/scaled_panel_host.h"
#include "studio/writing_tools/writing_panel_factory.h"
#include "studio/writing_tools/writing_tool_info.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

// Shared through a provider, so a rail built later starts from the state the last one left, before
// the preferences are read.
const state::Provider<std::shared_ptr<WritingRailMemory>> writingRailMemoryProvider(
    [](state::Ref&) { return std::make_shared<WritingRailMemory>(); }, {.name = QStringLiteral("writingRailMemoryProvider")});

namespace writing_right_toolbar_detail {
namespace {

constexpr std::chrono::milliseconds kSlide{220};
constexpr std::chrono::milliseconds kCrossFade{180};
constexpr int kPanelWidth = 320;
// On a narrow window the panel leaves this much to the rest of the row (the drawer's edge and the
// editor at its narrowest), and shows its layout smaller.
constexpr int kNarrowEditorRoom = 280;
// The floor for the shrunken panel: 320 * 0.5 keeps it 160 pixels wide even when the window offers
// less.
constexpr double kSmallestPanelScale = 0.5;
const QString kCollapsedKey = QStringLiteral("toolbar_rail_collapsed");
const QString kToolKey = QStringLiteral("toolbar_active_tool");
const QString kOpenKey = QStringLiteral("toolbar_panel_open");
const QColor kSpellBadge = QColor::fromRgba(0xFFD32F2F);

int atScale(double logical, double s) { return int(std::lround(logical * s)); }

constexpr std::chrono::milliseconds kLookChange{160};

// One tool of the rail: a 42·s square with the tool's icon and an optional count badge. Turning
// active or inactive changes its look over 160 ms; `onLookStep` follows each step (the shell's shadow).
class RailButton : public QToolButton {
 public:
  // The look's step callback tests onLookStep each time, because the rail assigns it after the
  // button has been constructed.
  RailButton(std::shared_ptr<state::Ref> ref, WritingTool tool, Clock* clock, QWidget* parent)
      : QToolButton(parent), m_tool(tool), m_look(clock, kLookChange, [this] {
          update();
          if (onLookStep) onLookStep();
        }),
        m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("writing-tool-") + writingToolName(tool));
    setToolTip(writingToolTitle(tool));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  // Runs on each rail refresh, so it returns early when nothing differs. The transition is told
  // the state before that test. m_scale starts at 0, so the first call with a real scale gets past
  // the test and sets the size.
  void setLook(bool active, double s, QString badge, QColor badgeColor) {
    m_look.setOn(active);
    if (active == m_active && s == m_scale && badge == m_badge && badgeColor == m_badgeColor) return;
    m_active = active;
    m_scale = s;
    m_badge = std::move(badge);
    m_badgeColor = badgeColor;
    setFixedSize(atScale(42, s), atScale(42, s));
    update();
  }
  bool active() const { return m_active; }
  // How far the look is from inactive (0) to active (1).
  double lookShare() const { return m_look.share(); }
  std::function<void()> onLookStep;
  const QString& badge() const { return m_badge; }
  QColor badgeColor() const { return m_badgeColor; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double look = m_look.share();
    // While a button fades out its look is still above 0, so the accent fill wins over the hover
    // fill until the fade has ended. Halfway through, the fill's opacity is 0.22 * 0.5 = 0.11.
    if (look > 0) {
      QColor fill = theme.accent;
      fill.setAlphaF(0.22 * look);
      QColor border(Qt::white);
      border.setAlphaF(0.12 * look);
      p.setPen(QPen(border, 1));
      p.setBrush(fill);
      p.drawRoundedRect(box, 12, 12);
    } else if (underMouse()) {
      QColor hover(Qt::white);
      hover.setAlphaF(0.05);
      p.setPen(Qt::NoPen);
      p.setBrush(hover);
      p.drawRoundedRect(box, 12, 12);
    }
    if (hasFocus()) {
      p.setPen(QPen(theme.accent, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    }
    const WritingToolIcon icon = writingToolIcon(m_tool);
    QColor color = theme.mist;
    // The icon brightens with the look, from 0.55 when inactive through 0.775 halfway to full
    // opacity when active.
    color.setAlphaF(0.55 + 0.45 * look);
    const int side = atScale(21, m_scale);
    p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2),
                 materialIconPixmap(icon.name, color, side, icon.style, devicePixelRatioF()));
    if (!m_badge.isEmpty()) {
      QFont f = font();
      f.setPixelSize(std::max(8, atScale(9, m_scale)));
      f.setBold(true);
      p.setFont(f);
      const int textWidth = QFontMetrics(f).horizontalAdvance(m_badge);
      const int h = atScale(14, m_scale);
      // The pill is never narrower than it is high, so a short count gives a circle. At scale 1,
      // text 12 pixels wide gives max(14, 12 + 8) = 20.
      const int w = std::max(h, textWidth + atScale(8, m_scale));
      // Anchored to the top right corner, so a longer count grows to the left over the icon.
      const QRect pill(width() - w, 0, w, h);
      p.setPen(Qt::NoPen);
      p.setBrush(m_badgeColor);
      p.drawRoundedRect(pill, h / 2.0, h / 2.0);
      p.setPen(Qt::white);
      p.drawText(pill, Qt::AlignCenter, m_badge);
    }
  }

 private:
  WritingTool m_tool;
  LookTransition m_look;
  bool m_active = false;
  double m_scale = 0;
  QString m_badge;
  QColor m_badgeColor;
  std::shared_ptr<state::Ref> m_ref;
};

// The strip left of the panel that collapses and expands the rail. Its tooltip comes 400 ms after
// the pointer arrives, timed on the studio's clock.
class CollapseToggle : public QWidget {
 public:
  CollapseToggle(std::shared_ptr<state::Ref> ref, std::function<void()> onTap, Clock* clock, QWidget* parent)
      : QWidget(parent), m_onTap(std::move(onTap)), m_clock(clock), m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("writingToolbarCollapseToggle"));
    setCursor(Qt::PointingHandCursor);
  }
  // The first call, or any call without a clock, sets the angle at once, so a new rail does not
  // open with a turning chevron. Later changes are animated. The chevronAngle property mirrors the
  // angle for code outside the class.
  void setCollapsed(bool collapsed, double s) {
    m_scale = s;
    setToolTip(collapsed ? QStringLiteral("Expand toolbar") : QStringLiteral("Collapse toolbar"));
    // The chevron points right while collapsed and turns half a turn to point left when expanded.
    const double target = collapsed ? 0.0 : 180.0;
    if (!m_known || !m_clock) {
      m_known = true;
      m_collapsed = collapsed;
      m_angle = target;
      setProperty("chevronAngle", m_angle);
      update();
      return;
    }
    // _refreshSizes calls this for window resizes and scale changes too; an unchanged state must
    // leave a running turn alone.
    if (collapsed == m_collapsed) return;
    m_collapsed = collapsed;
    // Starts from the angle now on screen, so reversing in the middle of a turn does not jump. The
    // new turn still takes the full kSlide.
    m_from = m_angle;
    m_target = target;
    m_turnStart = m_clock->monotonicMillis();
    m_turn = m_clock->repeating(std::chrono::milliseconds(16), [this] {
      // Progress comes from the time elapsed, not from counting ticks, so late ticks do not slow
      // the turn: 110 ms after the start t is 0.5, however many ticks have run.
      const double t = double(m_clock->monotonicMillis() - m_turnStart) / double(kSlide.count());
      // Past the end the exact target is used, so the chevron comes to rest at 0 or 180 degrees.
      m_angle = t >= 1.0 ? m_target : m_from + (m_target - m_from) * easeOutCubic(t);
      setProperty("chevronAngle", m_angle);
      update();
      if (t >= 1.0) m_turn.reset();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int tabHeight = atScale(44, m_scale);
    const QRectF tab(0, (height() - tabHeight) / 2.0, width(), tabHeight);
    QColor fill = theme.interfaceBlue;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tab, 4, 4);
    const int side = std::max(10, atScale(12, m_scale));
    const QPixmap chevron = materialIconPixmap(QStringLiteral("chevron_right"), theme.mist, side, IconStyle::round,
                                               devicePixelRatioF());
    // Moves the origin to the middle of the tab, so that the rotation turns the chevron about its
    // own centre.
    p.translate(width() / 2.0, tab.center().y());
    p.rotate(m_angle);
    p.drawPixmap(QPointF(-side / 2.0, -side / 2.0), chevron);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the strip is ignored, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
  }
  bool event(QEvent* event) override {
    switch (event->type()) {
      // Returning here keeps QWidget from showing its own tooltip as well. Without a clock the
      // Enter case starts no timer, so no tip appears.
      case QEvent::ToolTip: return true;  // shown by our own timer instead
      case QEvent::Enter:
        if (m_clock)
          m_tip = m_clock->singleShot(std::chrono::milliseconds(400), [this] {
            QToolTip::showText(mapToGlobal(rect().center()), toolTip(), this);
          });
        break;
      case QEvent::Leave:
        // Drops a timer still waiting, so a pointer that merely passes over the strip brings up no
        // tip after it has gone.
        m_tip.reset();
        QToolTip::hideText();
        break;
      default: break;
    }
    return QWidget::event(event);
  }

 private:
  std::function<void()> m_onTap;
  Clock* m_clock;
  std::unique_ptr<TimerHandle> m_tip;
  std::unique_ptr<TimerHandle> m_turn;
  bool m_known = false;
  bool m_collapsed = false;
  double m_angle = 0;
  double m_from = 0;
  double m_target = 0;
  std::int64_t m_turnStart = 0;
  double m_scale = 1.0;
  std::shared_ptr<state::Ref> m_ref;
};

// Keeps its one child at a fixed width and its own height; what lies beyond its width is clipped.
class PanelFrame : public QWidget {
 public:
  explicit PanelFrame(std::shared_ptr<state::Ref> ref) : m_ref(std::move(ref)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.fillRect(rect(), theme.interfaceBlue);
    QColor border(Qt::white);
    border.setAlphaF(0.08);
    // This line lies in the one pixel left margin that _refreshPanel gives the frame's layout, so
    // the header and the tool's panel do not cover it.
    p.fillRect(QRect(0, 0, 1, height()), border);
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

// Two missing editors count as the same and a missing one differs from a present one. The access
// object is asked only when both exist, since both are dereferenced for it.
bool sameEditor(const WritingToolEditorAccess& access, const std::shared_ptr<const DocumentEditorRef>& a,
                const std::shared_ptr<const DocumentEditorRef>& b) {
  if (!a || !b) return !a && !b;
  return access.sameEditor(*a, *b);
}

}  // namespace
}  // namespace writing_right_toolbar_detail

// The button sits in its shell, which paints the shadow. The layouts hold the shell, so showing or
// hiding a tool is done on the shell.
struct WritingRightToolbar::Button {
  InnerShadow* shell = nullptr;
  writing_right_toolbar_detail::RailButton* button = nullptr;
};

// The order matters: _resolveStart needs the memory object, _watchComments refreshes buttons that
// _build has made, and the final _transition registers its watches on m_watcher.
WritingRightToolbar::WritingRightToolbar(state::Ref& ref, WritingRightToolbarInputs inputs, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_inputs(std::move(inputs)) {
  setObjectName(QStringLiteral("writingRightToolbar"));
  m_sources = ref.read(writingToolSourcesProvider);
  m_access = ref.read(writingToolEditorAccessProvider);
  m_memory = ref.read(writingRailMemoryProvider);
  _resolveStart();
  _build();
  m_watcher = new state::ProviderWatcher(ref, this, [this] { _transition(); });
  _listenToRequests();
  _watchComments();
  // Both steps look up the editor's current state, so they wait until control has returned to the
  // event loop and the tab around the rail is no longer being constructed.
  _afterFrame([this] {
    _subscribeToTrackChanges();
    _subscribeToSpellChecker();
  });
  // The stored state arrives after the first frame, which shows the process memory.
  _afterFrame([this] { _applyPreferences(); });
  _transition();
}

// Cuts the connections while the members still exist. Left to QObject's destructor, they would end
// only after the members that the connected lambdas use had been destroyed.
WritingRightToolbar::~WritingRightToolbar() {
  disconnect(m_revisionConnection);
  disconnect(m_checkerSourceConnection);
  disconnect(m_checkerConnection);
  for (const auto& connection : m_requestConnections) disconnect(connection);
}

// ---- start and preferences ----

void WritingRightToolbar::_resolveStart() {
  // The remembered state goes before the config's initial values, which count only while the
  // memory is empty.
  m_railCollapsed = m_memory->lastRailCollapsed.value_or(m_inputs.railInitiallyCollapsed);
  m_panelOpen = m_memory->lastPanelOpen.value_or(m_inputs.panelInitiallyOpen);
  m_activeTool = _resolvePersistedTool(m_memory->lastToolIndex);
}

// Replaces the start state with the stored one and copies it to the process memory for rails built
// later. Without a preferences store the state from _resolveStart stays.
void WritingRightToolbar::_applyPreferences() {
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!prefs) return;
  const bool collapsed = prefs->getBool(writing_right_toolbar_detail::kCollapsedKey).value_or(m_inputs.railInitiallyCollapsed);
  const std::optional<int> index = prefs->getInt(writing_right_toolbar_detail::kToolKey);
  const bool open = prefs->getBool(writing_right_toolbar_detail::kOpenKey).value_or(true);
  *m_memory = WritingRailMemory{collapsed, index, open};
  m_railCollapsed = collapsed;
  // With no stored index the tool chosen at the start is kept, and is not reset to the initial
  // one.
  if (index) m_activeTool = _resolvePersistedTool(index);
  m_panelOpen = open;
  _transition();
}

// Falls back to the initial tool when there is no index, when the index matches no tool, and when
// it names an AI tool while AI is switched off. A stored value can therefore be passed in
// unchecked.
WritingTool WritingRightToolbar::_resolvePersistedTool(std::optional<int> index) const {
  if (!index) return m_inputs.initialTool;
  const auto tool = writingToolAt(*index);
  if (!tool) return m_inputs.initialTool;
  if (isAiWritingTool(*tool) && !_aiEnabled()) return m_inputs.initialTool;
  return *tool;
}

// A plain read that does not subscribe. _transition watches the same provider, which is how a
// change of the switch reaches the rail.
bool WritingRightToolbar::_aiEnabled() const { return m_ref->read(aiSwitchProvider); }
bool WritingRightToolbar::_questsEnabled() const { return m_ref->read(questsEnabledProvider); }

// Stores whatever the state members hold now, so callers change them first. The memory is written
// before the preferences are tried, and so is up to date even if the store is missing or throws.
void WritingRightToolbar::_savePrefs() {
  using namespace writing_right_toolbar_detail;
  const int index = writingToolIndex(m_activeTool);
  *m_memory = WritingRailMemory{m_railCollapsed, index, m_panelOpen};
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!prefs) return;
  // Not awaited and not reported: the process memory already holds the state.
  try {
    prefs->setBool(kCollapsedKey, m_railCollapsed);
    prefs->setInt(kToolKey, index);
    prefs->setBool(kOpenKey, m_panelOpen);
  } catch (...) {
  }
}

// ---- transitions ----

void WritingRightToolbar::_toggleTool(WritingTool tool) {
  // A click opens a closed panel or switches to another tool. A click on the tool whose panel is
  // already open changes none of the state.
  if (tool != m_activeTool || !m_panelOpen) {
    m_activeTool = tool;
    m_panelOpen = true;
  }
  _savePrefs();
  _transition();
}

// Serves requests from outside the rail. Tools whose buttons are hidden, because AI or quests are
// off, are refused before anything is scheduled.
void WritingRightToolbar::_openTool(WritingTool tool) {
  if (isAiWritingTool(tool) && !_aiEnabled()) return;
  if (tool == WritingTool::questTracker && !_questsEnabled()) return;
  _afterFrame([this, tool] {
    // Hooks up to the editor's current state again, so the change count is fresh when this tool is
    // asked for.
    if (tool == WritingTool::trackChanges) _subscribeToTrackChanges();
    // A request closes the panel only if its tool is in full view. With comments open but the rail
    // collapsed, a request for comments expands the rail and keeps the panel open.
    if (tool == m_activeTool && m_panelOpen && !m_railCollapsed) {
      m_panelOpen = false;
    } else {
      m_activeTool = tool;
      m_panelOpen = true;
      m_railCollapsed = false;
    }
    _savePrefs();
    _transition();
  });
}

void WritingRightToolbar::_openSearchForTyping() {
  // Ctrl+F opens the search (it never closes an open one) and puts the caret in its field, so the word
  // typed next is searched for, not written into the manuscript.
  _afterFrame([this] {
    m_activeTool = WritingTool::search;
    m_panelOpen = true;
    m_railCollapsed = false;
    _savePrefs();
    _transition();
    // _transition has built the panel by now, so its field can be searched for directly. If the
    // panel has no line edit, the focus stays where it was.
    if (QWidget* panel = panelContent()) {
      if (auto* field = panel->findChild<QLineEdit*>()) {
        field->setFocus(Qt::ShortcutFocusReason);
        // Selecting the old text lets the next typed word replace it.
        field->selectAll();
      }
    }
  });
}

// The active tool is kept and saved, though its button loses the active look while the panel is
// closed.
void WritingRightToolbar::closePanel() {
  m_panelOpen = false;
  _savePrefs();
  _transition();
}

// Leaves the panel's open flag alone, so expanding the rail again brings back the arrangement from
// before the collapse.
void WritingRightToolbar::toggleRail() {
  m_railCollapsed = !m_railCollapsed;
  _savePrefs();
  _transition();
}

void WritingRightToolbar::_onOpenWorldNodeRequest(std::optional<Uuid> nodeId) {
  // An empty request changes nothing. The node of the last real request stays in
  // m_focusWorldNodeId and is handed to the panel on each refresh.
  if (!nodeId) return;
  const Uuid id = *nodeId;
  _afterFrame([this, id] {
    m_activeTool = WritingTool::world;
    m_panelOpen = true;
    m_focusWorldNodeId = id;
    _savePrefs();
    _transition();
  });
}

void WritingRightToolbar::_onToggleToolbarRequest() { toggleRail(); }

// Drops the old connections first, so calling this again does not make one request arrive twice.
// Either sender may be null and is then skipped.
void WritingRightToolbar::_listenToRequests() {
  for (const auto& connection : m_requestConnections) disconnect(connection);
  m_requestConnections.clear();
  if (WritingToolRequests* requests = m_inputs.requests) {
    m_requestConnections.push_back(connect(requests, &WritingToolRequests::openTrackChangesRequested, this,
                                           [this](int) { _openTool(WritingTool::trackChanges); }));
    m_requestConnections.push_back(connect(requests, &WritingToolRequests::openCommentsRequested, this,
                                           [this](int) { _openTool(WritingTool::comments); }));
    m_requestConnections.push_back(connect(requests, &WritingToolRequests::openSearchRequested, this,
                                           [this](int) { _openSearchForTyping(); }));
    m_requestConnections.push_back(connect(requests, &WritingToolRequests::openToolRequested, this,
                                           [this](const WritingToolRequest& request) { _openTool(request.tool); }));
    m_requestConnections.push_back(connect(requests, &WritingToolRequests::toggleToolbarRequested, this,
                                           [this](int) { _onToggleToolbarRequest(); }));
  }
  if (WorldNodeRequestChannel* channel = m_inputs.worldNodeRequests) {
    m_requestConnections.push_back(connect(channel, &WorldNodeRequestChannel::changed, this,
                                           [this](std::optional<Uuid> id) { _onOpenWorldNodeRequest(id); }));
  }
}

// The comparisons need the old inputs, so they are made before the move overwrites them. The
// initial tool and flags in later inputs do not move the rail by themselves; they serve as
// fallbacks.
void WritingRightToolbar::setInputs(WritingRightToolbarInputs next) {
  const bool channelsChanged = next.requests != m_inputs.requests || next.worldNodeRequests != m_inputs.worldNodeRequests;
  const bool sceneChanged = next.sceneId != m_inputs.sceneId;
  const bool editorChanged = !writing_right_toolbar_detail::sameEditor(*m_access, next.editorRef, m_inputs.editorRef);
  m_inputs = std::move(next);
  if (channelsChanged) _listenToRequests();
  if (sceneChanged) _watchComments();
  // The change count is taken per scene, so a new scene needs this even when the editor is the
  // same.
  if (sceneChanged || editorChanged) {
    _afterFrame([this] {
      _subscribeToTrackChanges();
      _subscribeToSpellChecker();
    });
  }
  // Runs even if neither scene nor editor changed, because the chapter may have.
  _refreshPanel();
}

// A zero timer runs the step on a later pass of the event loop. With this object as its context
// the step is dropped if the toolbar is destroyed first, so steps may capture `this`.
void WritingRightToolbar::_afterFrame(std::function<void()> step) {
  QTimer::singleShot(0, this, std::move(step));
}

// ---- badges ----

QObject* WritingRightToolbar::_editorState() const {
  return m_inputs.editorRef ? m_access->currentState(*m_inputs.editorRef) : nullptr;
}

// Reconnects only when the editor's state object is a different one, but recounts in any case,
// since the scene may have changed under the same editor.
void WritingRightToolbar::_subscribeToTrackChanges() {
  QObject* state = _editorState();
  if (state != m_revisionSource.data()) {
    disconnect(m_revisionConnection);
    m_revisionConnection = {};
    m_revisionSource = state;
    if (state) m_revisionConnection = m_access->onRevisionChanged(state, this, [this] { _updateTrackChangesCount(); });
  }
  _updateTrackChangesCount();
}

// The count is read when the deferred step runs, not when the signal arrives. Several revisions in
// a row may schedule several steps, but the rail is redrawn only when the number differs.
void WritingRightToolbar::_updateTrackChangesCount() {
  _afterFrame([this] {
    QObject* state = _editorState();
    const int count = state ? m_access->trackedChangeCount(state, m_inputs.sceneId) : 0;
    if (count == m_trackChangesCount) return;
    m_trackChangesCount = count;
    _refreshRail();
  });
}

// Listens in two layers: the editor state reports which checker is active, and
// _onActiveSpellCheckerChanged then listens to that checker's issues. The direct call at the end
// picks up a checker that was active before the connection was made.
void WritingRightToolbar::_subscribeToSpellChecker() {
  QObject* state = _editorState();
  if (state == m_checkerSource.data()) return;
  disconnect(m_checkerSourceConnection);
  m_checkerSourceConnection = {};
  m_checkerSource = state;
  if (state)
    m_checkerSourceConnection =
        m_access->onActiveSpellCheckerChanged(state, this, [this] { _onActiveSpellCheckerChanged(); });
  _onActiveSpellCheckerChanged();
}

// Moves the issue connection to the new checker, or just drops it when there is none, and recounts
// so the badge does not keep the old checker's number.
void WritingRightToolbar::_onActiveSpellCheckerChanged() {
  SceneSpellChecker* checker = m_checkerSource ? m_access->activeSpellChecker(m_checkerSource) : nullptr;
  if (checker == m_checker) return;
  disconnect(m_checkerConnection);
  m_checkerConnection = {};
  m_checker = checker;
  if (checker) m_checkerConnection = m_sources->onSpellIssuesChanged(*checker, this, [this] { _updateSpellErrorCount(); });
  _updateSpellErrorCount();
}

void WritingRightToolbar::_updateSpellErrorCount() {
  _afterFrame([this] {
    // Read through the editor, which owns the checker: a checker it dropped is never touched.
    SceneSpellChecker* checker = m_checkerSource ? m_access->activeSpellChecker(m_checkerSource) : nullptr;
    // Counts only if the active checker is also the one being listened to; otherwise the count is
    // 0. m_checker is compared here but not dereferenced.
    const int count = checker && checker == m_checker ? m_sources->spellIssueCount(*checker) : 0;
    if (count == m_spellErrorCount) return;
    m_spellErrorCount = count;
    _refreshRail();
  });
}

// Starts over for the current scene: the old watcher goes, and the count is emptied so the badge
// does not show the previous scene's number while the new one loads.
void WritingRightToolbar::_watchComments() {
  delete m_commentsWatcher;
  m_commentsWatcher = nullptr;
  m_commentCount.reset();
  if (!m_inputs.sceneId) {
    _refreshRail();
    return;
  }
  const Uuid sceneId = *m_inputs.sceneId;
  auto recount = [this, sceneId] {
    // The member is null until the new watcher has been assigned, so a call that came before that
    // would have nothing to read through.
    if (!m_commentsWatcher) return;
    const auto value = m_sources->sceneCommentCount(*m_commentsWatcher, sceneId);
    // Without data the count is empty, which badgeText treats as 0.
    std::optional<int> count = value.hasData() && value.value ? value.value : std::nullopt;
    if (count == m_commentCount) return;
    m_commentCount = count;
    _refreshRail();
  };
  m_commentsWatcher = new state::ProviderWatcher(*m_ref, this, recount);
  // The first call fills in the count and passes the watcher to its source; later calls come from
  // the watcher.
  recount();
}

// ---- view ----

void WritingRightToolbar::_build() {
  using namespace writing_right_toolbar_detail;
  Clock* clock = m_ref->read(clockProvider);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_toggle = new CollapseToggle(m_ref, [this] { toggleRail(); }, clock, this);
  row->addWidget(m_toggle);

  auto* area = new RailClipArea(this);
  area->setObjectName(QStringLiteral("writingToolbarPanelArea"));
  m_panelArea = area;
  // The host keeps the panel's full width while the area around it changes width, so the slide
  // uncovers the panel without squeezing its layout.
  m_host = new ScaledPanelHost(kPanelWidth, area);
  area->inner = m_host;
  row->addWidget(m_panelArea);

  m_railArea = new QWidget(this);
  m_railArea->setObjectName(QStringLiteral("writingToolbarRailArea"));
  RailColumn* column = RailColumn::fill(
      m_ref, m_railArea, {.column = QMargins(0, 8, 0, 12), .columnSpacing = 6, .listSpacing = 6}, false);
  column->setObjectName(QStringLiteral("writingToolbarRailColumn"));
  QVBoxLayout* columnLayout = column->columnLayout();
  QVBoxLayout* listLayout = column->list();
  QWidget* list = listLayout->parentWidget();

  for (int i = 0; i < kWritingToolCount; ++i) {
    const WritingTool tool = *writingToolAt(i);
    // Settings goes into the column outside the list, at the foot of the rail; the other tools
    // share the list.
    const bool foot = tool == WritingTool::settings;
    QWidget* owner = foot ? column : list;
    auto* button = new RailButton(m_ref, tool, clock, nullptr);
    auto* shell = new InnerShadow(button, {12, 12, 12, 12}, Qt::transparent, 0, QPointF(), owner);
    // The shadow belongs to the shell but follows the button's look, so it must be set again at
    // each step of the fade.
    button->onLookStep = [this, shell, button] { _applyRailShadow(shell, button->lookShare()); };
    connect(button, &QToolButton::clicked, this, [this, tool] { _toggleTool(tool); });
    if (foot) {
      columnLayout->addWidget(shell, 0, Qt::AlignHCenter);
    } else {
      listLayout->addWidget(shell, 0, Qt::AlignHCenter);
    }
    m_buttons[tool] = std::make_unique<Button>(Button{shell, button});
  }
  // Takes up the spare height, so the buttons stay together at the top of the list.
  listLayout->addStretch(1);
  row->addWidget(m_railArea);

  // Panel and rail have separate animators because either can change alone. Both use kSlide, like
  // the chevron's turn, so a collapse moves as one.
  m_panelWidth = new RailWidthAnimator(m_panelArea, clock, kSlide);
  m_railWidth = new RailWidthAnimator(m_railArea, clock, kSlide);
}

// Also the callback of m_watcher, so a change of scale, AI switch or quest setting ends up here.
// The scale is read first because the button sizes and the widths derive from it.
void WritingRightToolbar::_transition() {
  if (m_watcher) {
    m_watcher->watch(uiScaleProvider);  // a new display scale lays the rail and the panel out again
    m_scale = themeOf(m_ref).scale;
    m_watcher->watch(aiSwitchProvider);
    m_watcher->watch(questsEnabledProvider);
  }
  _refreshRail();
  _refreshPanel();
  _refreshSizes();
}

QString WritingRightToolbar::badgeText(WritingTool tool) const {
  switch (tool) {
    // Without a scene the count is taken as 0, whatever m_commentCount holds.
    case WritingTool::comments: return railBadgeText(m_inputs.sceneId ? m_commentCount.value_or(0) : 0);
    case WritingTool::trackChanges: return railBadgeText(m_trackChangesCount);
    case WritingTool::spellcheck: return railBadgeText(m_spellErrorCount);
    default: return {};
  }
}

QColor WritingRightToolbar::badgeColor(WritingTool tool) const {
  const Theme& theme = themeOf(m_ref);
  return tool == WritingTool::spellcheck ? writing_right_toolbar_detail::kSpellBadge : theme.accent;
}

void WritingRightToolbar::_refreshRail() {
  using namespace writing_right_toolbar_detail;
  if (m_buttons.empty()) return;
  ++m_railRefreshes;
  const bool ai = _aiEnabled();
  const bool quests = _questsEnabled();
  const double s = m_scale;
  for (auto& [tool, entry] : m_buttons) {
    bool shown = true;
    if (tool == WritingTool::questTracker) shown = quests;
    if (isAiWritingTool(tool)) shown = ai;
    entry->shell->setVisible(shown);
    // A closed panel leaves no button active, although m_activeTool still names a tool.
    const bool active = tool == m_activeTool && m_panelOpen;
    entry->button->setLook(active, s, badgeText(tool), badgeColor(tool));
    // The shell must match the size the button gives itself in setLook. Hidden tools are sized
    // too, so they fit as soon as they are shown.
    entry->shell->setFixedSize(atScale(42, s), atScale(42, s));
    _applyRailShadow(entry->shell, entry->button->lookShare());
  }
}

void WritingRightToolbar::_applyRailShadow(InnerShadow* shell, double look) {
  const double s = m_scale;
  // Opacity follows the look and geometry follows the scale: at look 0.5 the alpha is 64, and at
  // look 0 the shadow is fully transparent.
  shell->setShadow({12, 12, 12, 12}, QColor(0, 0, 0, int(std::lround(128 * look))), 6 * s, QPointF(0, 1.5 * s));
}

// Has three outcomes: a closed panel is emptied, a panel with the same identity gets the new
// inputs through its updater, and a different identity replaces the content below the header.
void WritingRightToolbar::_refreshPanel() {
  using namespace writing_right_toolbar_detail;
  if (!m_panelOpen) {
    // A closed panel holds nothing: its panels (and their timers) end now.
    m_host->setContent(nullptr);
    // These pointed into the content just removed. Clearing the identity as well makes the next
    // opening build a new panel and not take the update path.
    m_panelFrame = nullptr;
    m_header = nullptr;
    m_panelIdentity.clear();
    m_panelUpdate = nullptr;
    return;
  }
  // Frame and header are made once per opening and stay while the user switches tools; just the
  // title and the content below change.
  if (!m_panelFrame) {
    auto* frame = new PanelFrame(m_ref);
    frame->setObjectName(QStringLiteral("writingToolPanel"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PanelHeader(themeOf(m_ref), QString(), [this] { closePanel(); }, frame);
    column->addWidget(m_header);
    m_panelFrame = frame;
    m_host->setContent(frame);
  }
  m_header->title()->setText(writingToolTitle(m_activeTool));
  WritingPanelInputs inputs{m_inputs.sceneId, m_inputs.chapter, m_inputs.editorRef, m_focusWorldNodeId};
  // Built from tool and scene alone, so a new chapter, editor or focused node reaches the existing
  // panel through its updater and does not rebuild it.
  const QString identity = writingToolPanelIdentity(m_activeTool, m_inputs.sceneId);
  auto* column = static_cast<QVBoxLayout*>(m_panelFrame->layout());
  if (identity == m_panelIdentity) {
    if (m_panelUpdate) m_panelUpdate(inputs);
    return;
  }
  // Item 0 of the column is the header and item 1 the tool's panel, an order panelContent relies
  // on too.
  if (QLayoutItem* old = column->count() > 1 ? column->takeAt(1) : nullptr) {
    if (QWidget* widget = old->widget()) {
      widget->hide();
      // Deleted later because the switch may have started in a signal from this very widget. It is
      // hidden first so it does not show beside its successor.
      widget->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from the widget and has to be deleted
    // on its own.
    delete old;
  }
  WritingPanel panel = buildWritingToolPanel(*m_ref, m_activeTool, inputs, m_panelFrame);
  m_panelIdentity = identity;
  m_panelUpdate = panel.update;
  if (panel.widget) {
    panel.widget->setProperty("panelIdentity", identity);
    column->addWidget(panel.widget, 1);
    panel.widget->show();
    // Fades in the tool's content alone; header and frame stay steady.
    fadeIn(panel.widget, m_ref->read(clockProvider), kCrossFade);
  }
}

// Null while the panel is closed, and also when the builder returned no widget, since the column
// then holds just the header.
QWidget* WritingRightToolbar::panelContent() const {
  if (!m_panelFrame) return nullptr;
  auto* column = m_panelFrame->layout();
  if (!column || column->count() < 2) return nullptr;
  return column->itemAt(1)->widget();
}

// Wide windows use the plain scale. On a narrow one the panel gets what the strip, the rail and
// the editor's minimum leave: at scale 1 a 600 pixel window leaves 600 - 28 - 50 - 280 = 242, so
// the scale is 242 / 320, about 0.76. A 400 pixel window would give 0.13 and is held at 0.5.
double WritingRightToolbar::panelScale() const {
  using namespace writing_right_toolbar_detail;
  if (!m_narrow) return m_scale;
  const int room = window()->width() - atScale(28, m_scale) - atScale(50, m_scale) - kNarrowEditorRoom;
  return std::clamp(double(room) / kPanelWidth, kSmallestPanelScale, m_scale);
}

// The width the area slides to: 0 when hidden, otherwise 320 at the panel's scale, such as 400 at
// 1.25.
int WritingRightToolbar::panelTargetWidth() const {
  return panelVisible() ? writing_right_toolbar_detail::atScale(writing_right_toolbar_detail::kPanelWidth, panelScale()) : 0;
}

// The top-level window can differ from the one known at construction, so the resize filter is
// moved when the rail is shown in another window. Showing it again in the same window adds no
// second filter.
void WritingRightToolbar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_window == window()) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window();
  m_window->installEventFilter(this);
  _refreshSizes();
}

bool WritingRightToolbar::eventFilter(QObject* watched, QEvent* event) {
  // A narrow window's width decides how much of it the panel may take.
  if (watched == m_window && event->type() == QEvent::Resize) _refreshSizes();
  return QWidget::eventFilter(watched, event);
}

// The full rail is 50 logical pixels wide, 63 at scale 1.25.
int WritingRightToolbar::railTargetWidth() const {
  return m_railCollapsed ? 0 : writing_right_toolbar_detail::atScale(50, m_scale);
}

void WritingRightToolbar::_refreshSizes() {
  using namespace writing_right_toolbar_detail;
  const double s = m_scale;
  // Set before anything else is sized, because panelScale reads it.
  m_narrow = isMobileScreen(this);
  m_toggle->setFixedWidth(atScale(m_narrow ? 28 : 14, s));
  static_cast<CollapseToggle*>(m_toggle)->setCollapsed(m_railCollapsed, s);
  auto* area = static_cast<RailClipArea*>(m_panelArea);
  const double panel = panelScale();
  // The inner width is the final one even while the outer area is still sliding; place() then
  // applies it.
  area->innerWidth = atScale(kPanelWidth, panel);
  area->place();
  m_host->setScale(panel);
  // The column keeps its full width while the area around it animates, so the buttons are cut off
  // at the edge and not squashed.
  m_railArea->layout()->itemAt(0)->widget()->setFixedWidth(atScale(50, s));
  // Targets are computed from the current state, so a call in the middle of a slide simply sets
  // the new goal.
  m_panelWidth->animateTo(panelTargetWidth());
  m_railWidth->animateTo(railTargetWidth());
}

// Null for a tool without a button, which callers must test for.
QAbstractButton* WritingRightToolbar::railButton(WritingTool tool) const {
  auto it = m_buttons.find(tool);
  return it == m_buttons.end() ? nullptr : it->second->button;
}

double WritingRightToolbar::railButtonLook(WritingTool tool) const {
  auto it = m_buttons.find(tool);
  return it == m_buttons.end() ? 0.0 : it->second->button->lookShare();
}

}  // namespace qv
