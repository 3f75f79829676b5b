/*
 * Lays out a toggle strip, a sliding panel area and a column of buttons in one row, and keeps them
 * in step with a small shared state: the active panel id, whether the panel is open and whether
 * the rail is collapsed. Each action changes that state and then calls render(), which rewrites
 * icons, title, page and sizes from it and hands two target widths to the animators. Buttons are
 * matched to panels by position, so a new list has to go through rebuildButtons() before render().
 */
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/components/editor_right_toolbar/rail_widgets.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace qv {

namespace editor_right_toolbar_detail {
namespace {

// Both animators use this duration, so a panel and a rail that start moving in the same render()
// also finish together.
constexpr std::chrono::milliseconds kSlide{220};
const QColor kSecondaryText = QColor::fromRgba(0xFF9698B4);

// The strip that flips the rail: a chevron pointing left while the rail is collapsed.
class CollapseToggle : public QWidget {
 public:
  // onTap is called without a check for an empty function, so the caller has to pass a callable
  // one.
  CollapseToggle(std::shared_ptr<state::Ref> ref, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("editorToolbarCollapseToggle"));
    setCursor(Qt::PointingHandCursor);
  }
  void setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    update();
  }

 protected:
  // The pixmap is requested at the screen's pixel ratio, but centring uses its logical size of 18:
  // in a strip 20 wide the chevron starts at x = 1.
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.fillRect(rect(), theme.interfaceBlue);
    const QPixmap chevron = materialIconPixmap(m_collapsed ? QStringLiteral("chevron_left")
                                                           : QStringLiteral("chevron_right"),
                                               theme.mist, 18, IconStyle::round, devicePixelRatioF());
    p.drawPixmap(QPoint((width() - 18) / 2, (height() - 18) / 2), chevron);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The tap counts on release and only inside the strip, so pressing and then dragging off
    // before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  std::function<void()> m_onTap;
  bool m_collapsed = false;
};

// Builds the style sheet for the panel frame. The rules are scoped by the frame's object name but
// reach its descendants, so they also colour the studio's own labels, inputs and lists inside the
// stack. The seven colours are filled in by position, so a new placeholder needs its argument at
// the matching place. Frame shapes 4 and 5 are Qt's horizontal and vertical lines.
QString darkLook(const Theme& theme) {
  const QString mist = cssColor(theme.mist);
  const QString secondary = cssColor(kSecondaryText);
  const QString outline = cssColor(kSecondaryText, 0.45);
  const QString low = cssColor(theme.interfaceSecondary);
  const QString high = cssColor(theme.surface3);
  return QStringLiteral(
             "#editorToolbarPanel { background: %1; border-left: 1px solid %5; }"
             "#editorToolbarPanel QLabel, #editorToolbarPanel QCheckBox, #editorToolbarPanel QRadioButton {"
             " color: %2; background: transparent; }"
             "#editorToolbarPanel QLabel[textRole=\"secondary\"] { color: %3; }"
             "#editorToolbarPanel QLineEdit, #editorToolbarPanel QPlainTextEdit, #editorToolbarPanel QTextEdit,"
             " #editorToolbarPanel QSpinBox, #editorToolbarPanel QComboBox {"
             " background: %4; color: %2; border: 1px solid %6; border-radius: 6px; padding: 4px; }"
             "#editorToolbarPanel QLineEdit:focus, #editorToolbarPanel QPlainTextEdit:focus,"
             " #editorToolbarPanel QTextEdit:focus, #editorToolbarPanel QSpinBox:focus,"
             " #editorToolbarPanel QComboBox:focus { border-color: %7; }"
             "#editorToolbarPanel QFrame[frameShape=\"4\"], #editorToolbarPanel QFrame[frameShape=\"5\"] { color: %5; }"
             "#editorToolbarPanel QListView, #editorToolbarPanel QTreeView { background: transparent; color: %2; }"
             "#editorToolbarPanel QGroupBox { background: %4; color: %2; border: none; }")
      .arg(cssColor(theme.interfaceBlue), mist, secondary, low, high, outline, cssColor(theme.accent));
}

}  // namespace
}  // namespace editor_right_toolbar_detail

// The order matters at the end: render() uses the watcher, both animators and the button list, so
// these exist before its first call. That first call sets the widths at once, because an animator
// without an earlier target jumps instead of sliding.
EditorRightToolbar::EditorRightToolbar(state::Ref& ref, std::vector<EditorRightToolbarPanel> panels, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  using namespace editor_right_toolbar_detail;
  setObjectName(QStringLiteral("editorRightToolbar"));
  m_panels = std::move(panels);
  if (!m_panels.empty()) m_activePanelId = m_panels.front().id;
  Clock* clock = ref.read(clockProvider);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // Kept in a plain QWidget pointer because its type is local to this file; render() casts it
  // back, which holds as long as m_toggle is only ever set here.
  auto* toggle = new CollapseToggle(m_ref, [this] { toggleRail(); }, this);
  m_toggle = toggle;
  row->addWidget(m_toggle);

  auto* area = new RailClipArea(this);
  area->setObjectName(QStringLiteral("editorToolbarPanelArea"));
  area->innerWidth = 320;
  m_panelArea = area;
  // The frame is a child of the area but sits in no layout. That lets it keep its full width while
  // the area narrows around it, so the content is clipped during a slide and not squeezed.
  m_panelFrame = new QWidget(area);
  m_panelFrame->setObjectName(QStringLiteral("editorToolbarPanel"));
  m_panelFrame->setAttribute(Qt::WA_StyledBackground, true);
  m_panelFrame->setStyleSheet(darkLook(theme));
  area->inner = m_panelFrame;
  auto* frame = new QVBoxLayout(m_panelFrame);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  m_header = new QWidget(m_panelFrame);
  auto* header = new QHBoxLayout(m_header);
  header->setContentsMargins(16, 0, 8, 0);
  m_title = new QLabel(m_header);
  m_title->setObjectName(QStringLiteral("editorToolbarPanelTitle"));
  // Without this, QLabel would guess the format and could render a title containing markup as rich
  // text.
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  header->addWidget(m_title, 1);
  m_close = new QToolButton(m_header);
  m_close->setObjectName(QStringLiteral("editorToolbarPanelClose"));
  m_close->setToolTip(QStringLiteral("Close panel"));
  m_close->setAutoRaise(true);
  m_close->setIcon(materialIcon(QStringLiteral("close"), theme.mist, 18, IconStyle::round));
  connect(m_close, &QToolButton::clicked, this, [this] { closePanel(); });
  header->addWidget(m_close);
  frame->addWidget(m_header);
  auto* divider = new QWidget(m_panelFrame);
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.surface3)));
  frame->addWidget(divider);
  m_stack = new QStackedWidget(m_panelFrame);
  frame->addWidget(m_stack, 1);
  row->addWidget(m_panelArea);

  m_railArea = new QWidget(this);
  m_railArea->setObjectName(QStringLiteral("editorToolbarRailArea"));
  m_buttons = RailColumn::fill(m_ref, m_railArea, {.column = QMargins(0, 0, 0, 12)}, true)->list();
  // The stretch goes in before any button. rebuildButtons() inserts from index 0, so the stretch
  // stays behind the buttons and pushes them to the top.
  m_buttons->addStretch(1);
  row->addWidget(m_railArea);

  m_panelWidth = new RailWidthAnimator(m_panelArea, clock, kSlide);
  m_railWidth = new RailWidthAnimator(m_railArea, clock, kSlide);
  // Changes in what render() watches run it again, so render() has to be repeatable at any time
  // without side effects that add up.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  rebuildButtons();
  render();
}

EditorRightToolbar::~EditorRightToolbar() = default;

// The active id is left alone here. With "b" active, a list of only "a" shows "a", and a later
// list of "a" and "b" shows "b" again.
void EditorRightToolbar::setPanels(std::vector<EditorRightToolbarPanel> panels) {
  m_panels = std::move(panels);
  rebuildButtons();
  render();
}

// Falls back to the first panel without changing m_activePanelId; an empty list gives a null
// string.
QString EditorRightToolbar::shownPanelId() const {
  for (const auto& panel : m_panels)
    if (panel.id == m_activePanelId) return panel.id;
  return m_panels.empty() ? QString() : m_panels.front().id;
}

// The width the panel is heading for, not its present one, which differs while a slide runs. A
// collapsed rail hides the panel even when it is marked open.
int EditorRightToolbar::panelTargetWidth() const {
  return panelVisible() ? themeOf(m_ref).scaled(320) : 0;
}

int EditorRightToolbar::railTargetWidth() const {
  return m_railCollapsed ? 0 : themeOf(m_ref).scaled(50);
}

// Also reopens a closed panel and expands a collapsed rail. Selecting the panel already on show
// does not close it. The id is not checked against the list, since shownPanelId() handles an
// unknown one.
void EditorRightToolbar::selectPanel(const QString& id) {
  m_activePanelId = id;
  m_panelOpen = true;
  m_railCollapsed = false;
  render();
}

void EditorRightToolbar::closePanel() {
  m_panelOpen = false;
  render();
}

// m_panelOpen is untouched, so expanding the rail brings back a panel that was open before the
// collapse and leaves a closed one closed.
void EditorRightToolbar::toggleRail() {
  m_railCollapsed = !m_railCollapsed;
  render();
}

void EditorRightToolbar::rebuildButtons() {
  // Deletion waits for the event loop, so a rebuild reached from a button's own click does not
  // destroy the button while it is still emitting.
  for (QToolButton* button : m_buttonList) button->deleteLater();
  m_buttonList.clear();
  // Counts from 0 so that the new buttons go ahead of the old ones still awaiting deletion, in
  // list order.
  int at = 0;
  for (const auto& panel : m_panels) {
    auto* button = new QToolButton(m_buttons->parentWidget());
    button->setObjectName(QStringLiteral("editor-toolbar-") + panel.id);
    button->setToolTip(panel.title);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("iconName", panel.icon);
    // Copied for the lambda: `panel` refers into m_panels, whose elements are replaced by the next
    // setPanels().
    const QString id = panel.id;
    connect(button, &QToolButton::clicked, this, [this, id] { selectPanel(id); });
    m_buttons->insertWidget(at++, button);
    m_buttonList.push_back(button);
    // The frame shows the studio's content; it stays a child while the frame lives.
    if (panel.child && m_stack->indexOf(panel.child) < 0) m_stack->addWidget(panel.child);
  }
}

void EditorRightToolbar::render() {
  // Watched, so a change of scale lays the rail out again.
  const Theme& theme = m_watcher->watch(themeProvider);
  using namespace editor_right_toolbar_detail;
  m_scale = theme.scale;
  m_toggle->setFixedWidth(theme.scaled(20));
  static_cast<CollapseToggle*>(m_toggle)->setCollapsed(m_railCollapsed);
  static_cast<RailClipArea*>(m_panelArea)->innerWidth = theme.scaled(320);
  // Set directly because a change of scale need not resize the area, and the area only places its
  // panel on a resize. Later height changes arrive through RailClipArea, which uses the innerWidth
  // stored just above.
  m_panelFrame->setGeometry(0, 0, theme.scaled(320), m_panelArea->height());
  m_header->setFixedHeight(theme.scaled(48));

  const QString shown = shownPanelId();
  for (std::size_t i = 0; i < m_panels.size() && i < m_buttonList.size(); ++i) {
    const auto& panel = m_panels[i];
    QToolButton* button = m_buttonList[i];
    // Compares with the active id and not the shown one, so a first panel standing in for a
    // missing id is not highlighted. Closing the panel clears the highlight as well.
    const bool active = panel.id == m_activePanelId && m_panelOpen;
    button->setFixedSize(theme.scaled(50), theme.scaled(48));
    button->setIcon(materialIcon(panel.icon, active ? QColor(Qt::white) : theme.mist, 22, IconStyle::round));
    button->setIconSize(QSize(22, 22));
    button->setProperty("active", active);
    button->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border: none; border-right: 2px solid %2;"
                                                  " border-radius: 0; }")
                                       .arg(cssColor(theme.surface3), cssColor(theme.mist))
                                 : QStringLiteral("QToolButton { background: transparent; border: none; }"));
    // Done even when the panel is closed or collapsed, so the title and page stay in place while
    // the area slides shut.
    if (panel.id == shown) {
      m_title->setText(panel.title);
      if (panel.child) m_stack->setCurrentWidget(panel.child);
    }
  }
  // Safe to repeat on each render, since an unchanged target neither moves nor restarts a slide.
  // Collapsing with the panel open sends both widths to 0; with the panel already closed, only the
  // rail moves.
  m_panelWidth->animateTo(panelTargetWidth());
  m_railWidth->animateTo(railTargetWidth());
}

}  // namespace qv
