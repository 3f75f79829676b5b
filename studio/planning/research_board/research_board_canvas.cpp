/*
 * Draws a research board and turns mouse, wheel and key input into calls on
 * ResearchBoardCanvasState, which changes the content they share. Gestures and taps go through
 * elementAt to the state; its changes come back through stateChanged, which refreshes toolbar,
 * note editor and paint, or on a drag step leaves the repaint to dragStep. layoutCard is the one
 * source of card heights for painting, hit tests and the box index, and painted frames report
 * those sizes to the state afterwards. Menus, dialogs and uploads are coroutines that check that
 * the canvas still exists after they resume.
 */
#include "studio/planning/research_board/research_board_canvas.h"

#include "platform/async/next_turn.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/canvas/canvas_detail.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/planning/research_board/board_painters.h"
#include "studio/planning/research_board/entity_link_picker.h"
#include "studio/components/markdown/markdown_checklist.h"
#include "studio/components/markdown/markdown_note_body.h"
#include "studio/planning/research_board/research_board_note_view.h"
#include "studio/services/url_opener.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace qv {

namespace {

// Cards are laid out at least this wide whatever size is stored. layoutCard and placeOverlays both
// apply it, so the editor and the drawn text have the same inner width: 250 - 2 * 12 = 226 units
// at the least.
constexpr double kCardMinWidth = 250;
constexpr double kCardPadding = 12;
constexpr double kDragThreshold = 3;
constexpr double kGroupCornerRadius = 16;
constexpr QRgb kDanger = 0xFF8A4A4Au;

// Replaces the colour's alpha instead of scaling it: a half-transparent colour given 0.2 ends at
// 0.2, not at 0.1.
QColor alpha(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

// Rendered note text at the card's inner width, for measuring and drawing.
void prepareNoteDocument(QTextDocument& document, const QString& text, double width) {
  // The size is in pixels, so measured heights do not depend on the screen's point size. The zero
  // margin puts the text exactly at the card's padding, which checkboxRect counts on when it
  // places the boxes.
  QFont font;
  font.setPixelSize(14);
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  document.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                             QTextDocument::MarkdownNoHTML));
  document.setTextWidth(width);
}

QString entityKindSymbol(const std::optional<WorkspaceTabKind>& kind) {
  if (!kind) return QStringLiteral("⛓");  // a broken link
  switch (*kind) {
    case WorkspaceTabKind::scene: return QStringLiteral("📄");
    case WorkspaceTabKind::chapter: return QStringLiteral("📖");
    case WorkspaceTabKind::worldNode: return QStringLiteral("🌐");
    case WorkspaceTabKind::note: return QStringLiteral("🗒");
    case WorkspaceTabKind::blogPost: return QStringLiteral("📡");
    default: return QStringLiteral("▦");
  }
}

}  // namespace

// The gestures are built in the initialiser list, before m_state exists. That works because their
// hooks only capture `this` and reach for m_state when a gesture calls them; makeGestures itself
// must not use it. The canvas and the state work on the same content, so a change made by the
// state is seen here at once.
ResearchBoardCanvas::ResearchBoardCanvas(state::Ref& ref, ResearchBoardContent& content, QString boardId,
                                         Callbacks callbacks, std::vector<QRgb> groupColors, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_content(content), m_callbacks(std::move(callbacks)), m_gestures(makeGestures()) {
  BoardViewport& viewport = *this;
  m_state = std::make_unique<ResearchBoardCanvasState>(content, viewport, std::move(groupColors));
  m_state->boardId = std::move(boardId);
  m_state->onChanged = [this](const ResearchBoardContent& changed) {
    if (m_callbacks.onChanged) m_callbacks.onChanged(changed);
  };
  m_state->fetchLinkPreview = m_callbacks.fetchLinkPreview;
  setObjectName(QStringLiteral("researchBoardCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Qt does not clear the area before painting with this attribute, so paintEvent has to cover
  // what it is asked to repaint; the backdrop comes first there.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 200);
  if (m_callbacks.images) {
    // A picture that arrives (or fails) changes the height of its card.
    connect(m_callbacks.images, &AvatarImageLoader::imageReady, this, [this] {
      m_indexState = IndexState::stale;
      update();
    });
    connect(m_callbacks.images, &AvatarImageLoader::imageFailed, this, [this] {
      m_indexState = IndexState::stale;
      update();
    });
  }
  // Shift decides between panning and the marquee wherever the keyboard focus is.
  qApp->installEventFilter(this);
  buildOverlays();
}

ResearchBoardCanvas::~ResearchBoardCanvas() {
  *m_alive = false;
  // Done while m_state still exists, so that no key event runs eventFilter against a state that is
  // already gone.
  qApp->removeEventFilter(this);
}

void ResearchBoardCanvas::setSnapToGrid(bool on) { m_state->snapToGrid = on; }

void ResearchBoardCanvas::setSearchQuery(const QString& query) {
  m_state->searchQuery = query;
  update();
}

// None until the widget has a real area, so a caller cannot compute a view from a zero width or
// height.
std::optional<QSizeF> ResearchBoardCanvas::laidOutSize() const {
  if (width() <= 0 || height() <= 0) return std::nullopt;
  return QSizeF(size());
}

// The box index is kept in scene units, so panning and zooming leave it valid. The open note
// editor is the one reason to rebuild it here.
void ResearchBoardCanvas::setViewTransform(const QTransform& transform) {
  m_transform = transform;
  // A note being edited is as tall as its field, which keeps its size on screen at every zoom.
  if (!m_noteViewFor.isEmpty()) m_indexState = IndexState::stale;
  placeOverlays();
  update();
}

void ResearchBoardCanvas::stateChanged() {
  // A stale index stays stale. Otherwise a drag step marks it as moved, which lets elementIndex
  // keep the measured card sizes, and any other change marks it stale so that the cards are
  // measured again.
  if (m_indexState != IndexState::stale) m_indexState = m_dragStep ? IndexState::moved : IndexState::stale;
  if (m_dragStep) {
    // Nothing but positions changed: the toolbar follows its element without being built again.
    placeOverlays();
    return;
  }
  // The order matters: placeOverlays positions the title field only when rebuildToolbar has shown
  // it, and gives the note editor that syncNoteEditor has just made its first geometry.
  rebuildToolbar();
  syncNoteEditor();
  placeOverlays();
  update();
}

QPointF ResearchBoardCanvas::toScene(const QPointF& viewportPoint) const {
  return CanvasView::fromTransform(m_transform).toCanvas(viewportPoint);
}

// The first group colour is the board's accent, so the list of group colours must not be empty.
QColor ResearchBoardCanvas::primary() const { return QColor::fromRgba(m_state->groupColors().front()); }

// Three results are told apart. An image means it is there; no image with `failed` set means it
// was refused or could not be loaded; no image without `failed` means there is no address, no
// loader, or a picture still on its way.
QImage ResearchBoardCanvas::webImage(const std::optional<QString>& url, bool* failed) const {
  *failed = false;
  if (!url || !m_callbacks.images) return {};
  // Only web addresses go to the loader; anything else (file:, qrc:, data:) never loads.
  if (!isWebUrl(QUrl(*url))) {
    *failed = true;
    return {};
  }
  QImage image = m_callbacks.images->image(*url);
  *failed = m_callbacks.images->hasFailed(*url);
  return image;
}

// Adds up the card's parts from the top, in the card's own coordinates. An empty note stored at
// 200 by 0 becomes 250 wide; its body starts at 12, takes 18 for the hint line and 12 of padding,
// so it is 42 high. A larger stored height wins. paintCard walks down the same heights, so a
// change here needs the same change there.
ResearchBoardCanvas::CardLayout ResearchBoardCanvas::layoutCard(const CanvasElement& element) const {
  CardLayout layout;
  const double width = std::max(kCardMinWidth, element.size.width());
  const double inner = width - 2 * kCardPadding;
  double y = 0;
  const bool link = element.properties.contains(QStringLiteral("link_url"));
  // The band is reserved as soon as an image address is stored, loaded or not, so the body below
  // does not jump when the picture arrives.
  if (link && element.properties.string(QStringLiteral("link_image"))) y += 80;
  layout.bodyTop = y + kCardPadding;
  y = layout.bodyTop;
  switch (element.type) {
    case ElementType::image: {
      if (element.properties.string(QStringLiteral("image_url"))) {
        bool failed = false;
        const QImage image = webImage(element.properties.string(QStringLiteral("image_url")), &failed);
        if (!image.isNull() && image.width() > 0) {
          // The picture fills the inner width and keeps its proportions: 452 by 300 at an inner
          // width of 226 takes 150 units. The null and width checks above keep this from dividing
          // by zero.
          y += inner * image.height() / image.width();
        } else {
          y += 24 * 2 + 24;  // the broken-picture sign with its inset, or the space it will take
        }
      } else if (element.properties.isTrue(QStringLiteral("placeholder"))) {
        layout.placeholder = QRectF(kCardPadding, y, inner, 150);
        y += 150;
      }
      break;
    }
    case ElementType::entityLink:
      layout.linkRow = QRectF(kCardPadding, y, inner, 28);
      y += 28;
      break;
    default: {
      if (m_noteView && m_noteViewFor == element.id) {
        // The editor's height is in screen pixels and is divided by the zoom to get scene units: a
        // field 90 pixels high takes 180 units at zoom 0.5.
        y += std::max(m_noteView->sizeHint().height(), m_noteView->minimumSizeHint().height()) / m_transform.m11();
      } else if (element.content.trimmed().isEmpty()) {
        y += 18;
      } else {
        y += std::ceil(noteSize(element, inner).height());
      }
    }
  }
  if (link) {
    QFont titleFont;
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    const QFontMetricsF title(titleFont);
    QFont descriptionFont;
    descriptionFont.setPixelSize(10);
    const QFontMetricsF description(descriptionFont);
    // Two title lines are reserved even for a short title, and four lines for a description when
    // there is one, so the height does not depend on how the text wraps.
    y += 8 + title.lineSpacing() * 2 + 4;
    if (element.properties.string(QStringLiteral("link_description"))) y += description.lineSpacing() * 4;
  }
  y += kCardPadding;
  layout.size = QSizeF(width, std::max(element.size.height(), y));
  return layout;
}

// Keeps one rendered document per note id. It is made again only when the text or the width
// differs from what it was made for, so repeated layouts, paints and hit tests of an unchanged
// note do not parse its Markdown again. The size is stored beside it for the same reason.
ResearchBoardCanvas::NoteLayoutCache& ResearchBoardCanvas::noteLayout(const CanvasElement& note, double width) const {
  NoteLayoutCache& cached = m_noteCache[note.id];
  if (!cached.document || cached.text != note.content || cached.width != width) {
    cached.document = std::make_shared<ResourceFreeTextDocument>();
    prepareNoteDocument(*cached.document, note.content, width);
    cached.text = note.content;
    cached.width = width;
    cached.size = cached.document->size();
  }
  return cached;
}

QTextDocument& ResearchBoardCanvas::noteDocument(const CanvasElement& note, double width) const {
  return *noteLayout(note, width).document;
}

QSizeF ResearchBoardCanvas::noteSize(const CanvasElement& note, double width) const {
  return noteLayout(note, width).size;
}

// The viewport rectangle of the note's checkbox number `k`, counted from 0 in document order over
// ticked and unticked items alike. tapAt pairs it with the mark of the same number from
// markdownTaskMarks, so both must count in the same order. A missing, blank or non-text element,
// or a `k` past the last box, gives an empty rectangle, which contains no point.
QRectF ResearchBoardCanvas::checkboxRect(const QString& noteId, int k) const {
  const CanvasElement* note = m_content.find(noteId);
  if (!note || note->type != ElementType::text || note->content.trimmed().isEmpty()) return {};
  const CardLayout layout = layoutCard(*note);
  QTextDocument& document = noteDocument(*note, layout.size.width() - 2 * kCardPadding);
  int index = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().marker() == QTextBlockFormat::MarkerType::NoMarker) continue;
    // The count goes up for each checkbox passed, also for the one that matches; blocks without a
    // marker were skipped before it and do not count.
    if (index++ != k) continue;
    // The box sits in the list's indent, left of the item's text.
    const QRectF text = document.documentLayout()->blockBoundingRect(block);
    // The height follows the item's text but stays between 16 and 20: an item wrapped to 34 units
    // still has a box of 20 at its first line, and one of 12 units gets 16.
    const QRectF box(text.left() - 24, text.top(), 24, std::max(16.0, std::min(text.height(), 20.0)));
    return m_transform.mapRect(box.translated(note->position + QPointF(kCardPadding, layout.bodyTop)));
  }
  return {};
}

// The element's box as it is drawn, in viewport coordinates, which can differ from the stored one:
// cards take their laid-out size, lines and arrows are 24 high. An unknown id gives an empty
// rectangle, and a shape without a stored kind counts as a rectangle.
QRectF ResearchBoardCanvas::drawnRect(const QString& id) const {
  const CanvasElement* element = m_content.find(id);
  if (!element) return {};
  QRectF scene = element->rect();
  if (isCard(element->type)) scene.setSize(layoutCard(*element).size);
  if (element->type == ElementType::shape) {
    const QString shape = element->properties.string(QStringLiteral("shape")).value_or(QStringLiteral("rectangle"));
    if (shape == u"line" || shape == u"arrow") scene.setHeight(24);
  }
  return m_transform.mapRect(scene);
}

// Built again on demand, only when something was marked since the last use. After drag steps the
// card sizes of the last build are reused and only positions are read afresh, which spares
// measuring every card for each mouse move.
const CanvasBoxIndex& ResearchBoardCanvas::elementIndex() const {
  if (m_indexState == IndexState::valid) return m_elementIndex;
  const auto& elements = m_content.elements;
  // The sizes are matched to elements by position in the list, so they are usable only while the
  // count is unchanged; otherwise all of them are measured again.
  const bool sizesKept = m_indexState == IndexState::moved && m_indexedCardSizes.size() == elements.size();
  if (!sizesKept) m_indexedCardSizes.assign(elements.size(), QSizeF());
  m_elementIndex.clear();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const CanvasElement& e = elements[i];
    QRectF box;
    int layer = 0;
    if (isCard(e.type)) {
      if (!sizesKept) m_indexedCardSizes[i] = layoutCard(e).size;
      box = QRectF(e.position, m_indexedCardSizes[i]);
      // The layers follow the paint order: groups at 0, shapes at 1, cards at 2.
      layer = 2;
    } else if (e.type == ElementType::shape) {
      // A line or an arrow is hit in a band 24 high; every shape draws its label below it.
      box = e.rect().adjusted(0, 0, 0, 24) | QRectF(e.position, QSizeF(e.size.width(), 24));
      layer = 1;
    } else if (e.type == ElementType::group) {
      box = e.rect();
    } else {
      // An element of another type gets no box, so it cannot be hit.
      continue;
    }
    // A little room: a hit is decided on the drawn box mapped through the view and back.
    m_elementIndex.insert(int(i), box.adjusted(-1, -1, 1, 1), layer);
  }
  m_indexState = IndexState::valid;
  return m_elementIndex;
}

// The index only narrows the search, since its boxes are slightly too large. The first candidate
// whose drawn box really contains the point wins, and an empty id means bare canvas.
QString ResearchBoardCanvas::elementAt(const QPointF& viewportPoint) const {
  const QPointF p = toScene(viewportPoint);
  const auto& elements = m_content.elements;
  for (int i : elementIndex().at(p)) {
    const CanvasElement& e = elements[std::size_t(i)];
    if (m_transform.inverted().mapRect(drawnRect(e.id)).contains(p)) return e.id;
  }
  return {};
}

// Paints from back to front: backdrop and grid, group frames, shapes, connections, cards, then
// guides and the marquee on top. Groups and shapes come from the box index, cards from a walk over
// the whole list.
void ResearchBoardCanvas::paintEvent(QPaintEvent* event) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  const QSizeF scene(kBoardSceneExtent, kBoardSceneExtent);
  // Lines closer than a few pixels only tint the background; leaving them out keeps zoomed-out
  // frames fast. The background and grid come from the backdrop's image, drawn again only when the
  // view changes.
  const bool grid = kBoardGridStep * m_transform.m11() >= 8;
  m_backdrop.paint(p, CanvasView::fromTransform(m_transform), size(), theme.midnight, grid ? 1 : 0,
                   [&](QPainter& painter, const QRectF& area) {
                     if (!grid) return;
                     painter.setRenderHint(QPainter::Antialiasing);
                     BoardGridPainter::paint(painter, scene, area);
                   });
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(m_transform);
  // The exposed area is taken back into scene units, so the tests below compare it with element
  // positions directly.
  const QRectF exposed = m_transform.inverted().mapRect(QRectF(event->rect()));
  const std::vector<int> inView = elementIndex().intersecting(exposed);
  paintGroups(p, exposed, inView);
  for (int i : inView) {
    const CanvasElement& e = m_content.elements[std::size_t(i)];
    if (e.type == ElementType::shape && exposed.intersects(e.rect().adjusted(0, 0, 0, 24))) paintShape(p, e);
  }
  // At this zoom and pixel density the 2-unit connection line may count as a hairline; only then
  // is the shared far-out layer handed over.
  ConnectionPainter(m_content.elements, m_content.connections, m_state->connectingFromId(), m_state->pointerScenePos(),
                    primary())
      .paint(p, canvas_detail::stroke(2, canvasScaleOf(m_transform) * devicePixelRatioF()).hairline ? &m_hairlineLayer
                                                                                                 : nullptr);
  // While an element is dragged nothing else changes size: the cards out of the repainted area are
  // not laid out again (their sizes were reported by an earlier frame).
  const bool dragging = m_gestures.phase() == CanvasGesture::dragging;
  const QRegion& region = event->region();
  // This walks every element instead of inView, because the size of a card outside the view has to
  // be reported as well.
  for (const CanvasElement& e : m_content.elements) {
    if (!isCard(e.type)) continue;
    // Needs a stored size to judge by; a card without one is laid out even during a drag.
    if (dragging && !e.size.isEmpty() &&
        !region.intersects(m_transform.mapRect(e.rect().adjusted(-20, -20, 20, 20)).toAlignedRect())) {
      continue;
    }
    const CardLayout layout = layoutCard(e);
    // The 20 units of room cover what is painted outside the card. A selected card of 250 by 200
    // grows by 6.25 at each side and 5 above and below, and its shadow falls another 4 units
    // lower.
    if (!exposed.intersects(QRectF(e.position, layout.size).adjusted(-20, -20, 20, 20))) {
      m_pendingSizes.insert(e.id, layout.size);
      continue;
    }
    paintCard(p, theme, e, layout);
    m_pendingSizes.insert(e.id, layout.size);
  }
  if (!m_state->guides().empty()) GuidePainter::paint(p, m_state->guides(), scene);
  if (const auto marquee = m_state->marqueeRect()) MarqueePainter::paint(p, *marquee);
  // Only queues the reports. Handing sizes to the state from within the paint could change the
  // content that is being painted.
  scheduleSizeReports();
  if (!m_firstFrameDone) {
    m_firstFrameDone = true;
    // After this frame: a board stored with stale group frames is corrected (and so saved).
    std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, this, [this, alive] {
      if (alive.lock()) m_state->fixGroupFramesOnOpen();
    });
  }
}

// Moves the pressed element and what goes with it, then repaints only what that touched: the old
// and new boxes of the moved elements, the far ends of their connections, and the guide lines. It
// compares the boxes before and after, so it needs no knowledge of which elements the state
// carried along.
void ResearchBoardCanvas::dragStep(QPointF delta) {
  std::vector<QRectF> before;
  before.reserve(m_content.elements.size());
  for (const CanvasElement& e : m_content.elements) before.push_back(e.rect());
  const std::vector<AlignmentGuide> guidesBefore = m_state->guides();
  // While this is set, stateChanged only places the overlays and marks the index as moved, and
  // leaves the repaint to the code below. It has to be cleared before any return, or later changes
  // would not repaint.
  m_dragStep = true;
  m_state->_updateElementPosition(m_pressId, delta);
  m_dragStep = false;
  // With a different number of elements the two lists no longer pair up by position, so the whole
  // canvas is repainted.
  if (before.size() != m_content.elements.size()) {
    update();
    return;
  }
  // What moved (the dragged elements, what they carry, the frames around them), and what is joined
  // to it: a connection's curve lies within the boxes of its two ends.
  QSet<QString> moved;
  QRectF area;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const CanvasElement& e = m_content.elements[i];
    if (e.rect() == before[i]) continue;
    moved.insert(e.id);
    area |= before[i] | e.rect();
  }
  for (const CanvasConnection& c : m_content.connections) {
    const bool from = moved.contains(c.fromId), to = moved.contains(c.toId);
    // With both ends moved, both boxes are already in the area; with neither moved, the curve has
    // not changed. Only a connection with one moved end needs its other end added.
    if (from == to) continue;
    if (const CanvasElement* other = m_content.find(from ? c.toId : c.fromId)) area |= other->rect();
  }
  // Room for shadows, outlines, handles and the labels under shapes, as the paint culls.
  QRegion shown(DragRepaint::padded(m_transform.mapRect(area.adjusted(-30, -30, 30, 54))));
  // The guides from before the step are included so that they are wiped, the new ones so that they
  // appear.
  for (const auto* guides : {&guidesBefore, &m_state->guides()}) {
    for (const AlignmentGuide& g : *guides) {
      const QPointF at = m_transform.map(QPointF(g.position, g.position));
      // A guide spans the whole canvas, so a strip of 5 pixels is repainted around it: one at x =
      // 100 covers columns 98 to 102.
      shown |= g.isVertical ? QRect(int(at.x()) - 2, 0, 5, height()) : QRect(0, int(at.y()) - 2, width(), 5);
    }
  }
  update(m_dragRepaint.next(shown));
}

// Several frames before the next turn of the event loop share one report; their sizes collect in
// m_pendingSizes, where a later one replaces an earlier one of the same card.
void ResearchBoardCanvas::scheduleSizeReports() {
  if (m_reportsQueued || m_pendingSizes.isEmpty()) return;
  m_reportsQueued = true;
  // Never during painting: the sizes go in after the frame, and only real changes redraw.
  QTimer::singleShot(0, this, [this] {
    // The flag and the hash are reset before the reports go out, so a size that turns up meanwhile
    // lands in a new batch and does not change the hash being walked.
    m_reportsQueued = false;
    const QHash<QString, QSizeF> sizes = std::exchange(m_pendingSizes, {});
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) m_state->reportCardSize(it.key(), it.value());
  });
}

void ResearchBoardCanvas::paintGroups(QPainter& p, const QRectF& exposed, const std::vector<int>& inView) {
  // A frame whose outline is narrower than a pixel is written into the far-out layer with the
  // frames before it of the same colour, and their titles follow once the layer is drawn. The
  // layer is drawn early when a frame would cover a title still to come, so everything still
  // lands in list order.
  const double scale = canvasScaleOf(m_transform) * devicePixelRatioF();  // device pixels per unit
  std::vector<const CanvasElement*> titles;
  std::vector<QRectF> titleBoxes;
  // The layer goes out before the titles because it holds the frames they stand on. Both lists are
  // emptied together, as they run in parallel. With nothing waiting it does nothing.
  const auto flush = [&] {
    if (m_hairlineLayer.isActive()) m_hairlineLayer.flush(p);
    for (const CanvasElement* e : titles) paintGroupTitle(p, *e);
    titles.clear();
    titleBoxes.clear();
  };
  for (int i : inView) {
    const CanvasElement& e = m_content.elements[std::size_t(i)];
    if (e.type != ElementType::group || !exposed.intersects(e.rect())) continue;
    const GroupLook look = groupLook(e);
    const CanvasStroke outline = canvas_detail::stroke(look.outlineWidth, scale);
    // Normal outlines, and views that rotate or shear, are painted directly. What has been
    // collected is drawn first, or earlier frames would end up over this one.
    if (!outline.hairline || m_transform.type() > QTransform::TxScale) {
      flush();
      paintGroupFrame(p, e, look);
      paintGroupTitle(p, e);
      continue;
    }
    const QRectF box = m_transform.mapRect(e.rect()).adjusted(-1, -1, 1, 1);
    const bool coversTitle =
        std::any_of(titleBoxes.cbegin(), titleBoxes.cend(), [&](const QRectF& t) { return t.intersects(box); });
    // The layer holds one colour at a time. With frames in blue, blue and red, the two blue ones
    // are drawn when the red one comes, and a new layer begins.
    if (m_hairlineLayer.isActive() && (m_hairlineLayer.rgb() != look.color.rgb() || coversTitle)) flush();
    if (!m_hairlineLayer.isActive()) m_hairlineLayer.begin(p, look.color.rgb());
    QPainterPath frame;
    frame.addRoundedRect(e.rect(), kGroupCornerRadius, kGroupCornerRadius);
    // The layer takes only the colour's RGB, so fill strength and search dimming are folded into
    // one value of 0 to 255: a dimmed frame gives 0.10 * 0.25 * 255 = 6.375, so 6.
    m_hairlineLayer.addRoundedRect(e.rect(), kGroupCornerRadius, qRound(look.fill.alphaF() * look.opacity * 255));
    // An outline narrower than a pixel leaves the ink of its width, as the painter's own does.
    const double share = outline.coverage;
    // The outline's alpha, the search dimming and the share of a pixel it covers are multiplied.
    // With a coverage of 0.4, an unselected matching frame gives 0.2 * 0.4 * 255 = 20.4, so 20.
    m_hairlineLayer.addPath(frame, qRound(look.outline.alphaF() * look.opacity * share * 255));
    titles.push_back(&e);
    titleBoxes.push_back(m_transform.mapRect(groupTitleRect(e)).adjusted(-1, -1, 1, 1));
  }
  flush();
}

// Both ways of painting a frame, and its title, take their colours from here, so a frame looks the
// same whichever way it is drawn. A group without its own colour uses the accent, and one that
// does not match the search fades to a quarter.
ResearchBoardCanvas::GroupLook ResearchBoardCanvas::groupLook(const CanvasElement& e) const {
  GroupLook look;
  look.color = e.color ? QColor::fromRgba(*e.color) : primary();
  const bool selected = m_state->isSelectedForDisplay(e);
  look.opacity = m_state->_matchesSearch(e) ? 1.0 : 0.25;
  look.fill = alpha(look.color, 0.10);
  look.outline = selected ? look.color : alpha(look.color, 0.2);
  look.outlineWidth = selected ? 2 : 1;
  return look;
}

// In scene units, 8 in from the frame's top and sides: a group at (100, 50) that is 300 wide has
// its title at (108, 58), 284 wide. paintGroups uses it too, to see whether a later frame would
// cover the title.
QRectF ResearchBoardCanvas::groupTitleRect(const CanvasElement& e) {
  return QRectF(e.position.x() + 8, e.position.y() + 8, e.size.width() - 16, 20);
}

void ResearchBoardCanvas::paintGroupFrame(QPainter& p, const CanvasElement& e, const GroupLook& look) {
  p.save();
  p.setOpacity(look.opacity);
  QPainterPath frame;
  frame.addRoundedRect(e.rect(), kGroupCornerRadius, kGroupCornerRadius);
  p.fillPath(frame, look.fill);
  p.strokePath(frame, QPen(look.outline, look.outlineWidth));
  p.restore();
}

void ResearchBoardCanvas::paintGroupTitle(QPainter& p, const CanvasElement& e) {
  if (m_titleField && m_titleField->isVisible() && m_toolbarFor == e.id) return;  // the title field covers it
  const GroupLook look = groupLook(e);
  p.save();
  p.setOpacity(look.opacity);
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  p.setFont(font);
  p.setPen(alpha(look.color, 0.8));
  // Clipped to its box, so nothing of it lands outside.
  p.drawText(groupTitleRect(e), Qt::AlignHCenter | Qt::AlignTop, e.content);
  p.restore();
}

void ResearchBoardCanvas::paintShape(QPainter& p, const CanvasElement& e) {
  const QColor c = e.color ? QColor::fromRgba(*e.color) : primary();
  const QString kind = e.properties.string(QStringLiteral("shape")).value_or(QStringLiteral("rectangle"));
  p.save();
  // The two factors multiply: an unselected shape that does not match the search is drawn at 0.9 *
  // 0.25 = 0.225.
  p.setOpacity((m_state->isSelectedForDisplay(e) ? 1.0 : 0.9) * (m_state->_matchesSearch(e) ? 1.0 : 0.25));
  p.translate(e.position);
  if (kind == u"ellipse") {
    ShapeOvalPainter::paint(p, e.size, c);
  } else if (kind == u"line" || kind == u"arrow") {
    // Lines keep one height whatever is stored.
    ShapeLinePainter::paint(p, QSizeF(e.size.width(), 24), c, kind == u"arrow");
  } else {
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    // Set in by 1 unit on each side, half the pen's width, so that the outline stays within the
    // stored size.
    p.drawRoundedRect(QRectF(QPointF(1, 1), e.size - QSizeF(2, 2)), 6, 6);
  }
  p.restore();
}

// Expects the layout that layoutCard gave for this very element: `y` starts at its body top and
// moves down by the same heights that were reserved there.
void ResearchBoardCanvas::paintCard(QPainter& p, const Theme& theme, const CanvasElement& e, const CardLayout& layout) {
  const bool selected = m_state->isSelectedForDisplay(e);
  const bool source = m_state->connectingFromId() == e.id;
  const QRectF box(QPointF(0, 0), layout.size);
  // Far out the smallest text on a card (10 units) could not be read.
  if (!canvas_detail::readable(10, m_transform.m11())) {
    paintDistantCard(p, e, layout, selected, source);
    return;
  }
  p.save();
  p.setOpacity(m_state->_matchesSearch(e) ? 1.0 : 0.25);
  p.translate(e.position);
  if (selected) {
    // Selected cards stand out a little, about their centre.
    p.translate(box.center());
    p.scale(1.05, 1.05);
    p.translate(-box.center());
  }
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  p.fillPath(shape.translated(0, 4), QColor(0, 0, 0, 51));
  // The frosted backdrop: the fine lines behind a card (the grid, connections passing under it) blur
  // away into the board's own colour, so only the card's face reads.
  QColor frost = theme.midnight;
  frost.setAlphaF(0.85f);
  p.fillPath(shape, frost);
  p.fillPath(shape, QColor(255, 255, 255, 26));
  // A card that a connection is being drawn from shows the blue border even when it is selected as
  // well.
  const double border = source || selected ? 2 : 1;
  const QColor borderColor = source ? QColor(0xFF2196F3u) : selected ? primary() : QColor(255, 255, 255, 26);
  QPainterPath inside;
  // The stroke is centred on its path, so the path is set in by half the border and the line ends
  // at the card's edge.
  inside.addRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
  p.strokePath(inside, QPen(borderColor, border));
  // Set only now because the shadow reaches 4 units below the card. From here on the rounded
  // outline also cuts the corners of the picture band.
  p.setClipPath(shape);

  const double inner = layout.size.width() - 2 * kCardPadding;
  const bool link = e.properties.contains(QStringLiteral("link_url"));
  if (link) {
    bool failed = false;
    const QImage picture = webImage(e.properties.string(QStringLiteral("link_image")), &failed);
    if (!picture.isNull()) {
      const QRectF area(0, 0, layout.size.width(), 80);
      // The picture is scaled to cover the band and its middle is cut out. On a card 250 wide, a
      // square picture of 400 becomes 250 by 250, and its rows from 85 to 165 are drawn.
      const QImage cropped = picture.scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawImage(area, cropped,
                  QRectF((cropped.width() - area.width()) / 2, (cropped.height() - area.height()) / 2, area.width(), 80));
    }
  }
  double y = layout.bodyTop;
  p.setPen(Qt::white);
  switch (e.type) {
    case ElementType::image: {
      const auto url = e.properties.string(QStringLiteral("image_url"));
      if (url) {
        bool failed = false;
        const QImage picture = webImage(url, &failed);
        if (!picture.isNull() && picture.width() > 0) {
          const double h = inner * picture.height() / picture.width();
          QPainterPath rounded;
          rounded.addRoundedRect(QRectF(kCardPadding, y, inner, h), 6, 6);
          p.save();
          // Intersecting keeps the card's own clip in force; the save and restore around it bring
          // that clip back for the parts that follow.
          p.setClipPath(rounded, Qt::IntersectClip);
          p.drawImage(QRectF(kCardPadding, y, inner, h), picture);
          p.restore();
          y += h;
        } else if (failed) {
          p.drawText(QRectF(kCardPadding + 24, y + 24, 24, 24), Qt::AlignCenter, QStringLiteral("⚠"));
          // A failed picture and one still loading both take the 72 units that layoutCard reserved
          // for them, so a link preview below stays in place.
          y += 72;
        } else {
          y += 72;
        }
      } else if (!layout.placeholder.isNull()) {
        p.setPen(QPen(theme.mist, 1.5));
        p.drawRoundedRect(layout.placeholder, 6, 6);
        QFont font;
        font.setPixelSize(11);
        p.setFont(font);
        p.drawText(layout.placeholder, Qt::AlignCenter, QStringLiteral("＋🖼\nAdd reference image"));
        y += 150;
      }
      break;
    }
    case ElementType::entityLink: {
      const QString kind = e.properties.string(QStringLiteral("entityKind")).value_or(QString());
      const QString title = e.properties.string(QStringLiteral("entityTitle")).value_or(QStringLiteral("Untitled"));
      const std::optional<WorkspaceTabKind> tabKind = tabKindForEntityKind(kind);
      QFont font;
      font.setPixelSize(14);
      font.setWeight(QFont::Medium);
      p.setFont(font);
      p.drawText(QRectF(kCardPadding, y + 4, 16, 20), Qt::AlignVCenter, entityKindSymbol(tabKind));
      // The title starts after 24 units for the symbol and leaves 18 for the arrow. At an inner
      // width of 226 it has 184 units before it is cut with an ellipsis.
      p.drawText(QRectF(kCardPadding + 24, y + 4, inner - 42, 20), Qt::AlignVCenter,
                 QFontMetricsF(font).elidedText(title, Qt::ElideRight, inner - 42));
      p.setPen(theme.mist);
      p.drawText(QRectF(kCardPadding + inner - 12, y + 4, 12, 20), Qt::AlignVCenter, QStringLiteral("↗"));
      y += 28;
      break;
    }
    default: {
      if (m_noteViewFor == e.id && m_noteView && m_noteView->isVisible()) break;  // the editor covers it
      if (e.content.trimmed().isEmpty()) {
        QFont font;
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(theme.mist);
        p.drawText(QRectF(kCardPadding, y, inner, 18), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Empty note"));
      } else {
        QTextDocument& document = noteDocument(e, inner);
        p.save();
        p.translate(kCardPadding, y);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, QColor(255, 255, 255, 200));
        document.documentLayout()->draw(&p, context);
        p.restore();
      }
    }
  }
  if (link) {
    QFont titleFont;
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    const double lines = QFontMetricsF(titleFont).lineSpacing() * 2;
    p.drawText(QRectF(kCardPadding, y + 8, inner, lines), Qt::TextWordWrap,
               e.properties.string(QStringLiteral("link_title")).value_or(QStringLiteral("No Title")));
    // The same step as in layoutCard: 8 above, two title lines and 4 below, however many lines the
    // title really filled.
    y += 8 + lines + 4;
    if (const auto description = e.properties.string(QStringLiteral("link_description"))) {
      QFont font;
      font.setPixelSize(10);
      p.setFont(font);
      p.setPen(QColor(255, 255, 255, 153));
      p.drawText(QRectF(kCardPadding, y, inner, QFontMetricsF(font).lineSpacing() * 4), Qt::TextWordWrap, *description);
    }
  }
  p.restore();
}

void ResearchBoardCanvas::paintDistantCard(QPainter& p, const CanvasElement& e, const CardLayout& layout, bool selected,
                                           bool source) {
  // Far out the card is a few pixels wide: a plain box with grey bars for its text reads the same
  // and keeps a full board within a frame.
  const QRectF box(e.position, layout.size);
  const bool dimmed = !m_state->_matchesSearch(e);
  // The painter is not saved here, so the hint is switched back on by hand at the end for whatever
  // is painted next.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(box, QColor(255, 255, 255, dimmed ? 6 : 26));
  if (source || selected) {
    p.setPen(QPen(source ? QColor(0xFF2196F3u) : primary(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
  }
  const double inner = layout.size.width() - 2 * kCardPadding;
  const QColor bar(255, 255, 255, dimmed ? 15 : 60);
  if (e.type == ElementType::text && !e.content.trimmed().isEmpty()) {
    // Reads the size that layoutCard measured for the same width, so no text is laid out again.
    const double height = noteSize(e, inner).height();
    // One bar for each 18 units of text, and at least one. Text 100 units high gives 5 bars, the
    // last of them at 60% of the width, like the end of a paragraph.
    const int lines = std::max(1, int(height / 18));
    for (int i = 0; i < lines; ++i) {
      p.fillRect(QRectF(box.x() + kCardPadding, box.y() + layout.bodyTop + i * 18 + 4,
                        inner * (i + 1 == lines ? 0.6 : 1.0), 8),
                 bar);
    }
  } else {
    // Cards without text to show get a single bar, no more than half the card high: 21 units on a
    // card of 42.
    p.fillRect(QRectF(box.x() + kCardPadding, box.y() + layout.bodyTop, inner, std::min(28.0, box.height() / 2)), bar);
  }
  p.setRenderHint(QPainter::Antialiasing, true);
}

// Creates the child widgets that lie over the painted board, once, from the constructor. Their
// object names are also the keys by which toolbarButton and the connections below find the
// buttons, so a renamed one must be changed in both places. The toolbar and the title field stay
// hidden until rebuildToolbar shows them.
void ResearchBoardCanvas::buildOverlays() {
  m_zoomBar = new QWidget(this);
  m_zoomBar->setObjectName(QStringLiteral("boardZoomControls"));
  m_zoomBar->setStyleSheet(QStringLiteral(
      "#boardZoomControls { background: rgba(0,0,0,153); border: 1px solid rgba(255,255,255,31); border-radius: 16px; }"
      "QToolButton { color: white; }"));
  auto* zoomLayout = new QHBoxLayout(m_zoomBar);
  zoomLayout->setContentsMargins(6, 2, 6, 2);
  const struct {
    const char* name;
    const char* label;
    const char* tip;
  } zoomButtons[] = {{"zoomOut", "−", "Zoom out"}, {"fitToView", "⤢", "Fit to view"}, {"zoomIn", "+", "Zoom in"}};
  for (const auto& b : zoomButtons) {
    auto* button = new QToolButton(m_zoomBar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setText(QString::fromUtf8(b.label));
    button->setToolTip(QString::fromLatin1(b.tip));
    button->setAutoRaise(true);
    zoomLayout->addWidget(button);
  }
  // The factors 0.8 and 1.25 are each other's inverse, so a step out and a step in cancel out
  // unless a zoom limit stops one of them.
  connect(m_zoomBar->findChild<QToolButton*>(QStringLiteral("zoomOut")), &QToolButton::clicked, this,
          [this] { m_state->zoomBy(0.8); });
  connect(m_zoomBar->findChild<QToolButton*>(QStringLiteral("fitToView")), &QToolButton::clicked, this,
          [this] { m_state->fitToView(); });
  connect(m_zoomBar->findChild<QToolButton*>(QStringLiteral("zoomIn")), &QToolButton::clicked, this,
          [this] { m_state->zoomBy(1.25); });

  m_toolbar = new QWidget(this);
  m_toolbar->setObjectName(QStringLiteral("boardSelectionToolbar"));
  m_toolbar->setStyleSheet(QStringLiteral(
      "#boardSelectionToolbar { background: rgba(0,0,0,204); border-radius: 12px; } QToolButton { color: white; }"));
  auto* layout = new QHBoxLayout(m_toolbar);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(4);
  const struct {
    const char* name;
    const char* label;
  } controls[] = {{"color", "🎨"}, {"connect", "🔗"}, {"group", "▣"}, {"delete", "🗑"}};
  for (const auto& c : controls) {
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(QString::fromLatin1(c.name));
    button->setText(QString::fromUtf8(c.label));
    button->setAutoRaise(true);
    layout->addWidget(button);
  }
  toolbarButton(QStringLiteral("delete"))->setStyleSheet(QStringLiteral("QToolButton { color: #8A4A4A; }"));
  // Only starts a connection. While it is pending, tapAt passes a tap on an element straight to
  // the state instead of opening links or notes.
  connect(toolbarButton(QStringLiteral("connect")), &QToolButton::clicked, this, [this] {
    if (const CanvasElement* element = m_state->toolbarElement()) m_state->setConnectingFromId(element->id);
  });
  connect(toolbarButton(QStringLiteral("delete")), &QToolButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("deleting board items"), confirmAndDeleteSelection());
  });
  connect(toolbarButton(QStringLiteral("group")), &QToolButton::pressed, this, [this] {
    const CanvasElement* element = m_state->toolbarElement();
    if (!element) return;
    // The button's geometry is relative to the toolbar; adding the toolbar's position gives canvas
    // coordinates, which choose expects.
    const QPoint at = toolbarButton(QStringLiteral("group"))->geometry().bottomLeft() + m_toolbar->pos();
    startUserAction(this, QStringLiteral("changing a group"), showGroupMenu(element->id, at));
  });
  connect(toolbarButton(QStringLiteral("color")), &QToolButton::clicked, this, [this] {
    const CanvasElement* element = m_state->toolbarElement();
    if (!element) return;
    std::vector<MenuItem> items;
    const QRgb current = element->color.value_or(m_state->groupColors().front());
    for (const QRgb color : m_state->groupColors()) {
      // The colour travels through the menu as decimal text and is read back with toUInt. Opaque
      // black is 4278190080, which is beyond a signed int.
      items.push_back({QString::number(color), QColor::fromRgba(color).name(), false, color == current, color});
    }
    const QPoint at = toolbarButton(QStringLiteral("color"))->geometry().bottomLeft() + m_toolbar->pos();
    // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters are
    // kept in the coroutine's frame, while captures would be gone with the temporary lambda at its
    // first suspension.
    startUserAction(this, QStringLiteral("colouring board items"), [](QPointer<ResearchBoardCanvas> self, QPoint at,
                                                                      std::vector<MenuItem> items) -> QCoro::Task<void> {
      auto pick = self->choose(at, std::move(items));
      const std::optional<QString> value = co_await std::move(pick);
      if (self && value) self->m_state->applyColor(QRgb(value->toUInt()));
    }(this, at, std::move(items)));
  });
  m_toolbar->hide();

  m_titleField = new QLineEdit(this);
  m_titleField->setObjectName(QStringLiteral("groupTitleField"));
  m_titleField->setFrame(false);
  m_titleField->setAlignment(Qt::AlignCenter);
  m_titleField->hide();
  // textEdited comes only from typing, so the setText in rebuildToolbar does not come back here as
  // a change.
  connect(m_titleField, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (const CanvasElement* group = m_state->toolbarElement()) m_state->setGroupTitle(group->id, text);
  });
}

// Null for a name that buildOverlays did not create, and the callers use the result without a
// check.
QToolButton* ResearchBoardCanvas::toolbarButton(const QString& name) const {
  return m_toolbar->findChild<QToolButton*>(name);
}

// Brings the toolbar in line with the element the state names for it, or hides it together with
// the title field when there is none. It sets contents and size only; placeOverlays does the
// positioning.
void ResearchBoardCanvas::rebuildToolbar() {
  const CanvasElement* element = m_state->toolbarElement();
  if (!element) {
    m_toolbar->hide();
    m_titleField->hide();
    m_toolbarFor.clear();
    return;
  }
  const ResearchBoardCanvasState::ToolbarControls controls = ResearchBoardCanvasState::toolbarControls(element->type);
  toolbarButton(QStringLiteral("color"))->setVisible(controls.color);
  toolbarButton(QStringLiteral("connect"))->setVisible(controls.connect);
  toolbarButton(QStringLiteral("connect"))->setToolTip(QStringLiteral("Connect to another element"));
  toolbarButton(QStringLiteral("group"))->setVisible(controls.group);
  toolbarButton(QStringLiteral("group"))->setText(element->groupId ? QStringLiteral("⊟") : QStringLiteral("⊞"));
  toolbarButton(QStringLiteral("group"))->setToolTip(ResearchBoardCanvasState::groupControlTooltip(*element));
  toolbarButton(QStringLiteral("delete"))->setToolTip(m_state->deleteTooltip());
  m_toolbar->adjustSize();
  m_toolbar->show();
  m_toolbar->raise();
  if (element->type == ElementType::group) {
    if (m_toolbarFor != element->id || m_titleField->text() != m_state->titleText()) {
      // A field that has the focus is left alone, because replacing its text would move the cursor
      // under the author's hands.
      if (!m_titleField->hasFocus()) m_titleField->setText(m_state->titleText());
    }
    m_titleField->show();
  } else {
    m_titleField->hide();
  }
  // Remembered for paintGroupTitle, which leaves out the painted title of the group whose field is
  // shown.
  m_toolbarFor = element->id;
}

// Makes the open editor match the note the state says is being edited. An id whose note has gone,
// or is no text element, closes the editor like no id at all.
void ResearchBoardCanvas::syncNoteEditor() {
  const std::optional<QString>& editing = m_state->editingNoteId();
  const CanvasElement* note = editing ? m_content.find(*editing) : nullptr;
  if (!note || note->type != ElementType::text) {
    if (m_noteView) {
      m_noteView->hide();
      // Deleted later because the change that led here may have come from the editor itself, whose
      // code must finish first. The pointer is cleared at once, so nothing here uses it any more.
      m_noteView->deleteLater();
      m_noteView = nullptr;
      m_noteViewFor.clear();
      // Hands the keyboard back to the canvas, so that Escape and Delete work again after typing.
      setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // The same note keeps its editor, and with it the cursor, though every keystroke may lead back
  // here through the state.
  if (m_noteView && m_noteViewFor == note->id) return;
  if (m_noteView) m_noteView->deleteLater();
  m_noteView = new ResearchBoardNoteView(this);
  m_noteView->setObjectName(QStringLiteral("boardNoteEditor"));
  m_noteViewFor = note->id;
  // Set before onChanged is attached, so that filling the field is not reported as an edit.
  m_noteView->setText(note->content);
  // The callback keeps a copy of the id, not the element's address, since elements can move or go
  // while the editor is open.
  const QString id = note->id;
  m_noteView->onChanged = [this, id](const QString& text) {
    m_state->noteTextChanged(id, text);
    placeOverlays();
    update();
  };
  m_noteView->show();
  m_noteView->setEditing(true);
}

// Places the child widgets in viewport pixels from the current transform. It has to run after each
// change of the view, the canvas size, the selection or the edited note, as the widgets do not
// follow the painted scene by themselves.
void ResearchBoardCanvas::placeOverlays() {
  if (m_zoomBar) {
    // Laid out again only when its contents ask for another size: never on a drag step.
    if (m_zoomBar->size() != m_zoomBar->sizeHint()) m_zoomBar->adjustSize();
    m_zoomBar->move(16, height() - 16 - m_zoomBar->height());
    m_zoomBar->raise();
  }
  const CanvasElement* element = m_state ? m_state->toolbarElement() : nullptr;
  if (element && m_toolbar) {
    // The 52 units above the element are scene units and scale with the zoom: at zoom 2 the
    // toolbar's top edge is 104 pixels above the element.
    m_toolbar->move(m_transform.map(QPointF(element->position.x(), element->position.y() - 52)).toPoint());
    m_toolbar->raise();
    if (element->type == ElementType::group && m_titleField->isVisible()) {
      const QRectF frame = m_transform.mapRect(element->rect());
      // Here the inset and the least width are pixels, so the field can still be used when the
      // group is tiny on screen.
      m_titleField->setGeometry(QRect(int(frame.x() + 8), int(frame.y() + 8), int(std::max(60.0, frame.width() - 16)), 22));
    }
  }
  if (m_noteView && !m_noteViewFor.isEmpty()) {
    if (const CanvasElement* note = m_content.find(m_noteViewFor)) {
      const double width = std::max(kCardMinWidth, note->size.width()) - 2 * kCardPadding;
      const QPointF topLeft = m_transform.map(note->position + QPointF(kCardPadding, kCardPadding));
      const int w = int(width * m_transform.m11());
      // The width follows the zoom but the height is the field's own, since its text is not
      // scaled; neither goes below 80 pixels.
      m_noteView->setGeometry(QRect(topLeft.toPoint(), QSize(std::max(w, 80), std::max(m_noteView->sizeHint().height(), 80))));
      m_noteView->raise();
    }
  }
}

void ResearchBoardCanvas::resizeEvent(QResizeEvent*) { placeOverlays(); }

void ResearchBoardCanvas::showEvent(QShowEvent*) {
  placeOverlays();
  setFocus(Qt::OtherFocusReason);
}

// Looks for the most specific target first: link row, picture placeholder, checkbox, a second tap
// for editing, and last the plain selection. With Shift held or a connection pending, all of these
// are skipped and the state gets the tap.
void ResearchBoardCanvas::tapAt(const QPointF& viewportPoint, bool shift) {
  const QString id = elementAt(viewportPoint);
  if (id.isEmpty()) {
    m_state->tapEmptyCanvas();
    setFocus(Qt::MouseFocusReason);
    return;
  }
  const CanvasElement* element = m_content.find(id);
  if (!m_state->connectingFromId() && !shift) {
    // The point relative to the element's corner, in the coordinates layoutCard uses, so its
    // rectangles can be tested directly.
    const QPointF local = toScene(viewportPoint) - element->position;
    const CardLayout layout = isCard(element->type) ? layoutCard(*element) : CardLayout{};
    if (element->type == ElementType::entityLink && layout.linkRow.contains(local)) {
      if (const std::optional<WorkspaceTab> tab = m_state->_openLinkedEntity(*element)) {
        if (m_callbacks.onOpenTab) m_callbacks.onOpenTab(*tab);
        return;
      }
      // A link of a known kind that yields no tab ends the tap here. With an unknown kind the tap
      // goes on and selects the card.
      if (tabKindForEntityKind(element->properties.string(QStringLiteral("entityKind")).value_or(QString()))) return;
    }
    if (!layout.placeholder.isNull() && layout.placeholder.contains(local)) {
      startUserAction(this, QStringLiteral("adding a board image"), uploadIntoPlaceholder(id));
      return;
    }
    if (element->type == ElementType::text && m_state->editingNoteId() != id) {
      // A checkbox of the rendered note flips its own task mark; the note stays as it is shown.
      const std::vector<qsizetype> marks = markdownTaskMarks(element->content);
      for (std::size_t k = 0; k < marks.size(); ++k) {
        if (!checkboxRect(id, int(k)).contains(viewportPoint)) continue;
        m_state->noteTextChanged(id, toggleTaskMarkAt(element->content, marks[k]));
        update();
        return;
      }
    }
    // The note must be the only selected element and the one the toolbar belongs to; in a larger
    // selection a tap goes to tapElement.
    if (element->type == ElementType::text && m_state->toolbarElement() && m_state->toolbarElement()->id == id &&
        m_state->selectedIds().size() == 1) {
      // A second tap on the selected note opens it for typing.
      m_state->startEditingNote(id);
      return;
    }
  }
  m_state->tapElement(id, shift);
}

// Connects the gesture recogniser to the canvas. For each press dragKind decides once what the
// gesture will be; the matching started, moved and ended hooks then pass it to the state.
CanvasGestures ResearchBoardCanvas::makeGestures() {
  CanvasGestureConfig config;
  config.limits = ResearchBoardCanvasState::viewLimits();
  config.wheelNotchZoom = 1.1;
  config.dragThreshold = kDragThreshold;
  CanvasGestures::Hooks hooks;
  hooks.view = [this] { return CanvasView::fromTransform(m_transform); };
  hooks.setView = [this](const CanvasView& view) { setViewTransform(view.transform()); };
  hooks.viewportSize = [this] { return QSizeF(size()); };
  hooks.fit = [this] { m_state->fitToView(); };
  hooks.dragKind = [this](QPointF point, Qt::KeyboardModifiers modifiers) {
    // Recorded for each press, whatever the gesture becomes, because dragStarted and dragStep rely
    // on it to know which element was taken.
    m_pressId = elementAt(point);
    // Shift (held, or the sticky Shift of a touch screen) draws a band wherever the press lands.
    if (m_state->isShiftDown() || (modifiers & Qt::ShiftModifier)) return CanvasGesture::banding;
    return m_pressId.isEmpty() ? CanvasGesture::panning : CanvasGesture::dragging;
  };
  hooks.dragStarted = [this](QPointF) {
    // Each drag starts afresh, without repaint areas left over from the last one.
    m_dragRepaint.reset();
    m_state->_startElementDrag(m_pressId);
  };
  hooks.dragged = [this](QPointF delta) { dragStep(delta); };
  hooks.dragEnded = [this] { m_state->endElementDrag(); };
  hooks.bandStarted = [this](QPointF start) { m_state->marqueeDown(start); };
  hooks.banded = [this](QRectF) { m_state->marqueeMove(toScene(m_gestures.lastPoint())); };
  hooks.bandEnded = [this](QRectF) { m_state->marqueeUp(); };
  hooks.clicked = [this](QPointF point, Qt::KeyboardModifiers modifiers) {
    // Either source of Shift counts: the state's own flag, which can be set without a key, or the
    // modifier of this click.
    tapAt(point, m_state->isShiftDown() || (modifiers & Qt::ShiftModifier));
  };
  return CanvasGestures(config, std::move(hooks));
}

void ResearchBoardCanvas::mousePressEvent(QMouseEvent* event) {
  // The right button opens the menu on press and is kept from the gestures, so it neither pans nor
  // selects.
  if (event->button() == Qt::RightButton) {
    startUserAction(this, QStringLiteral("adding to the board"), showContextMenu(event->position().toPoint()));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  m_gestures.press(event);
}

void ResearchBoardCanvas::mouseMoveEvent(QMouseEvent* event) {
  // Only a move that no gesture took counts as hovering. The widget tracks the mouse without a
  // pressed button, so this also runs between clicks.
  if (!m_gestures.move(event)) m_state->hoverAt(toScene(event->position()));
}

void ResearchBoardCanvas::mouseReleaseEvent(QMouseEvent* event) { m_gestures.release(event); }

void ResearchBoardCanvas::wheelEvent(QWheelEvent* event) { m_gestures.wheel(event); }

// Only the link row of an entity link has a tip; for the rest the text is empty and event hides
// any tip still showing.
QString ResearchBoardCanvas::toolTipAt(const QPointF& viewportPoint) const {
  const QString id = elementAt(viewportPoint);
  const CanvasElement* element = id.isEmpty() ? nullptr : m_content.find(id);
  if (!element || element->type != ElementType::entityLink) return {};
  const CardLayout layout = layoutCard(*element);
  if (!layout.linkRow.contains(toScene(viewportPoint) - element->position)) return {};
  const QString kind = element->properties.string(QStringLiteral("entityKind")).value_or(QString());
  if (!tabKindForEntityKind(kind)) return QStringLiteral("Linked entity unavailable");
  return element->properties.string(QStringLiteral("entityTitle")).value_or(QStringLiteral("Untitled")) +
         QStringLiteral("\n(") + kind + QStringLiteral(")  •  click to open");
}

bool ResearchBoardCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      // Accepting the override makes Qt deliver Escape as an ordinary key press to keyPressEvent
      // instead of running a shortcut bound to it elsewhere.
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void ResearchBoardCanvas::keyPressEvent(QKeyEvent* event) {
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  // On many keyboards plus is Shift and the equals key, so the bare equals key zooms in too.
  if (command && (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus)) {
    m_state->zoomBy(1.25);
    return;
  }
  if (command && event->key() == Qt::Key_Minus) {
    m_state->zoomBy(0.8);
    return;
  }
  if (command && event->key() == Qt::Key_0) {
    m_state->fitToView();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    m_state->escape();
    setFocus(Qt::OtherFocusReason);
    return;
  }
  // A held key is ignored after its first press, so it cannot bring up one question after another.
  // The focus is passed along because keys that a child field leaves unhandled arrive here as
  // well.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !event->isAutoRepeat() &&
      m_state->deleteKeyApplies(hasFocus())) {
    startUserAction(this, QStringLiteral("deleting board items"), confirmAndDeleteSelection());
    return;
  }
  QWidget::keyPressEvent(event);
}

void ResearchBoardCanvas::focusOutEvent(QFocusEvent* event) {
  // A Shift released in another window must not leave panning off.
  QWidget* focus = QApplication::focusWidget();
  // Focus that only moves to a child, such as the note editor, keeps the flag.
  if (!(focus && isAncestorOf(focus)) && m_state->isShiftDown()) m_state->setShiftDown(false);
  QWidget::focusOutEvent(event);
}

// Sees the key events of the whole application. Shift itself is judged by press or release; any
// other key carries the modifier flag, which corrects a missed change. The events are passed on,
// never consumed.
bool ResearchBoardCanvas::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    bool down = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Shift) down = event->type() == QEvent::KeyPress;
    m_state->setShiftDown(down);
  }
  return QWidget::eventFilter(watched, event);
}

// Shows a menu at a canvas position and gives the value of the chosen entry, or none when it was
// dismissed. An entry with an empty value becomes a separator, so a real choice needs a value that
// is not empty. A chooseFromMenu callback replaces the menu altogether.
QCoro::Task<std::optional<QString>> ResearchBoardCanvas::choose(QPoint at, std::vector<MenuItem> items) {
  if (m_callbacks.chooseFromMenu) {
    auto pick = m_callbacks.chooseFromMenu(this, at, std::move(items));
    co_return co_await std::move(pick);
  }
  // The menu is a child of the canvas and can be destroyed with it during the wait, hence the
  // guarded pointer.
  QPointer<QMenu> menu = new QMenu(this);
  auto choice = std::make_shared<std::optional<QString>>();
  for (const MenuItem& item : items) {
    if (item.value.isEmpty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.label);
    action->setData(item.value);
    if (item.color) {
      QPixmap swatch(16, 16);
      swatch.fill(Qt::transparent);
      QPainter paint(&swatch);
      paint.setRenderHint(QPainter::Antialiasing);
      paint.setPen(Qt::NoPen);
      paint.setBrush(QColor::fromRgba(*item.color));
      paint.drawEllipse(QRectF(1, 1, 14, 14));
      action->setIcon(QIcon(swatch));
    }
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    if (item.bold) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
  }
  // The choice is shared between this handler and the coroutine, so it stays valid whichever of
  // them ends first.
  QObject::connect(menu, &QMenu::triggered, menu, [choice](QAction* action) { *choice = action->data().toString(); });
  menu->popup(mapToGlobal(at));
  // A menu that did not open, or is already hidden, would not send aboutToHide, and the wait would
  // not end.
  if (menu->isVisible()) co_await qCoro(menu.data(), &QMenu::aboutToHide);
  // The menu hides before it reports the chosen entry.
  co_await nextTurn();
  if (menu) menu->deleteLater();
  co_return *choice;
}

QCoro::Task<void> ResearchBoardCanvas::confirmAndDeleteSelection() {
  // The question is fixed before the dialog opens, and its target id is what gets deleted, even if
  // the selection changes meanwhile. With nothing to delete there is no question and no dialog.
  const std::optional<ResearchBoardCanvasState::DeleteQuestion> question = m_state->deleteQuestion();
  if (!question) co_return;
  QPointer<ResearchBoardCanvas> self(this);
  bool yes = false;
  if (m_callbacks.confirmDelete) {
    auto ask = m_callbacks.confirmDelete(this, question->title, question->message);
    yes = co_await std::move(ask);
  } else {
    auto ask = ConfirmDeleteDialog::run(themeOf(m_ref), this, question->title, question->message);
    yes = co_await std::move(ask);
  }
  // The canvas may have been closed while the dialog was open, so `self` is checked before m_state
  // is touched. The other coroutines below keep the same order.
  if (!self || !yes) co_return;
  m_state->_deleteSelected(question->targetId);
}

// The id is taken by value because the element it came from may change or go while the menu is
// open.
QCoro::Task<void> ResearchBoardCanvas::showGroupMenu(QString elementId, QPoint at) {
  std::vector<MenuItem> items;
  for (const auto& entry : m_state->groupMenuEntries(elementId)) {
    items.push_back({entry.value, entry.label, entry.current, entry.current, entry.color});
  }
  QPointer<ResearchBoardCanvas> self(this);
  auto pick = choose(at, std::move(items));
  const std::optional<QString> value = co_await std::move(pick);
  if (!self || !value) co_return;
  m_state->chooseGroupMenuEntry(elementId, *value);
}

QCoro::Task<void> ResearchBoardCanvas::showContextMenu(QPoint at) {
  QPointer<ResearchBoardCanvas> self(this);
  auto pick = choose(at, {{QStringLiteral("note"), QStringLiteral("New Note")},
                          {QStringLiteral("group"), QStringLiteral("New Group")},
                          {QStringLiteral("image"), QStringLiteral("Add Image")},
                          {QStringLiteral("shape"), QStringLiteral("Add Shape")},
                          {QStringLiteral("link"), QStringLiteral("Link to Entity")}});
  const std::optional<QString> value = co_await std::move(pick);
  if (!self || !value) co_return;
  // Worked out once, after the menu has closed and with the view of that moment, so the new
  // element lands there even if the view moves during an upload or a second menu.
  const QPointF scene = toScene(at);
  if (*value == u"note") {
    m_state->addElement(ElementType::text, scene);
  } else if (*value == u"group") {
    m_state->addElement(ElementType::group, scene);
  } else if (*value == u"image") {
    if (!m_callbacks.pickAndUploadImage) co_return;
    std::optional<UploadedBoardImage> uploaded;
    try {
      auto upload = m_callbacks.pickAndUploadImage(this);
      uploaded = co_await std::move(upload);
    } catch (...) {
      // `self` comes first because m_callbacks is a member and is gone with the canvas. The
      // failure ends here as a notice and is not passed on.
      if (self && m_callbacks.notify) {
        m_callbacks.notify(boardImageFailureMessage(std::current_exception()));
      }
      co_return;
    }
    // An upload that gives no result adds nothing and shows no notice.
    if (self && uploaded) m_state->addImageElement(scene, uploaded->url);
  } else if (*value == u"shape") {
    // The second menu opens at the same spot as the first; dismissing it adds no shape.
    auto shape = showShapeMenu(at);
    const std::optional<QString> kind = co_await std::move(shape);
    if (self && kind) m_state->addShapeElement(*kind, scene);
  } else if (*value == u"link") {
    if (!m_callbacks.pickEntity) co_return;
    auto pickEntity = m_callbacks.pickEntity(this);
    const std::optional<EntityLinkTarget> target = co_await std::move(pickEntity);
    if (self && target) m_state->addEntityLinkElement(*target, scene);
  }
}

QCoro::Task<std::optional<QString>> ResearchBoardCanvas::showShapeMenu(QPoint at) {
  return choose(at, {{QStringLiteral("rectangle"), QStringLiteral("Rectangle")},
                     {QStringLiteral("ellipse"), QStringLiteral("Ellipse")},
                     {QStringLiteral("arrow"), QStringLiteral("Arrow")},
                     {QStringLiteral("line"), QStringLiteral("Line")}});
}

// Keeps only the placeholder's id over the wait, not the element, since the board can be edited
// while the upload runs. Failures are reported as in showContextMenu, and the placeholder is left
// unchanged then.
QCoro::Task<void> ResearchBoardCanvas::uploadIntoPlaceholder(QString elementId) {
  if (!m_callbacks.pickAndUploadImage) co_return;
  QPointer<ResearchBoardCanvas> self(this);
  std::optional<UploadedBoardImage> uploaded;
  try {
    auto upload = m_callbacks.pickAndUploadImage(this);
    uploaded = co_await std::move(upload);
  } catch (...) {
    if (self && m_callbacks.notify) {
      m_callbacks.notify(boardImageFailureMessage(std::current_exception()));
    }
    co_return;
  }
  if (self && uploaded) m_state->placeholderUploaded(elementId, uploaded->url);
}

}  // namespace qv
