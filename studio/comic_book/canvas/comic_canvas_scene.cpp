/*
 * Places the pages, panels and elements of a spread on the canvas and answers what lies under a
 * point. The scene's constructor works in two passes: the first sorts pages and panels, reads the
 * stored geometry and style texts and gives each box its transform to the canvas; the second
 * registers hit targets from bottom to top, so registration order is stacking order. hitAt()
 * narrows a point down through the box index and then tests it exactly. The free functions convert
 * between pixels and the stored fractions, and return new frames or records instead of changing
 * the ones they are given.
 */
#include "studio/comic_book/canvas/comic_canvas_scene.h"

#include "export/fixed_layout/comic_layout_json.h"
#include "platform/json/json.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace qv {

namespace comic_canvas {

// The height is tested for being finite first, because std::clamp would let a NaN through. An area
// 648 high gives pages 600 high, and a trim of 600 by 900 points then makes them 400 wide.
QSizeF pageSize(double availableHeight, double trimWidthPt, double trimHeightPt) {
  const double height = std::clamp(std::isfinite(availableHeight) ? availableHeight - 48 : 180.0, 180.0, 900.0);
  const bool proportioned = std::isfinite(trimWidthPt) && std::isfinite(trimHeightPt) && trimWidthPt > 0 &&
                            trimHeightPt > 0;
  return {proportioned ? trimWidthPt * height / trimHeightPt : height, height};
}

QColor storedColor(const QString& text, const QColor& fallback) {
  QString digits = text;
  if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0) digits.remove(hash, 1);
  bool ok = false;
  // Read as one number: longer texts keep their low 24 bits, as an alpha byte in front is ignored.
  const qulonglong value = digits.toULongLong(&ok, 16);
  // A leading plus would pass the number parser, so signs are turned away by hand. "#80FF0000" is
  // read as 0x80FF0000, whose low 24 bits FF0000 give opaque red; a number too large for 64 bits
  // fails to parse and ends in the fallback.
  if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) return fallback;
  return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFFu)));
}

Json styleObject(const QString& text) {
  try {
    Json decoded = parseJson(text.toUtf8());
    if (decoded.is_object()) return decoded;
  } catch (const std::exception&) {
    // Not JSON: the defaults.
  }
  return Json::object();
}

QString styleText(const Json& style, const char* key, const QString& fallback) {
  const Json* value = comic_layout::_mapValue(style, key);
  return value && value->is_string() ? jsonToQString(value->get_ref<const std::string&>()) : fallback;
}

// The kind is checked before the value is read, so a stored 1 or "true" counts as false rather
// than being converted.
bool styleFlag(const Json& style, const char* key) {
  const Json* value = comic_layout::_mapValue(style, key);
  return value && value->is_boolean() && value->get<bool>();
}

// Normalizing first lets the panel be drawn in any direction. A drag from (300, 240) back to (100,
// 80) on a page of 500 by 800 becomes x 0.2, y 0.1, width 0.4 and height 0.2, which no longer
// depends on the size the page was shown at.
std::optional<QString> drawnPanelGeometry(const QRectF& drawn, const QSizeF& page) {
  const QRectF rect = drawn.normalized();
  if (rect.width() < kSmallestDrawnPanel || rect.height() < kSmallestDrawnPanel) return std::nullopt;
  if (page.width() <= 0 || page.height() <= 0) return std::nullopt;
  const double left = std::clamp(rect.left(), 0.0, page.width());
  const double right = std::clamp(rect.right(), 0.0, page.width());
  const double top = std::clamp(rect.top(), 0.0, page.height());
  const double bottom = std::clamp(rect.bottom(), 0.0, page.height());
  Json geometry = Json::object();
  geometry["x"] = left / page.width();
  geometry["y"] = top / page.height();
  geometry["width"] = (right - left) / page.width();
  geometry["height"] = (bottom - top) / page.height();
  geometry["rotationDegrees"] = 0;
  return QString::fromUtf8(dumpJson(geometry));
}

// Border colour, border width, corner radius and clipping match what the scene falls back to when
// these keys are missing, so a new panel looks the same as one without a style.
QString drawnPanelStyle() {
  Json style = Json::object();
  style["borderColor"] = "#000000";
  style["borderWidth"] = 2;
  style["cornerRadius"] = 0;
  style["gutter"] = 8;
  style["clipContent"] = true;
  return QString::fromUtf8(dumpJson(style));
}

// The number of panels already on the page serves as both orders: on a page whose three panels are
// numbered 0 to 2 the new one gets 3 and so lands on top and last. The count is 0 when the page
// carries no panel list.
std::optional<ComicPanel> drawnPanel(const ComicBookPage& page, const QRectF& rect, const QSizeF& pageSize,
                                     Timestamp now) {
  const std::optional<QString> geometry = drawnPanelGeometry(rect, pageSize);
  if (!geometry) return std::nullopt;
  const auto count = std::int64_t(page.panels ? page.panels->size() : 0);
  return ComicPanel{.pageId = page.id,
                    .sortOrder = count,
                    .readingOrder = count,
                    .geometryJson = *geometry,
                    .styleJson = drawnPanelStyle(),
                    .createdAt = now};
}

PanelFrame panelFrame(const ComicPanel& panel) {
  const Json geometry = styleObject(panel.geometryJson);
  return {NormalizedRect::fromJson(geometry), comic_layout::_numberAt(geometry, "rotationDegrees", 0)};
}

// The geometry text is built anew from the frame and the rotation, so other keys of the old text
// are not carried over. The remaining fields of the record are copied as they are.
ComicPanel changedFrame(const ComicPanel& panel, const NormalizedRect& frame, double rotationDegrees) {
  Json geometry = frame.clamp().toJson();
  geometry["rotationDegrees"] = comic_layout::_finite(rotationDegrees, 0);
  ComicPanel changed = panel;
  changed.geometryJson = QString::fromUtf8(dumpJson(geometry));
  return changed;
}

// Applies the opposite turn to the movement. In a box turned by 90 degrees a pointer step of (10,
// 0) to the right becomes (0, -10), a step towards the box's own top.
QPointF unturned(const QPointF& delta, double rotationDegrees) {
  if (rotationDegrees == 0) return delta;
  QTransform back;
  back.rotate(-rotationDegrees);
  return back.map(delta);
}

NormalizedRect movedFrame(const NormalizedRect& frame, const QPointF& delta, const QSizeF& parent) {
  if (parent.width() <= 0 || parent.height() <= 0) return frame.clamp();
  return NormalizedRect{frame.x + delta.x() / parent.width(), frame.y + delta.y() / parent.height(), frame.width,
                        frame.height}
      .clamp();
}

NormalizedRect resizedFrame(const NormalizedRect& frame, const QPointF& delta, const QSizeF& parent) {
  if (parent.width() <= 0 || parent.height() <= 0) return frame.clamp();
  return NormalizedRect{frame.x, frame.y, frame.width + delta.x() / parent.width(),
                        frame.height + delta.y() / parent.height()}
      .clamp();
}

}  // namespace comic_canvas

namespace {

// QTransform applies the step added last first: a point is shifted so that the box's centre is the
// origin, turned, then moved to the centre's place in the parent. For a box of 100 by 60 at (10,
// 20) turned by 90 degrees, its own corner (0, 0) goes to (-50, -30), (30, -50) and finally (90,
// 0).
QTransform turnedBox(const QPointF& topLeft, const QSizeF& size, double rotationDegrees) {
  QTransform t;
  t.translate(topLeft.x() + size.width() / 2, topLeft.y() + size.height() / 2);
  if (rotationDegrees != 0) t.rotate(rotationDegrees);
  t.translate(-size.width() / 2, -size.height() / 2);
  return t;
}

QRectF frameBox(const NormalizedRect& frame, const QSizeF& parent) {
  return {frame.x * parent.width(), frame.y * parent.height(), frame.width * parent.width(),
          frame.height * parent.height()};
}

}  // namespace

// The left factor of a QTransform product acts first, so the turn happens in parent pixels before
// the parent's own placement. Hit targets do not use this transform: they are registered with
// parentToCanvas and the unturned box.
QTransform ComicSceneElement::drawingToCanvas() const {
  const double turn = data.rotationDegrees;
  if (turn == 0) return parentToCanvas;
  QTransform about;
  about.translate(box.center().x(), box.center().y());
  about.rotate(turn);
  about.translate(-box.center().x(), -box.center().y());
  return about * parentToCanvas;
}

ComicCanvasScene::ComicCanvasScene(const ComicCanvasState& state, double availableHeight) : m_index(256) {
  using namespace comic_canvas;
  m_pageSize = comic_canvas::pageSize(availableHeight, state.document.trimWidthPt, state.document.trimHeightPt);
  std::vector<ComicBookPage> pages = state.spread.pages.value_or(std::vector<ComicBookPage>{});
  // The sort is stable so that pages with equal sortOrder keep their list order from one layout to
  // the next; the panels below are sorted the same way.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const ComicBookPage& a, const ComicBookPage& b) { return a.sortOrder < b.sortOrder; });
  const bool rightToLeft = state.document.readingDirection == QLatin1String("rightToLeft");
  const auto count = qsizetype(pages.size());
  // One gap is counted per page, the last one included: two pages 500 wide give 48 + 2 * 520 =
  // 1088.
  m_row = QRectF(0, 0, kRowPadding * 2 + double(count) * (m_pageSize.width() + kPageGap),
                 kRowPadding * 2 + (count > 0 ? m_pageSize.height() : 0));
  const QString selectedElement = state.selectedElementId.value_or(QString());
  const QString selectedPanel = state.selectedPanelId.value_or(QString());

  for (qsizetype i = 0; i < count; ++i) {
    ComicScenePage page;
    page.record = pages[size_t(i)];
    // Reading direction changes the place of a page, not its index in m_pages. With three pages
    // read from right to left, page 0 takes slot 2; at a width of 500 its left edge is 24 + 2 *
    // 520 = 1064.
    const qsizetype slot = rightToLeft ? count - 1 - i : i;
    page.box = QRectF(QPointF(kRowPadding + double(slot) * (m_pageSize.width() + kPageGap), kRowPadding), m_pageSize);
    page.selected = state.selectedPageId && *state.selectedPageId == page.record.id.toString();
    QTransform pageToCanvas = QTransform::fromTranslate(page.box.left(), page.box.top());

    std::vector<ComicPanel> panels = page.record.panels.value_or(std::vector<ComicPanel>{});
    std::stable_sort(panels.begin(), panels.end(),
                     [](const ComicPanel& a, const ComicPanel& b) { return a.sortOrder < b.sortOrder; });
    // Maps a panel's id to its index in the sorted list, so it has to be filled completely before
    // the elements look up their owners.
    QHash<QString, int> panelById;
    for (const ComicPanel& record : panels) {
      ComicScenePanel panel;
      panel.record = record;
      panel.geometry = panelFrame(record);
      const QRectF box = frameBox(panel.geometry.frame, m_pageSize);
      panel.size = box.size();
      panel.toCanvas = turnedBox(box.topLeft(), box.size(), panel.geometry.rotationDegrees) * pageToCanvas;
      const Json style = styleObject(record.styleJson);
      panel.borderWidth = comic_layout::_numberAt(style, "borderWidth", 2);
      panel.cornerRadius = comic_layout::_numberAt(style, "cornerRadius", 0);
      panel.borderColor = comic_canvas::styleText(style, "borderColor", QStringLiteral("#000000"));
      if (const Json* background = comic_layout::_mapValue(style, "backgroundColor"); background && background->is_string())
        panel.backgroundColor = jsonToQString(background->get_ref<const std::string&>());
      const Json* clip = comic_layout::_mapValue(style, "clipContent");
      // A missing flag means clipped, which is why styleFlag(), where missing means false, does
      // not fit here.
      panel.clipContent = clip && clip->is_boolean() ? clip->get<bool>() : true;
      panel.selected = !selectedPanel.isEmpty() && record.id.toString() == selectedPanel;
      panelById.insert(record.id.toString(), int(page.panels.size()));
      page.panels.push_back(std::move(panel));
    }

    for (const ComicElement& record : page.record.elements.value_or(std::vector<ComicElement>{})) {
      ComicSceneElement element;
      try {
        element.data = ComicElementData::fromRecord(record);
      } catch (const std::exception&) {
        // Skipped elements leave no gap, so an index into page.elements is not an index into the
        // record's own list. Hits and the panels' element lists use the former.
        continue;  // an element that cannot be read is left out rather than drawn wrongly
      }
      element.record = record;
      if (record.panelId) {
        const auto owner = panelById.constFind(record.panelId->toString());
        if (owner == panelById.constEnd()) continue;  // its panel is not on this page
        element.panel = *owner;
      }
      // The pointer stays valid through the loop because page.panels no longer grows at this
      // point.
      const ComicScenePanel* owner = element.panel >= 0 ? &page.panels[size_t(element.panel)] : nullptr;
      element.parentSize = owner ? owner->size : m_pageSize;
      element.parentRotation = owner ? owner->geometry.rotationDegrees : 0;
      element.parentToCanvas = owner ? owner->toCanvas : pageToCanvas;
      // A frame of x 0.25, y 0.5, width 0.5 and height 0.4 in a panel of 200 by 100 becomes a box
      // at (50, 50) of 100 by 40.
      element.box = frameBox(element.data.frame, element.parentSize);
      element.selected = !selectedElement.isEmpty() && element.data.id == selectedElement;
      const int index = int(page.elements.size());
      if (element.panel >= 0) page.panels[size_t(element.panel)].elements.push_back(index);
      else page.pageElements.push_back(index);
      page.elements.push_back(std::move(element));
    }

    const double margin = state.document.safeMarginPt;
    if (state.showGuides && std::isfinite(margin) && margin > 0 && state.document.trimWidthPt > 0 &&
        state.document.trimHeightPt > 0) {
      // Points are scaled to page pixels per axis: 30 points on a trim of 600 by 900, shown at 400
      // by 600, inset the guide by 20 on both axes.
      const double dx = margin / state.document.trimWidthPt * m_pageSize.width();
      const double dy = margin / state.document.trimHeightPt * m_pageSize.height();
      page.safeArea = page.box.adjusted(dx, dy, -dx, -dy);
    }
    m_pages.push_back(std::move(page));
  }

  // The targets in paint order: a later one is above an earlier one.
  for (int p = 0; p < int(m_pages.size()); ++p) {
    const ComicScenePage& page = m_pages[size_t(p)];
    addTarget({ComicHitKind::page, p}, QTransform::fromTranslate(page.box.left(), page.box.top()),
              QRectF(QPointF(0, 0), page.box.size()));
    // Registers an element and, when it is selected, its handles directly above it; elements
    // registered later still win over those handles. The handle sizes are parent pixels, so they
    // scale with the zoom, and they must agree with what paintElementHandles() draws.
    auto addElement = [&](int e, std::optional<std::pair<QTransform, QRectF>> clip) {
      const ComicSceneElement& element = page.elements[size_t(e)];
      const int panel = element.panel;
      addTarget({ComicHitKind::element, p, panel, e}, element.parentToCanvas, element.box, clip);
      if (!element.selected) return;
      const QRectF& box = element.box;
      addTarget({ComicHitKind::elementResize, p, panel, e}, element.parentToCanvas,
                QRectF(box.right() - kElementResizeHandle, box.bottom() - kElementResizeHandle, kElementResizeHandle,
                       kElementResizeHandle),
                clip);
      // Comes after the resize handle and therefore wins where the two overlap, as in a box 30
      // high, where the button ends at 28 and the handle starts at 18.
      addTarget({ComicHitKind::elementDelete, p, panel, e}, element.parentToCanvas,
                QRectF(box.right() - kElementDeleteButton, box.top(), kElementDeleteButton, kElementDeleteButton), clip);
    };
    for (int k = 0; k < int(page.panels.size()); ++k) {
      const ComicScenePanel& panel = page.panels[size_t(k)];
      const QRectF local(QPointF(0, 0), panel.size);
      addTarget({ComicHitKind::panel, p, k}, panel.toCanvas, local);
      std::optional<std::pair<QTransform, QRectF>> clip;
      // Keeps the parts of an element that stick out of a clipping panel from being clicked. The
      // clip is the panel's plain box, without its rounded corners.
      if (panel.clipContent) clip = std::pair(panel.toCanvas.inverted(), local);
      for (int e : panel.elements) addElement(e, clip);
      // Registered after the panel's elements, so an element in the corner cannot block the
      // handle.
      if (panel.selected) {
        addTarget({ComicHitKind::panelResize, p, k}, panel.toCanvas,
                  QRectF(local.right() - kPanelResizeHandle, local.bottom() - kPanelResizeHandle, kPanelResizeHandle,
                         kPanelResizeHandle));
      }
    }
    for (int e : page.pageElements) addElement(e, std::nullopt);
    // Being the last target of its page, the layer takes presses that would otherwise reach the
    // page's panels and elements.
    if (state.drawPanelMode) {
      addTarget({ComicHitKind::drawLayer, p}, QTransform::fromTranslate(page.box.left(), page.box.top()),
                QRectF(QPointF(0, 0), page.box.size()));
    }
  }
}

// The index gets the upright bounds of the possibly turned rectangle, which is a coarse filter.
// The key is the position in m_targets, so both must grow together.
void ComicCanvasScene::addTarget(const ComicHit& hit, const QTransform& toCanvas, const QRectF& rect,
                                 std::optional<std::pair<QTransform, QRectF>> clip) {
  const int key = int(m_targets.size());
  m_targets.push_back({hit, toCanvas.inverted(), rect, std::move(clip)});
  m_index.insert(key, toCanvas.mapRect(rect));
}

// The first target that passes wins, so the index has to hand out higher keys first. The exact
// test is needed for turned boxes: a square of 100 turned by 45 degrees has bounds about 141 wide,
// whose corners lie outside the square.
ComicHit ComicCanvasScene::hitAt(const QPointF& point) const {
  for (int key : m_index.at(point)) {
    const Target& target = m_targets[size_t(key)];
    if (!target.rect.contains(target.toLocal.map(point))) continue;
    if (target.clip && !target.clip->second.contains(target.clip->first.map(point))) continue;
    return target.hit;
  }
  return {};
}

// Works for a hit of any kind: an element's hit leads to the panel that holds it, and an index of
// -1 gives null. The pointer leads into the scene and must not outlive it.
const ComicScenePanel* ComicCanvasScene::panel(const ComicHit& hit) const {
  if (hit.page < 0 || hit.page >= int(m_pages.size())) return nullptr;
  const ComicScenePage& page = m_pages[size_t(hit.page)];
  if (hit.panel < 0 || hit.panel >= int(page.panels.size())) return nullptr;
  return &page.panels[size_t(hit.panel)];
}

const ComicSceneElement* ComicCanvasScene::element(const ComicHit& hit) const {
  if (hit.page < 0 || hit.page >= int(m_pages.size())) return nullptr;
  const ComicScenePage& page = m_pages[size_t(hit.page)];
  if (hit.element < 0 || hit.element >= int(page.elements.size())) return nullptr;
  return &page.elements[size_t(hit.element)];
}

std::optional<ComicHit> ComicCanvasScene::findPanel(const QString& id) const {
  for (int p = 0; p < int(m_pages.size()); ++p) {
    const auto& panels = m_pages[size_t(p)].panels;
    for (int k = 0; k < int(panels.size()); ++k)
      if (panels[size_t(k)].record.id.toString() == id) return ComicHit{ComicHitKind::panel, p, k};
  }
  return std::nullopt;
}

// Indices may shift when a new scene is laid out, while ids persist, so a gesture can find its
// element again this way. The hit also names the owning panel, or -1 on the page.
std::optional<ComicHit> ComicCanvasScene::findElement(const QString& id) const {
  for (int p = 0; p < int(m_pages.size()); ++p) {
    const auto& elements = m_pages[size_t(p)].elements;
    for (int e = 0; e < int(elements.size()); ++e)
      if (elements[size_t(e)].data.id == id) return ComicHit{ComicHitKind::element, p, elements[size_t(e)].panel, e};
  }
  return std::nullopt;
}

}  // namespace qv
