/*
 * Draws a mind map and turns the mouse, the keyboard and the overlay buttons into edits of it. The
 * map, selection and modes live in m_state; the widget adds the view transform, the overlays and
 * drawing caches. After a change sync reads the state back into the overlays and repaints. Pointer
 * input passes through m_gestures, whose hooks hit-test at the press, keep the result in
 * m_pressHit and use it for the drag or tap that follows. Painting and hit-testing share an index
 * of node boxes tied to the state's revision. Deleting, linking an entity and creating a note are
 * coroutines that wait for an answer.
 */
#include "studio/planning/mind_map/mind_map_widget.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/hairline_painter.h"
#include "studio/frame/banners/update_banner_style.h"
#include "studio/planning/mind_map/mind_map_export.h"
#include "studio/planning/mind_map/mind_map_layout.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// How far the collapse badge reaches beyond the right and bottom edges of its node's box.
constexpr double kBadgeMargin = 14;
constexpr double kEntityIconWidth = 18;  // icon of 13 and a gap of 5 before the text
const QColor kLightBlue(0x4F, 0xC3, 0xF7);
const QColor kTealAccent(0x1D, 0xE9, 0xB6);
const QColor kOrange(0xFF, 0x98, 0x00);
// fromRgba keeps the alpha in the leading byte, here about one half; the QColor constructor that
// takes one such number would ignore it.
const QColor kLinkColour = QColor::fromRgba(0x809698B4);

// Has to stay the font that measureMindMapNode measures with, 16 px bold, or the texts no longer
// fit their boxes.
QFont nodeFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(16);
  font.setWeight(QFont::Bold);
  return font;
}

// There is no default case, so a compiler can warn about a colour added without a label. The
// return after the switch covers values outside the list.
QString paletteLabel(MindMapNodeColor color) {
  switch (color) {
    case MindMapNodeColor::primary: return QStringLiteral("Blue");
    case MindMapNodeColor::sage: return QStringLiteral("Green");
    case MindMapNodeColor::gold: return QStringLiteral("Gold");
    case MindMapNodeColor::teal: return QStringLiteral("Teal");
    case MindMapNodeColor::red: return QStringLiteral("Red");
    case MindMapNodeColor::grey: return QStringLiteral("Grey");
  }
  return {};
}

// Exactly these modifiers, the keypad flag aside.
bool exactly(Qt::KeyboardModifiers held, Qt::KeyboardModifiers wanted) {
  // Arrow keys can arrive with the keypad flag set, as they do on macOS, and a plain comparison
  // would then refuse them.
  return (held & ~Qt::KeypadModifier) == wanted;
}
// Mod is Ctrl and, as a second binding, Meta.
bool mod(Qt::KeyboardModifiers held, Qt::KeyboardModifiers extra = {}) {
  // Other held modifiers make the match fail: Ctrl+Shift+Z does not pass as mod(m), only with
  // Shift given as extra, so undo and redo cannot be confused. Ctrl and Meta held together match
  // neither binding.
  return exactly(held, Qt::ControlModifier | extra) || exactly(held, Qt::MetaModifier | extra);
}

QToolButton* roundButton(QWidget* parent, const QString& id, const QString& text, int size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(id);
  button->setText(text);
  button->setFixedSize(size, size);
  // A click on a button leaves the keyboard focus where it was, so the canvas shortcuts go on
  // working.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

void fillButton(QToolButton* button, const QColor& fill) {
  // Half the width as radius makes a circle, 22 for a 44 pixel button. The width is read here, so
  // the button must already have its fixed size.
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: %2px; "
                                       "font-weight: bold; }")
                            .arg(fill.name(QColor::HexArgb))
                            .arg(button->width() / 2));
}

}  // namespace

MindMapWidget::MindMapWidget(state::Ref& ref, MindMapContent content, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_state(std::move(content),
              [this](const MindMapContent& changed) {
                // m_callbacks is read when a change is reported and not when this lambda is made,
                // so the state can be built before the callbacks are in place, provided it reports
                // nothing during construction.
                if (m_callbacks.onChanged) m_callbacks.onChanged(changed);
              }),
      m_callbacks(std::move(callbacks)),
      m_gestures(makeGestures()) {
  setObjectName(QStringLiteral("mindMapCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // Qt does not clear the widget before an opaque paint, so paintEvent has to cover the whole
  // repainted area; the backdrop does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The overlays have to exist before sync, which uses their pointers without checking them.
  buildOverlays();
  sync();
}

// Creates the child widgets once. Positions come later from placeOverlays and placeEditor,
// visibility, fills and most tooltips from sync. Buttons are stored in m_buttons under their
// object name, and sync looks them up by the same strings.
void MindMapWidget::buildOverlays() {
  m_editor = new QLineEdit(this);
  m_editor->setObjectName(QStringLiteral("mindMapNodeEditor"));
  m_editor->setFont(nodeFont());
  m_editor->setFrame(false);
  m_editor->hide();
  // The filter lets this widget handle Escape and Tab before the field does.
  m_editor->installEventFilter(this);
  // textEdited reports typing but not setText, so filling the field in startEditing does not write
  // back into the state.
  connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setEditText(text); });
  connect(m_editor, &QLineEdit::returnPressed, this, [this] { commitEdit(); });

  // Floating menu, top right.
  m_menu = new QWidget(this);
  m_menu->setObjectName(QStringLiteral("mindMapMenu"));
  auto* column = new QVBoxLayout(m_menu);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto add = [&](const QString& id, const QString& glyph, std::function<void()> action) {
    QToolButton* button = roundButton(m_menu, id, glyph, 44);
    // Syncing here spares the single actions from doing it. deleteNode and linkEntity change the
    // map only after an answer, so they call sync again themselves.
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
      action();
      sync();
    });
    column->addWidget(button, 0, Qt::AlignRight);
    m_buttons[id] = button;
  };
  add(QStringLiteral("add_node"), QStringLiteral("+"), [this] {
    const QString id = m_state.addNode(kMindMapCentre);
    startEditing(id);
  });
  add(QStringLiteral("auto_layout"), QStringLiteral("▦"), [this] { m_state.autoLayout(); });
  add(QStringLiteral("search"), QStringLiteral("⌕"), [this] { openSearch(); });
  add(QStringLiteral("marquee"), QStringLiteral("⬚"), [this] { m_state.toggleBoxSelect(); });
  add(QStringLiteral("add_child_node"), QStringLiteral("⑂"), [this] {
    m_state.addChildNode();
    // The call gives no id back; the id being edited afterwards tells which node the inline field
    // belongs over. Without one no field opens.
    if (m_state.editingNodeId()) startEditing(*m_state.editingNodeId());
  });
  add(QStringLiteral("toggle_collapse"), QStringLiteral("±"), [this] {
    if (m_state.selectedNode()) m_state.toggleCollapse(*m_state.selectedNodeId());
  });
  add(QStringLiteral("outline"), QStringLiteral("≡"),
      [this] { startUserAction(this, QStringLiteral("converting branch to note"), convertBranchToNote()); });
  add(QStringLiteral("link_node"), QStringLiteral("⛓"), [this] { m_state.toggleLink(); });
  add(QStringLiteral("link_entity"), QStringLiteral("📎"), [this] {
    const MindMapNode* node = m_state.selectedNode();
    // One button serves both ways: a linked node is unlinked at once, an unlinked one goes through
    // the picker.
    if (node && node->hasEntityLink()) {
      m_state.unlinkEntity();
    } else {
      startUserAction(this, QStringLiteral("linking node"), linkEntity());
    }
  });
  add(QStringLiteral("delete_node"), QStringLiteral("🗑"), [this] {
    if (m_state.selectedNode()) startUserAction(this, QStringLiteral("deleting node"), deleteNode(*m_state.selectedNodeId()));
  });

  m_palette = new QWidget(m_menu);
  m_palette->setObjectName(QStringLiteral("mindMapPalette"));
  auto* swatches = new QHBoxLayout(m_palette);
  swatches->setContentsMargins(8, 8, 8, 8);
  swatches->setSpacing(8);
  for (const MindMapNodeColor color : kMindMapNodeColors) {
    QToolButton* swatch = roundButton(m_palette, QStringLiteral("swatch_") + mindMapNodeColorName(color), {}, 24);
    swatch->setToolTip(paletteLabel(color));
    connect(swatch, &QToolButton::clicked, this, [this, color] {
      if (m_state.selectedNodeId()) m_state.updateNodeColor(*m_state.selectedNodeId(), color);
      sync();
    });
    swatches->addWidget(swatch);
    m_swatches[color] = swatch;
  }
  column->addWidget(m_palette, 0, Qt::AlignRight);
  m_hints = new QLabel(m_menu);
  m_hints->setObjectName(QStringLiteral("mindMapHints"));
  m_hints->setAlignment(Qt::AlignRight);
  m_hints->setTextFormat(Qt::RichText);
  column->addWidget(m_hints, 0, Qt::AlignRight);

  // Zoom bar, bottom left.
  m_zoomBar = new QWidget(this);
  m_zoomBar->setObjectName(QStringLiteral("mindMapZoomBar"));
  // White glyphs: the bar is dark over whatever part of the map is behind it.
  m_zoomBar->setStyleSheet(QStringLiteral("#mindMapZoomBar { background: rgba(0, 0, 0, 160); border-radius: 18px; }"
                                          "#mindMapZoomBar QToolButton { color: white; }"));
  auto* bar = new QHBoxLayout(m_zoomBar);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->setSpacing(0);
  const auto zoomButton = [&](const QString& id, const QString& glyph, const QString& tip, std::function<void()> action) {
    QToolButton* button = roundButton(m_zoomBar, id, glyph, 32);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
      action();
      sync();
    });
    bar->addWidget(button);
    m_buttons[id] = button;
  };
  zoomButton(QStringLiteral("undo"), QStringLiteral("↶"), QStringLiteral("Undo  (Ctrl/Cmd+Z)"), [this] { m_state.undo(); });
  zoomButton(QStringLiteral("redo"), QStringLiteral("↷"), QStringLiteral("Redo  (Ctrl/Cmd+Shift+Z)"), [this] { m_state.redo(); });
  bar->addSpacing(4);
  // 0.8 and 1.25 are reciprocal, so zooming out and in again returns to the same scale unless a
  // limit cut a step short: 1 becomes 0.8 and then 1, but 0.11 stops at 0.1 and comes back as
  // 0.125.
  zoomButton(QStringLiteral("zoom_out"), QStringLiteral("−"), QStringLiteral("Zoom out"), [this] { zoomBy(0.8); });
  zoomButton(QStringLiteral("fit"), QStringLiteral("⤢"), QStringLiteral("Fit to view"), [this] { fitToView(); });
  zoomButton(QStringLiteral("zoom_in"), QStringLiteral("+"), QStringLiteral("Zoom in"), [this] { zoomBy(1.25); });

  // Find box, top left.
  m_findBox = new QWidget(this);
  m_findBox->setObjectName(QStringLiteral("mindMapFindBox"));
  m_findBox->setFixedWidth(260);
  m_findBox->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(m_findBox);
  row->setContentsMargins(8, 4, 4, 4);
  row->addWidget(new QLabel(QStringLiteral("⌕"), m_findBox));
  m_findField = new QLineEdit(m_findBox);
  m_findField->setObjectName(QStringLiteral("mindMapFindField"));
  m_findField->setPlaceholderText(QStringLiteral("Find a node…"));
  m_findField->setFrame(false);
  m_findField->installEventFilter(this);
  row->addWidget(m_findField, 1);
  m_findCounter = new QLabel(m_findBox);
  m_findCounter->setObjectName(QStringLiteral("mindMapFindCounter"));
  row->addWidget(m_findCounter);
  QToolButton* close = roundButton(m_findBox, QStringLiteral("find_close"), QStringLiteral("×"), 24);
  close->setAutoRaise(true);
  row->addWidget(close);
  connect(m_findField, &QLineEdit::textEdited, this, [this](const QString& text) { runSearch(text); });
  connect(m_findField, &QLineEdit::returnPressed, this, [this] {
    // Enter steps through the matches; with no match there is no id and the view stays where it
    // is.
    focusResult(m_state.nextMatch());
    sync();
  });
  connect(close, &QToolButton::clicked, this, [this] {
    m_state.closeSearch();
    // clear() does not emit textEdited, so emptying the field starts no search.
    m_findField->clear();
    setFocus();
    sync();
  });
  m_findBox->hide();
}

QImage MindMapWidget::capture(double pixelRatio) const {
  if (width() <= 0 || height() <= 0) return {};
  // The image has the physical size but is painted in widget units: 800 x 600 at a ratio of 2
  // gives 1600 x 1200 pixels with the same layout, only sharper. A widget without a size yields a
  // null image.
  QImage image(size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  image.fill(themeOf(m_ref).midnight);
  // Children (menu, zoom bar, find box, the inline field) are left out.
  const_cast<MindMapWidget*>(this)->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return image;
}

// Takes the view as given; the pan limit is applied in the gesture hook. The inline field is a
// child widget in viewport pixels and does not follow the transform by itself, so it is placed
// again with each change.
void MindMapWidget::setView(const MindMapView& view) {
  m_view = view;
  placeEditor();
  update();
}

// Before the first layout the widget may have no size and so no middle to work from. The other
// view methods below return early for the same reason.
void MindMapWidget::centerViewport() {
  if (width() <= 0 || height() <= 0) return;
  setView(MindMapView::centred(size()));
}

void MindMapWidget::zoomBy(double factor) {
  if (width() <= 0 || height() <= 0) return;
  setView(m_view.zoomedBy(factor, size()));
}

void MindMapWidget::fitToView() {
  if (width() <= 0 || height() <= 0) return;
  std::vector<QRectF> boxes;
  // Nodes under a collapsed ancestor are left out, so the view fits what is shown. With no boxes
  // at all, fitting falls back to the centred view.
  const QSet<QString>& hidden = m_state.hiddenIds();
  for (const MindMapNode& node : m_state.content().nodes) {
    if (!hidden.contains(node.id)) boxes.push_back(m_state.nodeBox(node));
  }
  setView(MindMapView::fitting(boxes, size()));
}

void MindMapWidget::centerOnNode(const QString& id) {
  if (width() <= 0 || height() <= 0) return;
  if (const MindMapNode* node = m_state.content().nodeById(id)) setView(m_view.centredOn(m_state.nodeBox(*node), size()));
}

// The id is taken by value because the coroutine can outlast the caller's string. The prompt, with
// its subtree, is fetched before the wait, so the ids deleted are the ones the question was asked
// about, even if the map changes meanwhile.
QCoro::Task<void> MindMapWidget::deleteNode(QString id) {
  const std::optional<MindMapDeletePrompt> prompt = m_state.deletePrompt(id);
  if (!prompt) co_return;
  // The widget can be destroyed while the question is open. The pointer is then null and must be
  // tested after the wait before any member is touched.
  QPointer<MindMapWidget> self(this);
  bool confirmed = false;
  if (m_callbacks.confirmDelete) {
    auto ask = m_callbacks.confirmDelete(this, prompt->title, prompt->message);
    confirmed = co_await std::move(ask);
  } else {
    auto ask = ConfirmDeleteDialog::run(themeOf(m_ref), this, prompt->title, prompt->message);
    confirmed = co_await std::move(ask);
  }
  if (!self || !confirmed) co_return;
  m_state.deleteNodes(prompt->subtree);
  sync();
}

QCoro::Task<void> MindMapWidget::linkEntity() {
  const MindMapNode* node = m_state.selectedNode();
  if (!node || !m_callbacks.onPickEntity) co_return;
  // Copied because the node pointer may no longer be valid after the wait: the node list can
  // change while the picker is open.
  const QString id = node->id;
  QPointer<MindMapWidget> self(this);
  auto pick = m_callbacks.onPickEntity();
  const std::optional<MindMapEntityTarget> target = co_await std::move(pick);
  if (!self || !target) co_return;
  m_state.linkEntity(id, *target);
  sync();
}

QCoro::Task<void> MindMapWidget::convertBranchToNote() {
  const MindMapNode* node = m_state.selectedNode();
  if (!node || !m_callbacks.onCreateOutlineNote) co_return;
  // The outline is built before the wait, so the note shows the branch as it was at the click. It
  // lives in the coroutine until the callback is done, and no member is used after that, so no
  // check of the widget is needed.
  const MindMapOutline outline = mindMapBranchOutline(m_state.content(), node->id);
  auto create = m_callbacks.onCreateOutlineNote(outline.title, outline.contentJson);
  co_await std::move(create);
}

// ---- drawing ----

QRectF MindMapWidget::drawnBox(const MindMapNode& node) const {
  QRectF box = m_state.nodeBox(node);
  // Stored text may hold line breaks, which the single-line measure does not see.
  const int lines = int(node.text.count(QLatin1Char('\n'))) + 1;
  // Three lines in a font 20 units high give a box 3 * 20 + 16 = 76 high, and a widest line of 100
  // makes it at least 132 wide. The 32 and 16 are the padding of measureMindMapNode, so both kinds
  // of text get the same margins.
  if (lines > 1) {
    const QFontMetricsF metrics(nodeFont());
    double widest = 0;
    for (const QString& line : node.text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    box.setWidth(std::max(box.width(), widest + 32));
    box.setHeight(lines * metrics.height() + 16);
  }
  // Painting, hit-testing and the inline field all start from this wider box, which leaves room
  // for the icon before the text.
  if (node.hasEntityLink()) box.setWidth(box.width() + kEntityIconWidth);
  return box;
}

QRectF MindMapWidget::collapseBadgeRect(const MindMapNode& node) const {
  const QRectF box = drawnBox(node);
  const bool collapsed = node.collapsed;
  const QString label = collapsed ? QStringLiteral("+%1").arg(m_state.descendantCount(node.id)) : QStringLiteral("−");
  QFont font = QGuiApplication::font();
  font.setPixelSize(10);
  font.setBold(true);
  // A label 14 wide gives 14 + 12 = 26, while a narrow one stays at 20, as wide as the badge is
  // high. The right edge is fixed at 14 beyond the box, so a longer count grows to the left;
  // vertically the badge runs from 6 above the box's bottom edge to 14 below it.
  const double width = std::max(20.0, QFontMetricsF(font).horizontalAdvance(label) + 12);
  return QRectF(box.right() + kBadgeMargin - width, box.bottom() + kBadgeMargin - 20, width, 20);
}

// Hangs on the stored position, so it stays in place when the text grows or shrinks.
QRectF MindMapWidget::entityBadgeRect(const MindMapNode& node) const {
  return QRectF(node.position - QPointF(6, 6), QSizeF(19, 19));
}

// The bounds of everything about a node that can be hit: its box, the entity badge and the
// collapse badge with the same 6 units of slack as in hitAt. It reads m_widestBadge, which
// drawnIndex sets before its first call here; a smaller area would make the index miss clicks on a
// badge.
QRectF MindMapWidget::coveredBox(const MindMapNode& node) const {
  const QRectF box = drawnBox(node);
  QRectF covered = box;
  if (node.hasEntityLink()) covered |= entityBadgeRect(node);
  if (m_state.hasChildren(node.id)) {
    const QRectF badge(box.right() + kBadgeMargin - m_widestBadge, box.bottom() + kBadgeMargin - 20, m_widestBadge, 20);
    covered |= badge.adjusted(-6, -6, 6, 6);
  }
  return covered;
}

const CanvasBoxIndex& MindMapWidget::drawnIndex() const {
  // Built on demand: the first paint or hit test after a state change finds another revision and
  // rebuilds, later ones reuse the result. The entries are positions in the node list, so an index
  // from before an insertion or deletion would point at the wrong nodes.
  if (m_drawnIndexRevision != m_state.revision()) {
    const QSet<QString>& hidden = m_state.hiddenIds();
    const auto& nodes = m_state.content().nodes;
    // A collapse badge counts fewer nodes than there are, and its place is fixed by its node's
    // bottom-right corner: the index takes a badge one digit wider than any count rather than
    // counting each subtree.
    QFont badgeFont = QGuiApplication::font();
    badgeFont.setPixelSize(10);
    badgeFont.setBold(true);
    // For 42 nodes, a number of two digits, the label is +888.
    const QString widestLabel =
        QStringLiteral("+") + QString(QString::number(nodes.size()).size() + 1, QLatin1Char('8'));
    m_widestBadge = std::max(20.0, QFontMetricsF(badgeFont).horizontalAdvance(widestLabel) + 12);
    m_drawnIndex.clear();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Hidden nodes stay out of the index, so they are neither painted nor hit.
      if (!hidden.contains(nodes[i].id)) m_drawnIndex.insert(int(i), coveredBox(nodes[i]));
    }
    m_drawnIndexRevision = m_state.revision();
  }
  return m_drawnIndex;
}

// Requires an index that was current just before the nodes moved, as the drag hook checks. Only
// the boxes of the moving ids are replaced.
void MindMapWidget::moveDrawnBoxes(const QSet<QString>& moving) {
  const QSet<QString>& hidden = m_state.hiddenIds();
  const auto& nodes = m_state.content().nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (moving.contains(nodes[i].id) && !hidden.contains(nodes[i].id)) m_drawnIndex.move(int(i), coveredBox(nodes[i]));
  }
  // Marks the index as matching the moved state, which saves the rebuild. Called on an outdated
  // index, this would hide that it is outdated.
  m_drawnIndexRevision = m_state.revision();
}

void MindMapWidget::paintGrid(QPainter& p, const QColor& background, const QRectF& area) const {
  // Grid every 50 units, over the canvas only.
  const MindMapDetail detail = mindMapDetailAt(m_view.scale);
  // Rounds down to a multiple of 50, so the lines keep their places whatever part is repainted: a
  // left edge of 130 starts at 100, a negative one at the canvas edge 0. The loops stop before the
  // right and bottom limits, so 5000 itself gets no line.
  const double gridLeft = std::max(0.0, std::floor(area.left() / 50) * 50);
  const double gridTop = std::max(0.0, std::floor(area.top() / 50) * 50);
  const double gridRight = std::min(double(kMindMapCanvasSize), area.right());
  const double gridBottom = std::min(double(kMindMapCanvasSize), area.bottom());
  const double spanTop = std::max(0.0, area.top()), spanBottom = gridBottom;
  const double spanLeft = std::max(0.0, area.left()), spanRight = gridRight;
  if (detail.pixelGrid) {
    // A line under a pixel wide only tints the pixels it crosses: filling one pixel column or row
    // with the colour it leaves on the background shows the same and needs no blending.
    const QColor line = blendOver(Qt::white, 13.0 / 255 * detail.gridCoverage, background);
    // Applies the view transform by hand and rounds down to whole pixels: x = 150 at scale 0.5
    // with an offset of 10.3 is 85.3 and fills column 85.
    const auto device = [this](double canvas, double offset) { return int(std::floor(canvas * m_view.scale + offset)); };
    const double tx = m_view.translation.x(), ty = m_view.translation.y();
    p.save();
    // The rectangles below are in pixels, so the canvas transform is dropped for them and brought
    // back by restore.
    p.resetTransform();
    const int top = device(spanTop, ty), bottom = device(spanBottom, ty);
    const int left = device(spanLeft, tx), right = device(spanRight, tx);
    for (double x = gridLeft; x < gridRight; x += 50) p.fillRect(QRect(device(x, tx), top, 1, bottom - top + 1), line);
    for (double y = gridTop; y < gridBottom; y += 50) p.fillRect(QRect(left, device(y, ty), right - left + 1, 1), line);
    p.restore();
  } else {
    p.setRenderHint(QPainter::Antialiasing);
    QPen grid(QColor(255, 255, 255, 13), 1);
    // The line is one canvas unit wide and thickens with the zoom, to two pixels at scale 2.
    grid.setCosmetic(false);
    p.setPen(grid);
    for (double x = gridLeft; x < gridRight; x += 50) p.drawLine(QPointF(x, spanTop), QPointF(x, spanBottom));
    for (double y = gridTop; y < gridBottom; y += 50) p.drawLine(QPointF(spanLeft, y), QPointF(spanRight, y));
  }
}

void MindMapWidget::paintEvent(QPaintEvent* event) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  // The background and grid come from the backdrop's image; they change with the view only.
  m_backdrop.paint(p, m_view, size(), theme.midnight, mindMapDetailAt(m_view.scale).pixelGrid ? 1 : 0,
                   [this, &theme](QPainter& grid, const QRectF& area) { paintGrid(grid, theme.midnight, area); });
  p.setRenderHint(QPainter::Antialiasing);
  // The translation is in viewport pixels, so it has to be applied before the scale; the other way
  // round it would be scaled too. From here on everything is drawn in canvas units.
  p.translate(m_view.translation);
  p.scale(m_view.scale, m_view.scale);

  // Only what can show in the part being repainted is drawn, with room for shadows and badges.
  const QRectF visible = m_view.toCanvas(QRectF(event->rect())).adjusted(-40, -40, 40, 40);
  const MindMapDetail detail = mindMapDetailAt(m_view.scale);

  const MindMapContent& content = m_state.content();
  const QSet<QString>& hidden = m_state.hiddenIds();
  QHash<QString, const MindMapNode*> byId;
  for (const MindMapNode& node : content.nodes) {
    // When two nodes share an id, the links go to the first one in the list.
    if (!byId.contains(node.id)) byId.insert(node.id, &node);
  }

  // Links. Far out they are one-pixel hairlines with the ink of the thinner stroke, all in one path;
  // near, each is its own stroke.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kLinkColour, 2));
  QPainterPath farLinks;
  for (const MindMapLink& link : content.links) {
    if (hidden.contains(link.fromNodeId) || hidden.contains(link.toNodeId)) continue;
    const MindMapNode* from = byId.value(link.fromNodeId);
    const MindMapNode* to = byId.value(link.toNodeId);
    if (!from || !to) continue;
    const QRectF a = m_state.nodeBox(*from), b = m_state.nodeBox(*to);
    // The curve's end and control points all lie within the bounds of the two boxes, and a Bezier
    // curve does not leave the hull of its points, so this test cannot drop a link that would
    // show.
    if (!a.united(b).intersects(visible)) continue;
    const QPointF p1 = mindMapEdgePoint(a, b.center()), p2 = mindMapEdgePoint(b, a.center());
    // Both control points sit halfway across, each at the height of its own end, so the link
    // leaves and arrives horizontally. From (100, 50) to (300, 150) they are (200, 50) and (200,
    // 150).
    const double m = p1.x() + (p2.x() - p1.x()) / 2;
    if (detail.hairlineLinks) {
      farLinks.moveTo(p1);
      farLinks.cubicTo(QPointF(m, p1.y()), QPointF(m, p2.y()), p2);
    } else {
      QPainterPath path(p1);
      path.cubicTo(QPointF(m, p1.y()), QPointF(m, p2.y()), p2);
      p.drawPath(path);
    }
  }
  if (!farLinks.isEmpty()) {
    QColor faint = kLinkColour;
    // At scale 0.25 a link is half a pixel wide, so its opacity of about one half drops to about a
    // quarter.
    faint.setAlphaF(float(kLinkColour.alphaF() * detail.linkCoverage));
    paintHairlinePath(p, farLinks, faint, m_linkLayer);
  }

  // Box select.
  if (const auto marquee = m_state.marqueeRect()) {
    QColor fill = kLightBlue;
    fill.setAlphaF(0.12);
    QColor edge = kLightBlue;
    edge.setAlphaF(0.8);
    p.setBrush(fill);
    p.setPen(QPen(edge, 1.5));
    p.drawRect(*marquee);
  }

  // Nodes in list order, a later one above an earlier one.
  const QFont font = nodeFont();
  QFont badgeFont = QGuiApplication::font();
  badgeFont.setPixelSize(10);
  badgeFont.setBold(true);
  QFont entityFont = QGuiApplication::font();
  entityFont.setPixelSize(11);
  QHash<QString, QStaticText> usedTexts;
  for (int i : drawnIndex().intersecting(visible)) {
    const MindMapNode& node = content.nodes[std::size_t(i)];
    const QRectF box = drawnBox(node);
    // The index answers for the box with its badges, this test for the box alone. The visible area
    // already has 40 units of room, more than the 14 by which the collapse badge sticks out.
    if (!box.intersects(visible)) continue;
    const bool selected = m_state.selectedNodeId() == node.id;
    const bool grouped = m_state.multiSelection().contains(node.id);
    QColor border = Qt::transparent;
    double borderWidth = 1, shadowAlpha = 0.05;
    if (selected) {
      border = m_state.linkMode() ? kOrange : QColor(Qt::white);
      borderWidth = 3;
      shadowAlpha = 0.2;
    } else if (grouped) {
      border = kTealAccent;
      borderWidth = 2.5;
      shadowAlpha = 0.2;
    }
    // Selected and grouped nodes keep their shadow at any zoom, as it is part of how they stand
    // out.
    if (selected || grouped || detail.plainShadows) {
      QColor shadow(0, 0, 0);
      shadow.setAlphaF(shadowAlpha);
      p.setPen(Qt::NoPen);
      p.setBrush(shadow);
      p.drawRoundedRect(box.translated(0, 2), 8, 8);
    }
    const QColor fill = mindMapNodeColorValue(theme, node.colorKey);
    p.setBrush(fill);
    p.setPen(border.alpha() ? QPen(border, borderWidth) : Qt::NoPen);
    // Unselected boxes lose edge smoothing when far out. The hint stays set on the painter, so it
    // is switched on again right after the box, before texts and badges are drawn.
    p.setRenderHint(QPainter::Antialiasing, detail.smoothBoxes || selected || grouped);
    p.drawRoundedRect(box, 8, 8);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = mindMapFillIsDark(fill) ? QColor(Qt::white) : theme.inkBlack;
    QRectF textArea = box.adjusted(16, 8, -16, -8);
    p.setPen(ink);
    if (node.hasEntityLink()) {
      p.drawText(QRectF(textArea.left(), textArea.center().y() - 6.5, 13, 13), Qt::AlignCenter, QStringLiteral("🔗"));
      textArea.setLeft(textArea.left() + kEntityIconWidth);
    }
    // While a node is being edited its text is left to the inline field that lies over it.
    if (m_state.editingNodeId() != node.id && !node.text.isEmpty()) {
      if (node.text.contains(QLatin1Char('\n'))) {
        p.setFont(font);
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, node.text);
      } else if (detail.nodeText) {
        auto cached = usedTexts.find(node.text);
        if (cached == usedTexts.end()) {
          QStaticText prepared = m_textCache.value(node.text);
          // value returns an empty static text when the last frame did not have this one, and
          // node.text is not empty here, so an empty result means it still has to be prepared.
          // Texts found are carried over without a new layout.
          if (prepared.text().isEmpty()) {
            prepared.setText(node.text);
            prepared.setTextFormat(Qt::PlainText);
            prepared.setPerformanceHint(QStaticText::AggressiveCaching);
            prepared.prepare(QTransform::fromScale(m_view.scale, m_view.scale), font);
          }
          cached = usedTexts.insert(node.text, prepared);
        }
        // The painter may still hold a badge font from the node before.
        p.setFont(font);
        // The point given is the top left corner of the text, so half its height is taken off to
        // centre it.
        p.drawStaticText(QPointF(textArea.left(), textArea.center().y() - cached->size().height() / 2), *cached);
      } else {
        // A text too small to read becomes a bar 6 units high across the text area, at about a
        // third of the ink's opacity.
        QColor bar = ink;
        bar.setAlphaF(0.35f);
        p.fillRect(QRectF(textArea.left(), textArea.center().y() - 3, textArea.width(), 6), bar);
      }
    }
    if (m_state.hasChildren(node.id)) {
      const QRectF badge = collapseBadgeRect(node);
      QColor pill = theme.midnight;
      pill.setAlphaF(0.7);
      p.setBrush(pill);
      p.setPen(detail.badgeText ? QPen(QColor(0x9E, 0x9E, 0x9E), 0.8) : QPen(Qt::NoPen));
      p.setRenderHint(QPainter::Antialiasing, detail.smoothBoxes);
      p.drawRoundedRect(badge, 10, 10);
      p.setRenderHint(QPainter::Antialiasing, true);
      if (detail.badgeText) {
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        // The same label as in collapseBadgeRect, which measured it for the width of the pill;
        // change both together.
        p.drawText(badge, Qt::AlignCenter,
                 node.collapsed ? QStringLiteral("+%1").arg(m_state.descendantCount(node.id)) : QStringLiteral("−"));
      }
    }
    if (node.hasEntityLink()) {
      const QRectF badge = entityBadgeRect(node);
      p.setBrush(QColor::fromRgba(0xFFC89D4A));
      p.setPen(Qt::NoPen);
      p.drawEllipse(badge);
      if (detail.badgeText) {
        p.setFont(entityFont);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("↗"));
      }
    }
  }
  // Texts no longer on screen are dropped, so the cache never outgrows what one frame shows.
  if (detail.nodeText) m_textCache = std::move(usedTexts);
}

// ---- overlays ----

void MindMapWidget::sync() {
  const Theme& theme = themeOf(m_ref);
  const MindMapNode* selected = m_state.selectedNode();
  // selected is null without a selection, so each later use of it is guarded by one of these two
  // flags or by linked, which includes the first.
  const bool hasSelection = selected != nullptr;
  const bool hasKids = hasSelection && m_state.hasChildren(selected->id);
  const QColor deepSlate = theme.deepSlate;
  // The strings must match those in buildOverlays: operator[] on an unknown id would insert a null
  // pointer, which is then dereferenced.
  fillButton(m_buttons["add_node"], theme.interfaceBlue);
  m_buttons["add_node"]->setToolTip(QStringLiteral("Add node"));
  fillButton(m_buttons["auto_layout"], deepSlate);
  m_buttons["auto_layout"]->setToolTip(QStringLiteral("Auto-layout"));
  fillButton(m_buttons["search"], deepSlate);
  m_buttons["search"]->setToolTip(QStringLiteral("Find a node  (Ctrl/Cmd+F)"));
  fillButton(m_buttons["marquee"], m_state.boxSelectMode() ? kLightBlue : deepSlate);
  m_buttons["marquee"]->setToolTip(m_state.boxSelectMode() ? QStringLiteral("Cancel box select") : QStringLiteral("Box select"));
  m_buttons["add_child_node"]->setVisible(hasSelection);
  fillButton(m_buttons["add_child_node"], QColor::fromRgba(0xFF6F8A7A));
  m_buttons["add_child_node"]->setToolTip(QStringLiteral("Add child node  (Tab)"));
  m_buttons["toggle_collapse"]->setVisible(hasKids);
  fillButton(m_buttons["toggle_collapse"], deepSlate);
  m_buttons["toggle_collapse"]->setToolTip(hasKids && selected->collapsed ? QStringLiteral("Expand children  (Space)")
                                                                          : QStringLiteral("Collapse children  (Space)"));
  m_buttons["outline"]->setVisible(hasKids);
  fillButton(m_buttons["outline"], deepSlate);
  m_buttons["outline"]->setToolTip(QStringLiteral("Convert branch to Note"));
  m_buttons["link_node"]->setVisible(hasSelection);
  fillButton(m_buttons["link_node"], m_state.linkMode() ? kOrange : QColor(0x9E, 0x9E, 0x9E));
  m_buttons["link_node"]->setToolTip(m_state.linkMode() ? QStringLiteral("Cancel linking") : QStringLiteral("Link to another node"));
  const bool linked = hasSelection && selected->hasEntityLink();
  m_buttons["link_entity"]->setVisible(hasSelection);
  fillButton(m_buttons["link_entity"], linked ? QColor(0x9E, 0x9E, 0x9E) : QColor::fromRgba(0xFFC89D4A));
  m_buttons["link_entity"]->setToolTip(linked ? QStringLiteral("Unlink entity (") + selected->entityTitle.value_or(QString()) +
                                                    QStringLiteral(")")
                                              : QStringLiteral("Link to project entity"));
  m_buttons["delete_node"]->setVisible(hasSelection);
  fillButton(m_buttons["delete_node"], QColor::fromRgba(0xFFC62828));
  m_buttons["delete_node"]->setToolTip(QStringLiteral("Delete node"));
  m_palette->setVisible(hasSelection);
  for (const auto& [color, swatch] : m_swatches) {
    // Only the swatch of the selected node's colour gets a border.
    const bool current = hasSelection && selected->colorKey == color;
    swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; border: %2; }")
                              .arg(mindMapNodeColorValue(theme, color).name(QColor::HexArgb),
                                   current ? QStringLiteral("2px solid white") : QStringLiteral("none")));
  }
  QStringList hints;
  const auto hint = [&](const QString& text, const QColor& colour) {
    hints << QStringLiteral("<div style='color:%1; font-size:12px; font-weight:bold'>%2</div>")
                 .arg(colour.name(), text.toHtmlEscaped());
  };
  if (m_state.boxSelectMode()) hint(QStringLiteral("Drag a box to select nodes"), kLightBlue);
  if (m_state.linkMode()) hint(QStringLiteral("Select target node to link"), kOrange);
  if (!m_state.multiSelection().isEmpty()) hint(QStringLiteral("Drag to move group • Tap to deselect"), kTealAccent);
  m_hints->setText(hints.join(QString()));
  m_hints->setVisible(!hints.isEmpty());

  m_buttons["undo"]->setEnabled(m_state.canUndo());
  m_buttons["redo"]->setEnabled(m_state.canRedo());

  m_findBox->setVisible(m_state.searchOpen());
  const auto& matches = m_state.searchMatches();
  // matchIndex counts from 0, so index 2 of 7 matches reads 3/7. Without matches the counter is
  // hidden.
  m_findCounter->setVisible(!matches.isEmpty());
  m_findCounter->setText(matches.isEmpty() ? QString()
                                           : QStringLiteral("%1/%2").arg(m_state.matchIndex() + 1).arg(matches.size()));
  if (!m_state.editingNodeId() && m_editor->isVisible()) m_editor->hide();
  // Placing comes last, because the texts and visibility set above change how large the menu and
  // the find box are.
  placeOverlays();
  placeEditor();
  update();
}

void MindMapWidget::placeOverlays() {
  // The size has to be settled first: the menu is held by its right edge and the zoom bar by its
  // bottom edge, so both positions depend on it.
  m_menu->adjustSize();
  m_menu->move(width() - 20 - m_menu->width(), 20);
  m_zoomBar->adjustSize();
  m_zoomBar->move(16, height() - 16 - m_zoomBar->height());
  m_findBox->adjustSize();
  m_findBox->move(20, 20);
}

void MindMapWidget::placeEditor() {
  const auto& editing = m_state.editingNodeId();
  // The node can be gone while its id is still marked as edited; the field is then hidden as if
  // nothing were being edited.
  const MindMapNode* node = editing ? m_state.content().nodeById(*editing) : nullptr;
  if (!node) {
    m_editor->hide();
    return;
  }
  const QRectF box = drawnBox(*node);
  // Inset by the same 16 and 8 units as the painted text, then turned into viewport pixels so that
  // the field lies where the text was. The 40 pixels added on the right are room for typing.
  const QRectF area(m_view.toViewport(box.topLeft() + QPointF(16, 8)), m_view.toViewport(box.bottomRight() - QPointF(16, 8)));
  m_editor->setGeometry(area.toAlignedRect().adjusted(0, 0, 40, 0));
  m_editor->show();
}

void MindMapWidget::startEditing(const QString& id) {
  // After adding a node the state may already be editing it, and it is then not started a second
  // time. If the state still edits nothing after the call, no field is opened. The text is read
  // from the state only after that.
  if (m_state.editingNodeId() != id) m_state.startEditing(id);
  if (!m_state.editingNodeId()) return;
  m_editor->setText(m_state.editText());
  m_editor->selectAll();
  placeEditor();
  m_editor->setFocus();
  update();
}

void MindMapWidget::commitEdit() {
  // Several ways lead here: Enter, Escape and a press outside the field. A call with no edit
  // running does nothing.
  if (!m_state.editingNodeId()) return;
  m_state.setEditText(m_editor->text());
  m_state.stopEditing();
  m_editor->hide();
  // Returns the keyboard to the canvas, so the shortcuts work again right after an edit.
  setFocus();
  sync();
}

void MindMapWidget::openSearch() {
  m_state.openSearch();
  sync();
  // sync has made the find box visible by now, so the focus goes to a field that is on screen.
  m_findField->setFocus();
}

void MindMapWidget::runSearch(const QString& text) {
  focusResult(m_state.runSearch(text));
  sync();
}

void MindMapWidget::focusResult(const std::optional<QString>& id) {
  if (id) centerOnNode(*id);
}

void MindMapWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The view is left alone on a resize; only the overlays and the inline field are placed again.
  placeOverlays();
  placeEditor();
}

void MindMapWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it becomes visible again. Centring only on the first one
  // keeps the position and zoom the user has left.
  if (!m_centred) {
    m_centred = true;
    // After the first layout, when the canvas knows its size.
    QTimer::singleShot(0, this, [this] {
      centerViewport();
      setFocus();
    });
  }
}

// ---- pointer ----

MindMapWidget::HitResult MindMapWidget::hitAt(const QPointF& viewportPoint) const {
  const QPointF point = m_view.toCanvas(viewportPoint);
  const auto& nodes = m_state.content().nodes;
  // The index only says that the point may belong to a node or its badges; the exact shapes are
  // tested here. The badges come first because they overlap the box, which would otherwise take
  // their clicks.
  for (int i : drawnIndex().at(point)) {
    const auto it = nodes.begin() + i;
    if (it->hasEntityLink() && entityBadgeRect(*it).contains(point)) return {Hit::entityBadge, it->id};
    // Six units of slack on each side make the 20 unit high badge a target 32 units high.
    if (m_state.hasChildren(it->id) && collapseBadgeRect(*it).adjusted(-6, -6, 6, 6).contains(point))
      return {Hit::collapseBadge, it->id};
    if (drawnBox(*it).contains(point)) return {Hit::node, it->id};
  }
  return {};
}

// The hooks capture this and read the members when they are called, so none of them may run before
// the constructor is done.
CanvasGestures MindMapWidget::makeGestures() {
  CanvasGestureConfig config;
  config.limits = MindMapView::limits();
  config.wheelNotchZoom = 1.1;
  config.dragThreshold = QApplication::startDragDistance();
  config.keyZoom = 1.25;
  CanvasGestures::Hooks hooks;
  hooks.view = [this] { return CanvasView(m_view); };
  hooks.setView = [this](const CanvasView& view) {
    // A pan by the pointer stays within reach of the canvas; a zoom keeps the point under the pointer.
    setView(m_gestures.phase() == CanvasGesture::panning ? MindMapView(view).clampedPan(size()) : MindMapView(view));
  };
  hooks.viewportSize = [this] { return QSizeF(size()); };
  hooks.fit = [this] { fitToView(); };
  hooks.grabsItem = [this](QPointF point) {
    // The hit is taken once at the press, and the drag and tap hooks work with it. A drag
    // therefore stays with its node even when the pointer moves over another one.
    m_pressHit = hitAt(point);
    return m_pressHit.kind != Hit::none;  // a badge is held too: it neither drags nor pans
  };
  hooks.dragStarted = [this](QPointF) {
    if (m_pressHit.kind != Hit::node) return;
    m_state.dragStart(m_pressHit.id);
    setFocus();
    update();  // the selection may have changed
    m_dragRepaint.reset();
    updateDragged();
  };
  hooks.dragged = [this](QPointF delta) {
    if (m_pressHit.kind != Hit::node) return;
    // Only the dragged nodes move: their boxes move in the index, which is not built again.
    const bool indexed = m_drawnIndexRevision == m_state.revision();
    // The check above has to come before this call, since the move can change the revision. If the
    // index was already outdated it is left so, and the next drawnIndex call rebuilds it.
    m_state.dragMove(m_pressHit.id, delta);
    if (indexed) moveDrawnBoxes(draggedIds());
    placeEditor();
    updateDragged();
  };
  hooks.dragEnded = [this] {
    if (m_pressHit.kind == Hit::node) m_state.dragEnd();
  };
  hooks.bandStarted = [this](QPointF start) { m_state.marqueeStart(start); };
  hooks.banded = [this](QRectF) {
    // The band is kept in canvas units, so the pointer's last viewport position is converted here
    // and the rectangle passed in is not needed.
    m_state.marqueeMove(m_view.toCanvas(m_gestures.lastPoint()));
    update();
  };
  hooks.bandEnded = [this](QRectF) {
    m_state.finishMarquee();
    setFocus();
  };
  hooks.clicked = [this](QPointF, Qt::KeyboardModifiers modifiers) { tapPressed(modifiers); };
  return CanvasGestures(config, std::move(hooks));
}

// With a, b and c grouped, pressing a moves all three, while pressing d, outside the group, moves
// d alone.
QSet<QString> MindMapWidget::draggedIds() const {
  const QSet<QString>& group = m_state.multiSelection();
  return group.contains(m_pressHit.id) ? group : QSet<QString>{m_pressHit.id};
}

void MindMapWidget::updateDragged() {
  // The dragged nodes (the whole group when the pressed node is in it) and the nodes linked to them:
  // a link lies within the bounds of its two boxes.
  const QSet<QString> moving = draggedIds();
  QSet<QString> touched = moving;
  for (const MindMapLink& link : m_state.content().links) {
    // A node at the other end does not move, but its link does, so its box has to be in the
    // repainted area too.
    if (moving.contains(link.fromNodeId)) touched.insert(link.toNodeId);
    if (moving.contains(link.toNodeId)) touched.insert(link.fromNodeId);
  }
  QRectF area;
  for (const MindMapNode& node : m_state.content().nodes) {
    if (touched.contains(node.id)) area |= drawnBox(node);
  }
  // Room for the shadows, borders and badges, as the paint culls.
  const QRectF shown = m_view.toViewport(area.adjusted(-40, -40, 40, 40));
  update(m_dragRepaint.next(shown));
}

void MindMapWidget::mousePressEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  // Committing comes before the hit test, because a new text can change the size of the box under
  // the pointer.
  if (m_state.editingNodeId() && !m_editor->geometry().contains(point.toPoint())) commitEdit();
  // A right press does not reach the gestures, so it starts no drag or pan. On a badge or on empty
  // canvas it does nothing more.
  if (event->button() == Qt::RightButton) {
    const HitResult hit = hitAt(point);
    if (hit.kind == Hit::node) {
      m_state.secondaryTapNode(hit.id);
      setFocus();
      sync();
    }
    return;
  }
  // Set at each press, because box-select mode may have been switched since the last one. It
  // decides whether a drag on empty canvas draws a band or pans.
  m_gestures.config().emptyDragBands = m_state.boxSelectMode();
  m_gestures.press(event);
}

void MindMapWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  m_gestures.move(event);
}

void MindMapWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The hooks for taps, drag ends and bands do not sync themselves; that happens here, once the
  // gesture is over.
  if (m_gestures.release(event)) sync();
}

void MindMapWidget::tapPressed(Qt::KeyboardModifiers) {
  switch (m_pressHit.kind) {
    case Hit::none:
      m_state.tapEmpty();
      setFocus();
      break;
    case Hit::node:
      // A tap on the node being edited is not passed on, so it does not disturb the edit.
      if (m_state.editingNodeId() != m_pressHit.id) m_state.tapNode(m_pressHit.id);
      setFocus();
      break;
    case Hit::collapseBadge: m_state.toggleCollapse(m_pressHit.id); break;
    case Hit::entityBadge:
      // Looked up again by id, because the node may have gone since the press; then nothing opens.
      if (const MindMapNode* node = m_state.content().nodeById(m_pressHit.id); node && m_callbacks.onOpenEntity) {
        m_callbacks.onOpenEntity(*node);
      }
      break;
  }
}

void MindMapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt has already delivered the press and release of the first click, so its tap has taken
  // effect. A double click on a badge does nothing further here.
  const HitResult hit = hitAt(event->position());
  if (hit.kind == Hit::node) {
    startEditing(hit.id);
  } else if (hit.kind == Hit::none) {
    const QString id = m_state.addNode(m_view.toCanvas(event->position()));
    startEditing(id);
  }
  sync();
}

void MindMapWidget::wheelEvent(QWheelEvent* event) { m_gestures.wheel(event); }

// ---- keys ----

QString MindMapWidget::toolTipAt(const QPointF& viewportPoint) const {
  const HitResult hit = hitAt(viewportPoint);
  const MindMapNode* node = hit.kind == Hit::none ? nullptr : m_state.content().nodeById(hit.id);
  // Boxes themselves have no tooltip; for them the method ends with an empty text, as it does for
  // empty canvas here.
  if (!node) return {};
  if (hit.kind == Hit::collapseBadge) {
    return node->collapsed ? QStringLiteral("Expand (%1 hidden)  (Space)").arg(m_state.descendantCount(node->id))
                           : QStringLiteral("Collapse  (Space)");
  }
  if (hit.kind == Hit::entityBadge) {
    return QStringLiteral("Open ") + node->entityTitle.value_or(QStringLiteral("linked entity"));
  }
  return {};
}

bool MindMapWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // An empty text also takes away a tip left from a badge the pointer has moved off.
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  // Tab adds a child instead of moving the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event uses Tab to move the focus before keyPressEvent is called, so it has to be
    // caught here. Without a selected node the key is swallowed, and with a modifier it goes the
    // normal way.
    if (key->key() == Qt::Key_Tab && exactly(key->modifiers(), Qt::NoModifier)) {
      if (m_state.selectedNode()) {
        m_state.addChildNode();
        if (m_state.editingNodeId()) startEditing(*m_state.editingNodeId());
        sync();
      }
      return true;
    }
  }
  return QWidget::event(event);
}

bool MindMapWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The filter is installed on the inline field and the find field only, so a watched object
    // other than m_editor is the find field. Returning true keeps the key from the field.
    if (key->key() == Qt::Key_Escape && exactly(key->modifiers(), Qt::NoModifier)) {
      if (watched == m_editor) {
        commitEdit();
      } else {
        m_state.escape();  // hides the find box, keeping its text and matches
        setFocus();
        sync();
      }
      return true;
    }
    // Without this Tab would move the focus out of the inline field while the edit is still open.
    if (watched == m_editor && key->key() == Qt::Key_Tab) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MindMapWidget::keyPressEvent(QKeyEvent* event) {
  // One sync here serves all shortcuts. A key that is not handled goes to the base class, from
  // where Qt can offer it to the parent.
  if (handleShortcut(event)) {
    event->accept();
    sync();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool MindMapWidget::handleShortcut(QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  const bool plain = exactly(m, Qt::NoModifier), shift = exactly(m, Qt::ShiftModifier);
  const bool editing = m_state.editingNodeId().has_value();
  // The canvas gestures get each key first, so one they take does not reach the cases below.
  if (m_gestures.key(event)) return true;
  switch (event->key()) {
    case Qt::Key_Escape:
      if (!plain) return false;
      if (editing) {
        commitEdit();
      } else {
        m_state.escape();
        setFocus();
      }
      return true;
    case Qt::Key_Delete:
      if (!plain || !m_state.selectedNode()) return false;
      startUserAction(this, QStringLiteral("deleting node"), deleteNode(*m_state.selectedNodeId()));
      return true;
    case Qt::Key_Space:
      if (!plain || editing) return false;
      // With no children there is nothing to fold, so the key is reported as not handled.
      if (const MindMapNode* node = m_state.selectedNode(); node && m_state.hasChildren(node->id)) {
        m_state.toggleCollapse(node->id);
        return true;
      }
      return false;
    case Qt::Key_F:
      if (!mod(m)) return false;
      openSearch();
      return true;
    case Qt::Key_Z:
      if (mod(m)) {
        m_state.undo();
        return true;
      }
      // mod compares the modifiers exactly, so this does not overlap with the undo test above and
      // their order does not matter.
      if (mod(m, Qt::ShiftModifier)) {
        m_state.redo();
        return true;
      }
      return false;
    case Qt::Key_Y:
      // Unlike the other shortcuts, this one has no Meta binding.
      if (!exactly(m, Qt::ControlModifier)) return false;
      m_state.redo();
      return true;
    case Qt::Key_L:
      if (!mod(m)) return false;
      m_state.toggleLink();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if ((!plain && !shift) || editing) return false;
      // A nudge is 8 units, or 40 with Shift, five times as far. As y grows downwards, Up is the
      // negative step.
      const double step = shift ? 40 : 8;
      const int key = event->key();
      const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
      const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
      m_state.nudgeSelection(dx, dy);
      return true;
    }
    default: return false;
  }
}

}  // namespace qv
