#pragma once

// The picture book's page canvas: the selected spread's pages side by side in a pan-and-zoom view,
// each page with its illustrations (cropped) and text blocks, the selected page and element marked,
// the safe-area guides, and the pointer edits of an element: a drag moves it, and on a selected
// element a drag near the top centre turns it and one at the bottom-right corner resizes it. The
// canvas keeps no state of its own: the studio hands it the book, the selection and the view, and
// takes every change back through the callbacks, one undo step a gesture.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/picture_book/picture_book_canvas_layout.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class IllustrationImages;
struct Theme;
namespace state {
class Ref;
}

class PictureBookCanvas : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    // A changed element; `startsGesture` for the first change of a drag, which takes the undo step.
    std::function<void(const PictureBookPageElement&, bool startsGesture)> onChanged;
    std::function<void(const Uuid& pageId)> onSelectPage;
    std::function<void(std::optional<Uuid> elementId)> onSelectElement;
    // The studio's view of the canvas, shared with its zoom commands.
    std::function<CanvasView()> view;
    std::function<void(const CanvasView&)> setView;
  };

  PictureBookCanvas(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                    QWidget* parent = nullptr);
  ~PictureBookCanvas() override;

  // What to draw; a spread of none draws nothing.
  void setContent(const PictureBookDocument& document, std::optional<PictureBookSpread> spread,
                  QHash<QString, IllustrationAsset> assets, std::optional<Uuid> selectedPage,
                  std::optional<Uuid> selectedElement, bool showGuides);

  static CanvasLimits limits();
  const PictureBookCanvasLayout& layout() const;
  // The asset an image element shows; none for a text block, a payload without one, or a gone asset.
  const IllustrationAsset* _assetFor(const PictureBookElementData& element) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Drag;
  void relayout();
  CanvasView view() const;
  void takeView(const CanvasView& view);
  void select(const PictureBookCanvasLayout::Hit& hit);
  void drawPage(QPainter& painter, const Theme& theme, const PictureBookCanvasLayout::Page& page, double scale) const;
  void drawElement(QPainter& painter, const Theme& theme, const PictureBookCanvasLayout::Element& element,
                   double scale) const;
  void drawImage(QPainter& painter, const Theme& theme, const PictureBookCanvasLayout::Element& element, QRectF box,
                 double scale) const;

  std::shared_ptr<state::Ref> m_ref;
  IllustrationImages* m_images;
  Callbacks m_callbacks;
  CanvasGestures m_gestures;
  PictureBookDocument m_document;
  std::optional<PictureBookSpread> m_spread;
  QHash<QString, IllustrationAsset> m_assets;
  std::optional<Uuid> m_selectedPage;
  std::optional<Uuid> m_selectedElement;
  bool m_showGuides = true;
  std::unique_ptr<PictureBookCanvasLayout> m_layout;
  std::unique_ptr<Drag> m_drag;
  mutable QPixmap m_rotateIcon;
  mutable QPixmap m_resizeIcon;
  mutable qreal m_iconRatio = 0;
  // Pictures at the size last drawn, by address and size, with the decoded image each came from.
  mutable QHash<QString, QImage> m_scaled;
  mutable QHash<QString, qint64> m_scaledFrom;
};

}  // namespace qv
