// The canvas view's own data: where each chapter and scene node sits, the pan and zoom, the scene whose
// floating panel is open, and the debounced saving of the positions to this machine's preferences.
// Plain logic without painting, so layout, restore, drag, fit and panel placement are tested directly.
#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "client/protocol/definitions/plot.h"
#include "studio/components/canvas/canvas_box_index.h"
#include "studio/components/canvas/canvas_view.h"

namespace qv {
class Clock;
class Preferences;
class TimerHandle;
}  // namespace qv

namespace qv::plotting {

// Sizes in canvas units (logical pixels at zoom 1).
namespace canvas {
inline constexpr double chapterWidth = 320;
inline constexpr double chapterHeight = 180;
inline constexpr double sceneWidth = 260;
inline constexpr double sceneHeight = 140;
inline constexpr double surfaceWidth = 6000;
inline constexpr double surfaceHeight = 4000;
inline constexpr double gridStep = 48;
inline constexpr double minZoom = 0.1;
inline constexpr double maxZoom = 2.5;
inline constexpr double maxFitZoom = 1.5;
inline constexpr double overlayWidth = 306;
inline constexpr double overlayMaxHeight = 460;
inline constexpr double overlayGap = 14;
inline constexpr double overlayMargin = 8;
inline constexpr int saveDelayMs = 400;
}  // namespace canvas

// Screen point = scale × canvas point + translation: the canvas kit's view.
using CanvasTransform = CanvasView;
// The zoom range, and a fit that leaves 40 pixels on each side and never goes past 1.5.
inline CanvasLimits canvasLimits() { return CanvasLimits{canvas::minZoom, canvas::maxZoom, canvas::maxFitZoom, 0, 80}; }

// The texts the nodes show.
QString canvasSceneCountText(const PlotChapter& chapter);           // "0 SCENES", "1 SCENE", "2 SCENES"
QString canvasWordTargetText(const std::optional<std::int64_t>& n);  // "2.5k WORDS", or "—" without a target
// "Book 2: Title" for a chapter filed in one of `books`, else nothing.
std::optional<QString> canvasBookLabel(const PlotChapter& chapter, const std::vector<PlotBook>& books);
// A chapter's scenes in ascending sortOrder (equal orders keep their stored order).
std::vector<PlotScene> canvasScenesInOrder(const PlotChapter& chapter);

// The transform after a zoom button: the scale times `factor` within the zoom range, the translation scaled
// alike so the board point at the viewport's top-left corner stays there.
CanvasTransform zoomedAtTopLeft(const CanvasTransform& t, double factor);

// A node on the canvas as the node index names it: a chapter (no scene) or one of its scenes.
struct CanvasNodeRef {
  const PlotChapter* chapter = nullptr;
  const PlotScene* scene = nullptr;
  std::size_t chapterIndex = 0;
};

class CanvasViewState {
 public:
  // `preferences` may be null (nothing is then read or written). Both must outlive the state.
  CanvasViewState(Preferences* preferences, Clock& clock);
  // Writes a pending save at once: closing the editor right after a drag keeps the drag.
  ~CanvasViewState();
  CanvasViewState(const CanvasViewState&) = delete;
  CanvasViewState& operator=(const CanvasViewState&) = delete;

  // The default layout of `chapters` (canvas order) followed by the stored positions of plot `plotId`.
  void start(const QString& plotId, std::vector<PlotChapter> chapters);
  // A reloaded plot: new nodes are placed, the open panel follows its scene or closes.
  void update(std::vector<PlotChapter> chapters);
  bool isStarted() const { return m_started; }
  // Ends the canvas of this plot (the plot became empty): a pending save is written, all nodes forgotten.
  void stop();

  void _layoutAll();
  void _loadPositions();
  void _insertNewNodes();
  void _refreshOverlayScene();
  // Moves a node by a pointer movement in viewport units and restarts the debounced save.
  void _moveNode(const QString& id, QPointF viewportDelta);
  void _scheduleSave();
  void _savePositions();
  void flushPendingSave();
  bool hasPendingSave() const { return m_saveTimer != nullptr; }
  void _fitToScreen();
  void zoomIn() { m_transform = zoomedAtTopLeft(m_transform, 1.25); }
  void zoomOut() { m_transform = zoomedAtTopLeft(m_transform, 0.8); }
  // A wheel or pinch zoom about a viewport point, within the zoom range.
  void zoomAbout(QPointF viewportPoint, double factor);
  void panBy(QPointF viewportDelta) { m_transform.translation += viewportDelta; }
  QPointF _canvasToScreen(QPointF p) const { return m_transform.toViewport(p); }

  // Where the floating panel of the open scene goes in the viewport: beside its node, inside the margin.
  // Nothing when no panel is open or its scene has no position.
  std::optional<QPointF> overlayTopLeft() const;
  // The same placement for any node corner (canvas units) and viewport.
  static QPointF placeOverlay(QPointF nodeTopLeftOnScreen, QPointF nodeTopRightOnScreen, QSizeF viewport);

  QString posKey() const { return QStringLiteral("canvas_pos_") + m_plotId; }
  const QString& plotId() const { return m_plotId; }
  // Canvas order, each chapter's scenes in ascending sortOrder.
  const std::vector<PlotChapter>& chapters() const { return m_chapters; }
  std::optional<QPointF> position(const QString& id) const;
  const QHash<QString, QPointF>& positions() const { return m_positions; }
  // Every node's footprint, the size of a chapter card at its position (a scene's card lies within
  // it), scenes in a layer above the chapters, each in canvas order. Keys index nodeRefs().
  const CanvasBoxIndex& nodeIndex() const;
  const std::vector<CanvasNodeRef>& nodeRefs() const {
    nodeIndex();
    return m_nodeRefs;
  }
  const std::vector<QString>& positionOrder() const { return m_order; }
  const QSet<QString>& placedIds() const { return m_placed; }
  const CanvasTransform& transform() const { return m_transform; }
  void setTransform(const CanvasTransform& t) { m_transform = t; }
  QSizeF viewportSize() const { return m_viewport; }
  void setViewportSize(QSizeF size) { m_viewport = size; }
  const std::optional<PlotScene>& overlayScene() const { return m_overlayScene; }
  void setOverlayScene(std::optional<PlotScene> scene) { m_overlayScene = std::move(scene); }
  // The text a save would write now: {"<id>":[x,y],...} in placing order.
  QString positionsJson() const;

 private:
  void setPosition(const QString& id, QPointF p);

  Preferences* m_preferences;
  Clock& m_clock;
  bool m_started = false;
  QString m_plotId;
  std::vector<PlotChapter> m_chapters;
  CanvasTransform m_transform;
  QHash<QString, QPointF> m_positions;
  std::vector<QString> m_order;  // ids in the order they were first placed, for the stored text
  QSet<QString> m_placed;
  // Nodes the author moved since the start: stored positions read later never undo a drag.
  QSet<QString> m_moved;
  std::optional<PlotScene> m_overlayScene;
  QSizeF m_viewport{0, 0};
  std::unique_ptr<TimerHandle> m_saveTimer;
  mutable CanvasBoxIndex m_nodeIndex{canvas::chapterWidth};
  mutable std::vector<CanvasNodeRef> m_nodeRefs;
  mutable QHash<QString, int> m_nodeKeys;  // node id → key in the index
  mutable bool m_nodeIndexValid = false;
};

}  // namespace qv::plotting
