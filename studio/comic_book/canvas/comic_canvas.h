#pragma once

// The central editing surface of the comic studio: every page of the selected spread side by side at
// a size that fits the canvas area, zoomed and panned through CanvasView, each page's panels and
// lettering and artwork in their stacking order. It holds no document of its own: the studio hands
// it the document, the spread, the selection and the modes (setState, after every change) and it
// reports clicks and drags back through its callbacks.
//
// Gestures: a press on an element selects it and takes an undo checkpoint; its moves update the
// element live; the release reports the change (a click too). A drag on a panel's body (only while
// no element is selected) selects the panel, takes a checkpoint, moves it live and reports the
// change at its end; the selected panel's corner handle resizes it the same way. Every movement is
// measured in the parent box's own pixels, so at any zoom and turn the frame follows the pointer.
// In draw-panel mode a drag on a page draws a new panel. The empty canvas pans only while nothing
// is selected and no panel is being drawn; the wheel zooms (0.25 to 4) at all times.

#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "studio/comic_book/canvas/comic_element_painter.h"
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_repaint.h"
#include "studio/components/canvas/canvas_view.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class Clock;

struct ComicCanvasCallbacks {
  std::function<void(const ComicBookPage&)> selectPage{};
  std::function<void(const ComicPanel&)> selectPanel{};
  // The panel record with its new geometry, at every step of a panel drag or resize.
  std::function<void(const ComicPanel&)> panelUpdated{};
  // A panel drawn on the page: a new record the studio appends.
  std::function<void(const ComicBookPage&, const ComicPanel&)> createPanel{};
  // The start of every panel or element gesture, before its first change.
  std::function<void()> checkpoint{};
  // The end of every panel or element gesture.
  std::function<void()> changed{};
  std::function<void(const ComicElement&)> selectElement{};
  // The element with its new frame, at every step of an element move or resize.
  std::function<void(const ComicElementData&)> elementUpdated{};
  // The delete button of the selected element (the studio asks before it removes it).
  std::function<void(const ComicElement&)> removeElement{};
};

class ComicCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ComicCanvas(ComicCanvasCallbacks callbacks, QWidget* parent = nullptr);

  void setState(ComicCanvasState state);
  const ComicCanvasState& state() const { return m_state; }
  const ComicCanvasScene& scene() const { return m_scene; }

  // Where artwork comes from: the pictures of the book's illustrations by asset id (the studio's
  // illustration loader, which fetches over http(s) only, within its size cap).
  void setArtworkSource(ComicArtworkSource source);
  // A picture arrived or changed: drops the scaled copies and repaints.
  void artworkChanged();

  const CanvasView& view() const { return m_view; }
  void setView(const CanvasView& view);
  // The rectangle of the panel being drawn, in page pixels; none outside a drawing drag.
  std::optional<QRectF> drawnRect() const { return m_drawn; }
  // The clock that dates drawn panels; the studio's own clock unless set.
  void setClock(const Clock* clock) { m_clock = clock; }

  // The painter the canvas draws with (for the rendering checks).
  const ComicElementPainter& painter() const { return m_painter; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A press on an element, its handles or the panel's resize handle: followed by raw pointer moves.
  struct RawPress {
    ComicHitKind kind = ComicHitKind::none;
    QString id;           // the element's or the panel's
    NormalizedRect frame;  // the working frame
    double rotation = 0;   // the panel's, for a panel resize
    QPointF last;          // viewport pixels
    QPointF start;
  };
  struct PanelDrag {
    QString id;
    NormalizedRect frame;
    double rotation = 0;
  };

  void rebuild();
  void rawMove(const QPointF& at);
  void rawRelease(const QPointF& at);
  CanvasGesture dragKindAt() const;
  CanvasView bounded(const CanvasView& view) const;
  QRectF shownArea(const std::optional<ComicHit>& hit) const;
  void repaintDragged(const std::optional<ComicHit>& hit);
  bool gestureActive() const;
  void paintPage(class QPainter& painter, const ComicScenePage& page, const QTransform& view, double scale);

  ComicCanvasCallbacks m_callbacks;
  ComicCanvasState m_state;
  ComicCanvasScene m_scene;
  ComicElementPainter m_painter;
  CanvasView m_view;
  CanvasGestures m_gestures;
  DragRepaint m_dragRepaint;
  ComicHit m_press;
  std::optional<RawPress> m_raw;
  std::optional<PanelDrag> m_panelDrag;
  int m_drawPage = -1;
  std::optional<QRectF> m_drawn;
  const Clock* m_clock = nullptr;
  // What each clipping panel looked like when it was last drawn.
  struct PanelLayer {
    QImage image;
    std::size_t key = 0;
  };
  QHash<QString, PanelLayer> m_panelLayers;
  int m_artworkGeneration = 0;
};

}  // namespace qv
