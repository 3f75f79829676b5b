#pragma once

// Where the page canvas puts things, and what a pointer gesture on it does, without widgets: the
// selected spread's pages side by side at a fixed height, each element's box and rotation, hit
// testing in the boxes' own turned coordinates, the three drag modes of an element (move, resize,
// rotate) and the frames they write. Canvas units are logical pixels before zooming.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "export/fixed_layout/picture_book_element_data.h"
#include "platform/core/uuid.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace qv {

class PictureBookCanvasLayout {
 public:
  static constexpr double kPageHeight = 520;
  static constexpr double kGap = 2;
  static constexpr double kMargin = 72;
  static constexpr double kBoundary = 160;
  static constexpr double kMinScale = 0.25;
  static constexpr double kMaxScale = 4;
  static constexpr double kPageBorder = 3;
  static constexpr double kElementBorder = 2;
  static constexpr double kRotationHandle = 22;
  static constexpr double kResizeHandle = 20;
  static constexpr double kZone = 28;
  static constexpr double kRotateReach = 96;
  static constexpr double kTextInset = 8;
  static constexpr double kDegreesPerPixel = 0.75;

  struct Element {
    const PictureBookPageElement* record = nullptr;
    PictureBookElementData data;  // the "Invalid element" stand-in when the record cannot be read
    bool readable = true;
    QRectF box;  // canvas units, before turning about its centre
    bool selected = false;
  };
  struct Page {
    const PictureBookPage* record = nullptr;
    QRectF rect;
    bool selected = false;
    std::vector<Element> elements;  // bottom to top
    std::optional<QRectF> guide;    // the safe-area outline, when shown
  };

  // `viewport` is the widget's size: a row smaller than it stands in its middle.
  PictureBookCanvasLayout(const PictureBookDocument& document, const PictureBookSpread* spread,
                          std::optional<Uuid> selectedPage, std::optional<Uuid> selectedElement, bool showGuides,
                          QSizeF viewport = {});

  const std::vector<Page>& pages() const { return m_pages; }
  // The 2-pixel lines between neighbouring pages.
  const std::vector<QRectF>& gaps() const { return m_gaps; }
  // The row with its margin.
  QRectF content() const { return m_content; }
  // What the view may show: the content and the boundary margin around it.
  QRectF reach() const { return m_content.adjusted(-kBoundary, -kBoundary, kBoundary, kBoundary); }

  // A page of the book's proportions, 520 high.
  static QSizeF pageSize(const PictureBookDocument& document);
  // The safe-area outline of a page box for a margin in points.
  static QRectF guideRect(const QRectF& page, const PictureBookDocument& document, double marginPt);

  struct Hit {
    int page = -1;
    int element = -1;  // -1: the page itself
    explicit operator bool() const { return page >= 0; }
  };
  // The topmost element under the point, else the page, else nothing.
  Hit hitAt(QPointF canvasPoint) const;
  const Element* elementAt(const Hit& hit) const;
  const Element* findElement(const Uuid& id, int* page = nullptr) const;

  // A canvas point in an element's own coordinates: from its box's top-left, its turn undone.
  static QPointF toLocal(const Element& element, QPointF canvasPoint);
  // A canvas movement in the element's own axes.
  static QPointF toLocalDelta(const Element& element, QPointF canvasDelta);

  enum class Drag { move, resize, rotate };
  // What a drag that starts at `local` does: only a selected element is rotated (near the top
  // centre) or resized (near the bottom-right corner); anything else moves.
  static Drag dragFor(QPointF local, QSizeF box, bool selected);

  // The element moved by a movement along the page, in canvas units; kept on the page.
  static PictureBookPageElement moved(const Element& element, QPointF canvasDelta, QSizeF page);
  // Resized by a movement in the element's own axes: the far edges follow, the origin and turn stay,
  // the size within 0.01 and what is left of the page.
  static PictureBookPageElement resized(const Element& element, QPointF localDelta, QSizeF page);
  // Turned by 0.75° per pixel of horizontal movement, within -180..180.
  static PictureBookPageElement rotated(const Element& element, double dx);

  // "#" (the first one dropped) and six hexadecimal digits as an opaque colour; anything else white.
  static QColor _parseColor(const QString& text);
  // The text of a Delta's operations joined; a text that is not JSON shows as it is.
  static QString _plainText(const QString& deltaText);

 private:
  std::vector<Page> m_pages;
  std::vector<QRectF> m_gaps;
  QRectF m_content;
};


}  // namespace qv
