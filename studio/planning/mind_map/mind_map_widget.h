#pragma once

// The mind-map canvas: a zoomable view of the 5000 x 5000 canvas with its grid, links and node boxes,
// the floating command menu with the colour palette, the zoom bar and the find box. It edits the
// content it was given in place (through MindMapCanvasState) and reports every change through
// `onChanged`; a host that must show other content builds a new canvas.

#include "studio/components/canvas/canvas_backdrop.h"
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_repaint.h"
#include "studio/components/hairline_painter.h"
#include "studio/planning/mind_map/mind_map_canvas_state.h"
#include "studio/planning/mind_map/mind_map_viewport.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class MindMapWidget : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const MindMapContent&)> onChanged;
    // The project entity the user picked for the selected node, or nothing.
    std::function<QCoro::Task<std::optional<MindMapEntityTarget>>()> onPickEntity;
    std::function<void(const MindMapNode&)> onOpenEntity;
    // Creates a note with the title and rich-text content of a branch outline; the host reports.
    std::function<QCoro::Task<void>(QString title, QString contentJson)> onCreateOutlineNote;
    // Asks before a node or branch goes; ConfirmDeleteDialog when unset.
    std::function<QCoro::Task<bool>(QWidget* anchor, QString title, QString message)> confirmDelete;
  };

  MindMapWidget(state::Ref& ref, MindMapContent content, Callbacks callbacks, QWidget* parent = nullptr);

  MindMapCanvasState& state() { return m_state; }
  const MindMapView& view() const { return m_view; }
  // What the tab shows of the canvas at the current zoom and pan, without the floating controls,
  // at `pixelRatio` times the logical resolution. Null when the canvas has no size yet.
  QImage capture(double pixelRatio) const;
  // The tooltip of a badge under a viewport point ("Collapse  (Space)", "Open …"); empty elsewhere.
  QString toolTipAt(const QPointF& viewportPoint) const;

  // Viewport transforms; each does nothing while the canvas has no size.
  void centerViewport();
  void zoomBy(double factor);
  void fitToView();
  void centerOnNode(const QString& id);

  // The commands that wait for the user or the host.
  QCoro::Task<void> deleteNode(QString id);
  QCoro::Task<void> linkEntity();
  QCoro::Task<void> convertBranchToNote();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Hit { none, node, collapseBadge, entityBadge };
  struct HitResult {
    Hit kind = Hit::none;
    QString id;
  };
  HitResult hitAt(const QPointF& viewportPoint) const;
  QRectF drawnBox(const MindMapNode& node) const;
  QRectF collapseBadgeRect(const MindMapNode& node) const;
  QRectF entityBadgeRect(const MindMapNode& node) const;
  // What each visible node covers as drawn and as hit (its box with its badges), keyed by its place
  // in the content's node list; built again when the content changes.
  const CanvasBoxIndex& drawnIndex() const;
  QRectF coveredBox(const MindMapNode& node) const;
  // After a drag step: the moved nodes' boxes follow them in the index.
  void moveDrawnBoxes(const QSet<QString>& moving);
  // The nodes a drag moves: the whole group when the pressed node is in it.
  QSet<QString> draggedIds() const;

  void buildOverlays();
  void sync();
  void placeOverlays();
  void placeEditor();
  void startEditing(const QString& id);
  void commitEdit();
  void openSearch();
  void runSearch(const QString& text);
  void focusResult(const std::optional<QString>& id);
  void setView(const MindMapView& view);
  void paintGrid(QPainter& p, const QColor& background, const QRectF& area) const;
  // Repaints what the nodes being dragged cover, with their links and shadows.
  void updateDragged();
  CanvasGestures makeGestures();
  void tapPressed(Qt::KeyboardModifiers modifiers);
  bool handleShortcut(QKeyEvent* event);

  std::shared_ptr<state::Ref> m_ref;
  MindMapCanvasState m_state;
  Callbacks m_callbacks;
  // Node texts laid out once and drawn as prepared glyph runs; a paint keeps the entries it used.
  QHash<QString, QStaticText> m_textCache;
  // The far-out links are written into this layer each frame; kept to reuse its memory.
  HairlinePainter m_linkLayer;
  CanvasBackdrop m_backdrop;
  mutable CanvasBoxIndex m_drawnIndex;
  mutable int m_drawnIndexRevision = -1;
  mutable double m_widestBadge = 20;  // the widest collapse badge, as of the index
  // The viewport area the dragged nodes and their links covered at the last frame.
  DragRepaint m_dragRepaint;
  MindMapView m_view;
  bool m_centred = false;

  // The pointer gesture in progress and what its press hit.
  CanvasGestures m_gestures;
  HitResult m_pressHit;

  QWidget* m_menu = nullptr;
  std::map<QString, QToolButton*> m_buttons;  // by identifier
  QWidget* m_palette = nullptr;
  std::map<MindMapNodeColor, QToolButton*> m_swatches;
  QLabel* m_hints = nullptr;
  QWidget* m_zoomBar = nullptr;
  QWidget* m_findBox = nullptr;
  QLineEdit* m_findField = nullptr;
  QLabel* m_findCounter = nullptr;
  QLineEdit* m_editor = nullptr;
};

}  // namespace qv
