/*
 * Builds the folding tool strip of a screenplay tab and drives it from a few values: the active
 * panel, whether it is open, whether the strip is collapsed, and the display scale. Clicks and
 * public calls change those values and then call render(), which restyles the buttons and sends
 * both width animators to their new targets. Switching the page in the stack is a separate step,
 * showActiveView(), needed after the active panel or its view changes. The constructor creates the
 * widgets, the animators and the watcher before its first render(), which uses them without null
 * checks.
 */
#include "studio/screenplay/screenplay_right_toolbar.h"

#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/components/editor_right_toolbar/rail_widgets.h"
#include "studio/frame/navigation/inner_shadow.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace screenplay_right_toolbar_detail {
namespace {

// Shared by the chevron and both width animators, so the turn and the slide take the same time.
constexpr std::chrono::milliseconds kSlide{220};
constexpr std::chrono::milliseconds kFade{180};
constexpr int kButtonSize = 42;
constexpr int kIconSize = 21;

// Rounds to the nearest whole pixel, halves away from zero: 42 at scale 1.25 is 52.5 and becomes
// 53.
int atScale(double logical, double s) { return int(std::lround(logical * s)); }

struct PanelLook {
  const char* name;
  const char* label;
  const char* icon;
  IconStyle style;
};

const PanelLook& lookOf(ScreenplayToolbarPanel panel) {
  // Indexed by the enum's value, so the rows must stay in the order of ScreenplayToolbarPanel and
  // a new panel needs a row at the same position. For example, review has value 6 and takes the
  // seventh row.
  static const PanelLook looks[] = {
      {"inspector", "Inspector", "tune", IconStyle::round},
      {"goals", "Goals & Insights", "insights", IconStyle::round},
      {"outline", "Outline", "format_list_bulleted", IconStyle::round},
      {"beats", "Beat Board", "view_quilt", IconStyle::outlined},
      {"series", "Season Board", "view_kanban", IconStyle::outlined},
      {"bible", "Series Bible", "menu_book", IconStyle::outlined},
      {"review", "Review & History", "rate_review", IconStyle::outlined},
      {"document", "Document", "description", IconStyle::outlined},
  };
  return looks[int(panel)];
}

// The strip that folds the rail: a small tab whose chevron turns half a turn between the states.
class CollapseToggle : public QWidget {
 public:
  CollapseToggle(std::shared_ptr<state::Ref> ref, Clock* clock, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_clock(clock), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("screenplay-toolbar-toggle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  void setCollapsed(bool collapsed) {
    // Set before the early return below: the first call with false finds the target already at 0
    // and would otherwise leave the toggle without a tooltip.
    setToolTip(collapsed ? QStringLiteral("Expand toolbar") : QStringLiteral("Collapse toolbar"));
    const double target = collapsed ? 180.0 : 0.0;
    // render() calls this on every pass, so an unchanged target must not restart a turn that is
    // under way.
    if (target == m_target) return;
    m_target = target;
    // Starts from the angle now drawn, not from the old end point. A toggle tapped again at 90
    // degrees turns back from 90 without a jump.
    m_from = m_angle;
    m_began = m_clock->monotonicMillis();
    m_timer = m_clock->repeating(std::chrono::milliseconds(16), [this] { step(); });
  }
  double angle() const { return m_angle; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tab keeps 14 by 40 pixels at the right edge, centred in height. In a widget 28 wide it
    // starts at x = 14, and the clear strip to its left still takes taps.
    const QRectF tab(width() - 14, (height() - 40) / 2.0, 14, 40);
    QPainterPath path;
    // Traced from the top right, round the two left corners with a radius of 6; the right corners
    // stay square against the panel.
    path.moveTo(tab.topRight());
    path.lineTo(tab.left() + 6, tab.top());
    path.quadTo(tab.topLeft(), QPointF(tab.left(), tab.top() + 6));
    path.lineTo(tab.left(), tab.bottom() - 6);
    path.quadTo(tab.bottomLeft(), QPointF(tab.left() + 6, tab.bottom()));
    path.lineTo(tab.bottomRight());
    path.closeSubpath();
    p.fillPath(path, theme.interfaceBlue);
    // Points left while expanded; the half turn makes it point right while collapsed.
    const QPixmap chevron = materialIconPixmap(QStringLiteral("chevron_left"), theme.mist, 14,
                                               IconStyle::round, devicePixelRatioF());
    // With the origin at the tab's centre, drawing the 14-pixel icon from (-7, -7) makes it turn
    // about its own middle.
    p.translate(tab.center());
    p.rotate(m_angle);
    p.drawPixmap(QPointF(-7, -7), chevron);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go outside the widget cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      m_onTap();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void step() {
    // Progress is elapsed time over 220 ms, so 110 ms gives 0.5. The cap at 1 keeps a late tick
    // from going past the end.
    const double t = std::min(1.0, double(m_clock->monotonicMillis() - m_began) / double(kSlide.count()));
    m_angle = m_from + (m_target - m_from) * easeOutCubic(t);
    if (t >= 1.0) m_timer.reset();
    update();
  }

  std::shared_ptr<state::Ref> m_ref;
  Clock* m_clock;
  std::function<void()> m_onTap;
  // In degrees: 0 is expanded, 180 collapsed. paintEvent() draws this value, while m_from and
  // m_target are the ends of the current turn.
  double m_angle = 0;
  double m_from = 0;
  double m_target = 0;
  std::int64_t m_began = 0;
  std::unique_ptr<TimerHandle> m_timer;
};

}  // namespace
}  // namespace screenplay_right_toolbar_detail

namespace srt = screenplay_right_toolbar_detail;

QString screenplayToolbarPanelName(ScreenplayToolbarPanel panel) {
  return QString::fromLatin1(srt::lookOf(panel).name);
}

QString screenplayToolbarPanelLabel(ScreenplayToolbarPanel panel) {
  return QString::fromLatin1(srt::lookOf(panel).label);
}

ScreenplayRightToolbar::ScreenplayRightToolbar(state::Ref& ref, Panels panels, ScreenplayToolbarPanel initialPanel,
                                               QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_panels(std::move(panels)), m_active(initialPanel) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("screenplayRightToolbar"));
  const bool hasInitial = std::any_of(m_panels.begin(), m_panels.end(),
                                      [&](const auto& entry) { return entry.first == initialPanel; });
  // With no panels at all the requested one stays active; it has no view, so the empty page is
  // shown.
  if (!hasInitial && !m_panels.empty()) m_active = m_panels.front().first;
  m_clock = ref.read(clockProvider);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_toggle = new srt::CollapseToggle(m_ref, m_clock, [this] { toggleCollapsed(); }, this);
  row->addWidget(m_toggle);

  auto* area = new RailClipArea(this);
  area->setObjectName(QStringLiteral("screenplayToolbarPanelArea"));
  area->innerWidth = kPanelWidth;
  m_panelArea = area;
  // Placed by setGeometry() in render() at the full panel width. While the area around it narrows,
  // the panel is cut off instead of having its contents squeezed.
  m_panelFrame = new QWidget(area);
  m_panelFrame->setObjectName(QStringLiteral("screenplayToolbarPanel"));
  m_panelFrame->setAttribute(Qt::WA_StyledBackground, true);
  // The panels sit on the dark surface: their plain texts are in the mist, not the page's ink.
  m_panelFrame->setStyleSheet(QStringLiteral("#screenplayToolbarPanel { background: %1; border-left: 1px solid %2; }"
                                             "#screenplayToolbarPanel QLabel { color: %3; }")
                                  .arg(cssColor(theme.surface1), cssColor(theme.surface3),
                                       cssColor(theme.mist)));
  area->inner = m_panelFrame;
  auto* frame = new QVBoxLayout(m_panelFrame);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  m_header = new QWidget(m_panelFrame);
  m_header->setFixedHeight(kHeaderHeight);
  auto* header = new QHBoxLayout(m_header);
  header->setContentsMargins(16, 0, 8, 0);
  m_title = new QLabel(m_header);
  m_title->setObjectName(QStringLiteral("screenplayToolbarPanelTitle"));
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  // A widget's own style sheet wins over an ancestor's in Qt, so the title keeps this colour
  // despite the frame's rule for labels.
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(readableOn(theme.accent, theme.surface1))));
  header->addWidget(m_title, 1);
  m_close = new QToolButton(m_header);
  m_close->setObjectName(QStringLiteral("screenplayToolbarPanelClose"));
  m_close->setToolTip(QStringLiteral("Close"));
  m_close->setAutoRaise(true);
  m_close->setIcon(materialIcon(QStringLiteral("chevron_right"), theme.mist, 18, IconStyle::round));
  connect(m_close, &QToolButton::clicked, this, [this] { closePanel(); });
  header->addWidget(m_close);
  frame->addWidget(m_header);
  m_stack = new QStackedWidget(m_panelFrame);
  // Stands in for an active panel that has no view, so the stack has a page to show in that case
  // too.
  m_empty = new QWidget(m_stack);
  m_stack->addWidget(m_empty);
  frame->addWidget(m_stack, 1);
  row->addWidget(m_panelArea);

  m_railArea = new QWidget(this);
  m_railArea->setObjectName(QStringLiteral("screenplayToolbarRailArea"));
  m_buttons = RailColumn::fill(m_ref, m_railArea,
                               {.column = QMargins(0, 8, 0, 12), .list = QMargins(4, 0, 4, 0), .listSpacing = 4}, false)
                  ->list();
  // Takes the spare height below the buttons. rebuildButtons() inserts from index 0, which keeps
  // the buttons above it.
  m_buttons->addStretch(1);
  row->addWidget(m_railArea);

  m_panelWidth = new RailWidthAnimator(m_panelArea, m_clock, srt::kSlide);
  m_railWidth = new RailWidthAnimator(m_railArea, m_clock, srt::kSlide);
  // render() registers its watch through this object, so it must exist before the first render()
  // below.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  rebuildButtons();
  for (const auto& [panel, view] : m_panels) {
    if (view) m_stack->addWidget(view);
  }
  render();
  // Sets the widths at once so that the strip appears without sliding in. This has to follow
  // render(), which fills m_scale: at scale 1.25 the panel target is 400, not 320.
  m_panelWidth->jumpTo(panelTargetWidth());
  m_railWidth->jumpTo(railTargetWidth());
  showActiveView(false);
}

ScreenplayRightToolbar::~ScreenplayRightToolbar() = default;

void ScreenplayRightToolbar::setPanels(Panels panels) {
  for (const auto& [panel, view] : m_panels) {
    // Compared by widget, not by panel, so a view handed back under another panel is kept.
    const bool kept = std::any_of(panels.begin(), panels.end(), [&](const auto& e) { return e.second == view; });
    if (view && !kept) view->deleteLater();
  }
  m_panels = std::move(panels);
  for (const auto& [panel, view] : m_panels) {
    // A view kept from the old list is already a page of the stack and must not be added twice.
    if (view && m_stack->indexOf(view) < 0) m_stack->addWidget(view);
  }
  rebuildButtons();
  render();
  // The active panel is not checked against the new list; if it is missing there, the empty page
  // is shown.
  showActiveView(false);
}

void ScreenplayRightToolbar::setPanelView(ScreenplayToolbarPanel panel, QWidget* view) {
  for (auto& entry : m_panels) {
    if (entry.first != panel) continue;
    // Without this return, passing the current view again would schedule the deletion of the very
    // widget that is to stay.
    if (entry.second == view) return;
    // Deletion waits for the event loop, so the old page is still in the stack while
    // showActiveView() below switches away from it.
    if (entry.second) entry.second->deleteLater();
    entry.second = view;
    if (view) m_stack->addWidget(view);
    if (panel == m_active) showActiveView(false);
    return;
  }
}

// Null means that the panel is not listed, that it has no view, or that its view was destroyed,
// since the list holds QPointers.
QWidget* ScreenplayRightToolbar::panelView(ScreenplayToolbarPanel panel) const {
  for (const auto& [key, view] : m_panels) {
    if (key == panel) return view;
  }
  return nullptr;
}

QToolButton* ScreenplayRightToolbar::railButton(ScreenplayToolbarPanel panel) const {
  for (const Button& b : m_buttonList) {
    if (b.panel == panel) return b.button;
  }
  return nullptr;
}

int ScreenplayRightToolbar::toggleWidth() const {
  // The narrow-screen width is twice the normal one, 28 against 14, which gives a larger area to
  // tap.
  return srt::atScale(isMobileScreen(this) ? kNarrowToggleWidth : kToggleWidth, m_scale);
}

int ScreenplayRightToolbar::panelTargetWidth() const {
  // Collapsing hides the panel without clearing m_panelOpen, so expanding again brings back a
  // panel that was open.
  return m_panelOpen && !m_collapsed ? srt::atScale(kPanelWidth, m_scale) : 0;
}

int ScreenplayRightToolbar::railTargetWidth() const { return m_collapsed ? 0 : srt::atScale(kRailWidth, m_scale); }

void ScreenplayRightToolbar::selectPanel(ScreenplayToolbarPanel panel) {
  // Must be read before m_active is overwritten. Pressing the active panel's button opens or
  // unfolds the strip but never closes it, and runs no fade.
  const bool changed = panel != m_active;
  m_active = panel;
  m_panelOpen = true;
  m_collapsed = false;
  render();
  if (changed) showActiveView(true);
}

void ScreenplayRightToolbar::closePanel() {
  // m_active stays, so the panel's page is still current in the stack when it is opened again.
  m_panelOpen = false;
  render();
}

void ScreenplayRightToolbar::toggleCollapsed() {
  m_collapsed = !m_collapsed;
  render();
}

void ScreenplayRightToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // toggleWidth() depends on isMobileScreen(), so the width is worked out again whenever the
  // strip's size changes.
  m_toggle->setFixedWidth(toggleWidth());
}

void ScreenplayRightToolbar::rebuildButtons() {
  // Deferred deletion leaves the old frames in the layout for a moment; the new ones go in ahead
  // of them from index 0.
  for (Button& b : m_buttonList) b.frame->deleteLater();
  m_buttonList.clear();
  int at = 0;
  for (const auto& entry : m_panels) {
    const ScreenplayToolbarPanel panel = entry.first;
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("screenplay-toolbar-") + screenplayToolbarPanelName(panel));
    button->setToolTip(screenplayToolbarPanelLabel(panel));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(srt::kIconSize, srt::kIconSize));
    // Captures the panel by value, because the entry it came from goes away when m_panels is
    // replaced.
    connect(button, &QToolButton::clicked, this, [this, panel] { selectPanel(panel); });
    auto* frame = new InnerShadow(button, {8, 8, 8, 8}, Qt::transparent, 6, QPointF(0, 1.5),
                                  m_buttons->parentWidget());
    m_buttons->insertWidget(at++, frame, 0, Qt::AlignHCenter);
    m_buttonList.push_back(Button{panel, frame, button});
  }
}

void ScreenplayRightToolbar::showActiveView(bool animate) {
  QWidget* view = panelView(m_active);
  QWidget* next = view ? view : m_empty;
  // Both checks are needed: a QStackedWidget picks another current page by itself when the shown
  // one is removed, and m_shown turns null when its widget is destroyed.
  if (m_shown == next && m_stack->currentWidget() == next) return;
  m_shown = next;
  m_stack->setCurrentWidget(next);
  if (animate && next != m_empty) fadeIn(next, m_clock, srt::kFade);
}

void ScreenplayRightToolbar::render() {
  const Theme& theme = themeOf(m_ref);
  m_watcher->watch(uiScaleProvider);  // a new display scale lays the toolbar out again
  // Stored first, because toggleWidth() and the two target widths below read m_scale.
  m_scale = theme.scale;
  const double s = m_scale;
  m_toggle->setFixedWidth(toggleWidth());
  static_cast<srt::CollapseToggle*>(m_toggle)->setCollapsed(m_collapsed);
  static_cast<RailClipArea*>(m_panelArea)->innerWidth = srt::atScale(kPanelWidth, s);
  m_panelFrame->setGeometry(0, 0, srt::atScale(kPanelWidth, s), m_panelArea->height());
  m_title->setText(screenplayToolbarPanelLabel(m_active));

  const QColor accent = theme.accent;
  for (const Button& b : m_buttonList) {
    // A closed panel leaves no button highlighted, although m_active still names it.
    const bool selected = b.panel == m_active && m_panelOpen;
    const int size = srt::atScale(srt::kButtonSize, s);
    b.frame->setFixedSize(size, size);
    b.button->setProperty("selected", selected);
    QColor icon = theme.mist;
    if (!selected) icon.setAlphaF(0.4);
    b.button->setIcon(materialIcon(QString::fromLatin1(srt::lookOf(b.panel).icon), icon, srt::kIconSize,
                                   srt::lookOf(b.panel).style));
    QColor tint = accent;
    tint.setAlphaF(0.22);
    QColor border = accent;
    border.setAlphaF(0.35);
    b.button->setStyleSheet(selected ? QStringLiteral("QToolButton { background: %1; border: 1px solid %2;"
                                                      " border-radius: 8px; }")
                                           .arg(cssColor(tint), cssColor(border))
                                     : QStringLiteral("QToolButton { background: transparent; border: none; }"));
    b.frame->setShadow({8, 8, 8, 8}, selected ? QColor(0, 0, 0, 110) : QColor(Qt::transparent), 6, QPointF(0, 1.5));
  }
  // Both start together, so on collapse the panel and the rail shrink side by side. With the panel
  // closed, its target is 0 and the rail alone moves.
  m_panelWidth->animateTo(panelTargetWidth());
  m_railWidth->animateTo(railTargetWidth());
}

}  // namespace qv
