#pragma once

// The laid-out model of the comic canvas: every page of a spread in one row, each page's panels in
// paint order with the elements they hold, the page-level elements above them, and the handles of
// the selection, all placed in canvas units (logical pixels at zoom 1). The canvas paints this model
// and hit-tests it; nothing here is a widget, so a spread of many pages costs no child widgets.
//
// Frames are fractions of their parent box: a panel's of the page, an element's of its panel (or of
// the page for one outside every panel). Positive rotations turn clockwise on screen about the box's
// centre, as in print.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/normalized_rect.h"
#include "studio/components/canvas/canvas_box_index.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace qv {

namespace comic_canvas {

inline constexpr double kPageGap = 20;
inline constexpr double kRowPadding = 24;
inline constexpr double kMinScale = 0.25;
inline constexpr double kMaxScale = 4;
inline constexpr double kBoundaryMargin = 240;
inline constexpr double kPanelResizeHandle = 22;
inline constexpr double kElementResizeHandle = 12;
inline constexpr double kElementDeleteButton = 28;
inline constexpr double kSmallestDrawnPanel = 12;

// The size every page of the spread shares in a canvas area `availableHeight` high: that height less
// 48, kept within 180..900, and the width of the trim's proportions. A trim without a height is drawn
// square.
QSizeF pageSize(double availableHeight, double trimWidthPt, double trimHeightPt);

// A stored colour "#RRGGBB": the text after the first "#" read as one hexadecimal number, its low 24
// bits the red, green and blue, always opaque; `fallback` for a text that is no such number.
QColor storedColor(const QString& text, const QColor& fallback);
inline QColor pageColor(const QString& text) { return storedColor(text, Qt::white); }
inline QColor inkColor(const QString& text) { return storedColor(text, Qt::black); }

// A JSON text decoded as an object; anything else (not JSON, another kind) is an empty object.
Json styleObject(const QString& text);
// A style key's text, `fallback` when it is missing or not a text.
QString styleText(const Json& style, const char* key, const QString& fallback);
// Whether a style key holds the flag true (anything else is false).
bool styleFlag(const Json& style, const char* key);

// The geometry text of a panel drawn as `rect` (page pixels) on a page of `page` pixels: compact,
// the four fractions in their shortest form, then "rotationDegrees":0. None when the rectangle is
// narrower or lower than 12 pixels. Its edges are first kept on the page.
std::optional<QString> drawnPanelGeometry(const QRectF& rect, const QSizeF& page);
// The style text of a newly drawn panel.
QString drawnPanelStyle();
// A new panel record for `rect` drawn on `page` (sizes as above); none when the rectangle is too small.
std::optional<ComicPanel> drawnPanel(const ComicBookPage& page, const QRectF& rect, const QSizeF& pageSize,
                                     Timestamp now);

// The panel's geometry and rotation as read for the canvas: the frame clamped, the rotation finite.
struct PanelFrame {
  NormalizedRect frame;
  double rotationDegrees = 0;
};
PanelFrame panelFrame(const ComicPanel& panel);
// The panel with `geometryJson` holding the clamped frame and the rotation.
ComicPanel changedFrame(const ComicPanel& panel, const NormalizedRect& frame, double rotationDegrees);

// A pointer movement `canvasDelta` (canvas units) as seen inside a box turned by `rotationDegrees`.
QPointF unturned(const QPointF& canvasDelta, double rotationDegrees);
// `frame` moved by `delta` pixels of a parent box of `parent` pixels, clamped.
NormalizedRect movedFrame(const NormalizedRect& frame, const QPointF& delta, const QSizeF& parent);
// `frame` grown by `delta` pixels at its bottom-right corner, clamped.
NormalizedRect resizedFrame(const NormalizedRect& frame, const QPointF& delta, const QSizeF& parent);

}  // namespace comic_canvas

// What the canvas shows: the book, its spread and the studio's selection and modes.
struct ComicCanvasState {
  ComicBookDocument document;
  ComicBookSpread spread;
  std::optional<QString> selectedPageId;
  std::optional<QString> selectedPanelId;
  std::optional<QString> selectedElementId;
  bool showGuides = true;
  bool drawPanelMode = false;
  QHash<QString, IllustrationAsset> assetsById;
};

struct ComicSceneElement {
  ComicElement record;
  ComicElementData data;
  QSizeF parentSize;            // the panel's or the page's pixel size
  double parentRotation = 0;    // the turn of the parent box on the canvas
  QTransform parentToCanvas;    // parent box pixels -> canvas
  QRectF box;                   // in parent pixels, unturned
  int panel = -1;               // index into the page's panels, -1 on the page
  bool selected = false;
  // Parent pixels -> canvas for the element's drawing, turned about the box's centre.
  QTransform drawingToCanvas() const;
};

struct ComicScenePanel {
  ComicPanel record;
  comic_canvas::PanelFrame geometry;
  QSizeF size;
  QTransform toCanvas;  // panel pixels (origin at its top-left corner) -> canvas
  double borderWidth = 2;
  double cornerRadius = 0;
  QString borderColor = QStringLiteral("#000000");
  std::optional<QString> backgroundColor;
  bool clipContent = true;
  bool selected = false;
  std::vector<int> elements;  // indices into the page's elements, in the page's element order
};

struct ComicScenePage {
  ComicBookPage record;
  QRectF box;  // canvas units
  bool selected = false;
  std::vector<ComicScenePanel> panels;      // by sortOrder
  std::vector<ComicSceneElement> elements;  // the page's elements that are drawn, in list order
  std::vector<int> pageElements;            // those outside every panel
  std::optional<QRectF> safeArea;           // canvas units, when the guide shows
};

enum class ComicHitKind { none, page, panel, panelResize, element, elementResize, elementDelete, drawLayer };

struct ComicHit {
  ComicHitKind kind = ComicHitKind::none;
  int page = -1;
  int panel = -1;
  int element = -1;
  bool operator==(const ComicHit&) const = default;
};

class ComicCanvasScene {
 public:
  ComicCanvasScene() = default;
  // Lays out `state` for a canvas area `availableHeight` pixels high.
  ComicCanvasScene(const ComicCanvasState& state, double availableHeight);

  const std::vector<ComicScenePage>& pages() const { return m_pages; }
  QSizeF pageSize() const { return m_pageSize; }
  // The row with its padding, in canvas units.
  QRectF rowBox() const { return m_row; }

  // The topmost thing at `point` (canvas units): a handle of the selection, an element, a panel, a
  // page, or the drawing layer of a page in draw-panel mode.
  ComicHit hitAt(const QPointF& point) const;

  const ComicScenePanel* panel(const ComicHit& hit) const;
  const ComicSceneElement* element(const ComicHit& hit) const;
  // Where an element or a panel with this id is now; none when it is gone.
  std::optional<ComicHit> findPanel(const QString& id) const;
  std::optional<ComicHit> findElement(const QString& id) const;

 private:
  struct Target {
    ComicHit hit;
    QTransform toLocal;  // canvas -> the target's own pixels
    QRectF rect;         // in its own pixels
    std::optional<std::pair<QTransform, QRectF>> clip;  // the panel box it is clipped to
  };
  void addTarget(const ComicHit& hit, const QTransform& toCanvas, const QRectF& rect,
                 std::optional<std::pair<QTransform, QRectF>> clip = std::nullopt);

  std::vector<ComicScenePage> m_pages;
  QSizeF m_pageSize;
  QRectF m_row;
  std::vector<Target> m_targets;
  CanvasBoxIndex m_index;
};

}  // namespace qv
