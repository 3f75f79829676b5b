#pragma once

// The board of the Cover Designer: the whole wrap (back, spine and front in the bleed band) scaled to
// fit, each surface's colour and artwork, the fold, safe-area and barcode guides, and every element
// of the composition in list order. The author selects an element, drags it with snapping (Alt
// frees it), resizes it from eight handles, turns it with the knob above it and nudges it with the
// arrow keys (Shift for 10 pt). The board keeps no cover of its own: it reads the composition and the
// selection from the controller and sends every change back through it, a drag as one undo step, each
// key press as one.
//
// Positive angles turn clockwise, as the printed cover does. Text previews in Liberation Serif whatever
// its font, at 4 px at least. Each element, handle and knob is a child named "cover-element-<id>",
// "cover-resize-<id>-<direction>" and "cover-rotate-<id>", announced to assistive technology.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "export/cover/print_cover_geometry.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_view.h"
#include "studio/cover_designer/cover_canvas_edits.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace qv {

class CoverComposerController;

class CoverComposerCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::uint32_t kBoardColor = 0xFFD9D7D2;

  CoverComposerCanvas(CoverComposerController* controller, double trimWidthPt, double trimHeightPt,
                      std::int64_t pageCount, PrintCoverReadingDirection readingDirection,
                      std::vector<IllustrationAsset> assets, QWidget* parent = nullptr);

  // The picture of an asset once it has been loaded; a null image marks one that failed to load.
  void setAssetImage(const QString& assetId, const QImage& image);
  // Loads every asset's picture from its address through the studio's picture loader, which fetches
  // only web addresses on its allowed hosts and only up to its size limit; what it refuses or fails
  // to load shows as a broken picture.
  void setImageLoader(AvatarImageLoader* loader);
  AvatarImageLoader* imageLoader() const { return m_loader; }
  // The book's trim or page count changed: the board is laid out again for them.
  void setBookSize(double trimWidthPt, double trimHeightPt, std::int64_t pageCount);
  // The artwork on offer changed (a picture was uploaded): new pictures load like the others.
  void setAssets(std::vector<IllustrationAsset> assets);

  // What the board shows now: the display geometry (none when it cannot be computed), the scale
  // (logical pixels per point) and the board's top-left corner in the widget.
  const std::optional<PrintCoverGeometry>& displayGeometry() const { return m_geometry; }
  double scale() const { return m_view.scale; }
  QPointF boardOrigin() const { return m_view.translation; }
  // An element's upright box in widget pixels.
  QRectF elementBox(const CoverElement& element) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  enum class Part { none, body, handle, knob };
  struct Hit {
    Part part = Part::none;
    QString elementId;
    CoverResizeDirection direction = CoverResizeDirection::east;
  };

  void rebuild();
  void layoutBoard();
  void syncMarkers();
  Hit hitAt(QPointF point) const;
  // The point in the element's own upright frame: undone the turn of an element turned as a whole.
  QPointF unturned(const CoverElement& element, QPointF point) const;
  QSizeF surfaceSize(CoverSurface surface) const;
  void gestureStep(QPointF canvasDelta);
  void endGesture();

  void paintSurface(class QPainter& painter, CoverSurface surface) const;
  void paintGuides(class QPainter& painter) const;
  void paintElement(class QPainter& painter, const CoverElement& element) const;
  void paintImage(class QPainter& painter, const QRectF& box, const QString& assetId, const PrintCoverCrop& crop,
                  bool contain) const;

  QPointer<CoverComposerController> m_controller;
  double m_trimWidthPt;
  double m_trimHeightPt;
  std::int64_t m_pageCount;
  PrintCoverReadingDirection m_direction;
  std::vector<IllustrationAsset> m_assets;
  QHash<QString, QImage> m_images;
  QPointer<AvatarImageLoader> m_loader;
  std::optional<PrintCoverGeometry> m_geometry;
  CanvasView m_view;
  CanvasGestures m_gestures;
  Hit m_pressed;
  Qt::KeyboardModifiers m_modifiers;
  std::vector<QWidget*> m_markers;
};

}  // namespace qv
