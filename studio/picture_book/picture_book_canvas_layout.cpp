/*
 * Computes page, gap and element rectangles in canvas units once, in the constructor, and turns
 * pointer positions and movements back into elements and changed records. The lookups read that
 * stored result; the static drag helpers take one of its elements and return a new record, leaving
 * the layout as it was. Pages and elements point into the spread passed in, so it must outlive the
 * layout, and a changed book needs a new one.
 */
#include "studio/picture_book/picture_book_canvas_layout.h"

#include "export/fixed_layout/picture_book_editing.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QTransform>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qv {

namespace picture_book_canvas_layout {
namespace {

// What stands in for an element that cannot be read: drawn only; an edit of it writes its frame.
PictureBookElementData invalidElement(const PictureBookPageElement& record) {
  PictureBookElementData data;
  data.id = record.id.toString();
  data.type = QStringLiteral("text");
  data.sortOrder = record.sortOrder;
  // Frames are fractions of the page, so this box starts at the top-left corner, a quarter of the
  // page wide and 52 units high on a 520-high page.
  data.frame = NormalizedRect{0, 0, 0.25, 0.1};
  data.delta = QStringLiteral(R"([{"insert":"Invalid element"}])");
  return data;
}

// The pointers refer to the spread's own pages. The sort is stable, so pages with the same
// sortOrder keep their stored order; a null spread or one without pages gives an empty row.
std::vector<const PictureBookPage*> pagesInOrder(const PictureBookSpread* spread) {
  std::vector<const PictureBookPage*> pages;
  if (!spread || !spread->pages) return pages;
  for (const PictureBookPage& page : *spread->pages) pages.push_back(&page);
  std::stable_sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
  return pages;
}

}  // namespace
}  // namespace picture_book_canvas_layout

using namespace picture_book_canvas_layout;

// The height is fixed and the width follows the trim: 600 by 800 points gives 390 by 520. A zero,
// negative or non-finite trim gives a square instead of a broken division.
QSizeF PictureBookCanvasLayout::pageSize(const PictureBookDocument& document) {
  const bool usable = document.trimWidthPt > 0 && document.trimHeightPt > 0 && std::isfinite(document.trimWidthPt) &&
                      std::isfinite(document.trimHeightPt);
  return {usable ? kPageHeight * document.trimWidthPt / document.trimHeightPt : kPageHeight, kPageHeight};
}

QRectF PictureBookCanvasLayout::guideRect(const QRectF& page, const PictureBookDocument& document, double marginPt) {
  // The margin becomes a fraction of each trim side. With 36 points on 600 by 800 both insets come
  // to 23.4 units; the cap of 0.49 keeps opposite edges from crossing.
  auto inset = [&](double trim) { return trim > 0 ? std::clamp(marginPt / trim, 0.0, 0.49) : 0.0; };
  const double dx = inset(document.trimWidthPt) * page.width();
  const double dy = inset(document.trimHeightPt) * page.height();
  return page.adjusted(dx, dy, -dx, -dy);
}

PictureBookCanvasLayout::PictureBookCanvasLayout(const PictureBookDocument& document, const PictureBookSpread* spread,
                                                 std::optional<Uuid> selectedPage,
                                                 std::optional<Uuid> selectedElement, bool showGuides, QSizeF viewport) {
  const QSizeF size = pageSize(document);
  const std::vector<const PictureBookPage*> pages = pagesInOrder(spread);
  const double count = double(pages.size());
  // Two pages of 390 make a row of 782 with the gap between them, and content of 926 by 664 with
  // the margins.
  const double rowWidth = count > 0 ? count * size.width() + (count - 1) * kGap : 0;
  const QSizeF contentSize(rowWidth + 2 * kMargin, size.height() + 2 * kMargin);
  // In a viewport smaller than the content the origin stays at zero instead of going negative.
  const QPointF origin(std::max(0.0, (viewport.width() - contentSize.width()) / 2),
                       std::max(0.0, (viewport.height() - contentSize.height()) / 2));
  m_content = QRectF(origin, contentSize);
  double x = origin.x() + kMargin;
  const double margin = showGuides ? document.safeMarginPt : 0;
  for (const PictureBookPage* record : pages) {
    if (!m_pages.empty()) {
      m_gaps.emplace_back(x, origin.y() + kMargin, kGap, size.height());
      x += kGap;
    }
    Page page;
    page.record = record;
    page.rect = QRectF(QPointF(x, origin.y() + kMargin), size);
    page.selected = selectedPage == record->id;
    if (margin > 0) page.guide = guideRect(page.rect, document, margin);
    std::vector<const PictureBookPageElement*> elements;
    if (record->elements)
      for (const PictureBookPageElement& e : *record->elements) elements.push_back(&e);
    std::stable_sort(elements.begin(), elements.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    for (const PictureBookPageElement* e : elements) {
      Element element;
      element.record = e;
      try {
        element.data = PictureBookElementData::fromRecord(*e);
      } catch (const FormatError&) {
        element.data = invalidElement(*e);
        element.readable = false;
      }
      // Only the box uses the clamped frame; moved() and resized() start from data.frame.
      const NormalizedRect f = element.data.frame.clamp();
      element.box = QRectF(page.rect.x() + f.x * size.width(), page.rect.y() + f.y * size.height(),
                           f.width * size.width(), f.height * size.height());
      element.selected = selectedElement == e->id;
      page.elements.push_back(std::move(element));
    }
    m_pages.push_back(std::move(page));
    x += size.width();
  }
}

// Pages never overlap, so the first one containing the point decides. Its elements are tried from
// last to first because the last is on top. A point in a gap hits nothing.
PictureBookCanvasLayout::Hit PictureBookCanvasLayout::hitAt(QPointF point) const {
  for (int p = 0; p < int(m_pages.size()); ++p) {
    const Page& page = m_pages[std::size_t(p)];
    if (!page.rect.contains(point)) continue;  // the page clips what it holds
    for (int e = int(page.elements.size()) - 1; e >= 0; --e) {
      const Element& element = page.elements[std::size_t(e)];
      if (QRectF(QPointF(0, 0), element.box.size()).contains(toLocal(element, point))) return {p, e};
    }
    return {p, -1};
  }
  return {};
}

// Only negative indices are checked, so the hit must come from this same layout.
const PictureBookCanvasLayout::Element* PictureBookCanvasLayout::elementAt(const Hit& hit) const {
  if (hit.page < 0 || hit.element < 0) return nullptr;
  return &m_pages[std::size_t(hit.page)].elements[std::size_t(hit.element)];
}

const PictureBookCanvasLayout::Element* PictureBookCanvasLayout::findElement(const Uuid& id, int* pageIndex) const {
  for (std::size_t p = 0; p < m_pages.size(); ++p)
    for (const Element& element : m_pages[p].elements)
      if (element.record->id == id) {
        if (pageIndex) *pageIndex = int(p);
        return &element;
      }
  return nullptr;
}

// The turn is undone about the box's centre. For a 100 by 40 box centred at (200, 100) and turned
// 90°, the point (200, 150) becomes (100, 20), the middle of its right edge.
QPointF PictureBookCanvasLayout::toLocal(const Element& element, QPointF point) {
  const QPointF centre = element.box.center();
  const QPointF turned = QTransform().rotate(-element.data.rotationDegrees).map(point - centre);
  return turned + QPointF(element.box.width() / 2, element.box.height() / 2);
}

QPointF PictureBookCanvasLayout::toLocalDelta(const Element& element, QPointF delta) {
  return QTransform().rotate(-element.data.rotationDegrees).map(delta);
}

PictureBookCanvasLayout::Drag PictureBookCanvasLayout::dragFor(QPointF local, QSizeF box, bool selected) {
  if (!selected) return Drag::move;
  // Rotation is tested first and wins where the zones overlap. On a box 100 wide the reach of 96
  // covers the whole top strip.
  if (local.y() <= kZone && std::abs(local.x() - box.width() / 2) <= kRotateReach) return Drag::rotate;
  if (box.width() - local.x() <= kZone && box.height() - local.y() <= kZone) return Drag::resize;
  return Drag::move;
}

// The movement is not turned, so a rotated element still follows the pointer: 39 units on a page
// 390 wide add 0.1 to x.
PictureBookPageElement PictureBookCanvasLayout::moved(const Element& element, QPointF delta, QSizeF page) {
  const NormalizedRect f = element.data.frame;
  return PictureBookEditing::setFrame(
      *element.record, {f.x + delta.x() / page.width(), f.y + delta.y() / page.height(), f.width, f.height},
      element.data.rotationDegrees);
}

PictureBookPageElement PictureBookCanvasLayout::resized(const Element& element, QPointF delta, QSizeF page) {
  const NormalizedRect f = element.data.frame;
  // The inner max keeps the upper bound from falling below 0.01, which std::clamp does not allow.
  // At x 0.6 a width of 0.3 grown by 0.2 stops at 0.4.
  const double width = std::clamp(f.width + delta.x() / page.width(), 0.01, std::max(0.01, 1 - f.x));
  const double height = std::clamp(f.height + delta.y() / page.height(), 0.01, std::max(0.01, 1 - f.y));
  return PictureBookEditing::setFrame(*element.record, {f.x, f.y, width, height}, element.data.rotationDegrees);
}

PictureBookPageElement PictureBookCanvasLayout::rotated(const Element& element, double dx) {
  // The angle stops at the limits and does not wrap: 40 pixels add 30°, but from 170° they reach
  // only 180°.
  const double degrees = std::clamp(element.data.rotationDegrees + kDegreesPerPixel * dx, -180.0, 180.0);
  return PictureBookEditing::setFrame(*element.record, element.data.frame, degrees);
}

QColor PictureBookCanvasLayout::_parseColor(const QString& text) {
  QString digits = text;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) digits.remove(hash, 1);
  if (digits.size() == 6 && isHexColor(QLatin1Char('#') + digits))
    return QColor::fromRgb(digits.toUInt(nullptr, 16) | 0xff000000u);
  return Qt::white;
}

QString PictureBookCanvasLayout::_plainText(const QString& deltaText) {
  Json decoded;
  try {
    decoded = parseJson(deltaText.toUtf8());
  } catch (const std::exception&) {
    return deltaText;
  }
  QString out;
  // Valid JSON that is not an array gives empty text, unlike text that fails to parse; inserts
  // that are not strings are skipped below.
  if (!decoded.is_array()) return out;
  for (const Json& op : decoded) {
    if (!op.is_object()) continue;
    const auto insert = op.find("insert");
    if (insert != op.end() && insert->is_string()) out += jsonToQString(insert->get_ref<const std::string&>());
  }
  return out;
}

}  // namespace qv
