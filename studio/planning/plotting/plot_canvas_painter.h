// Draws the plot canvas: the grid, the chapter chain and chapter-to-scene lines, and the nodes with their
// texts and buttons, all under the canvas transform. Also the node geometry the pointer handling hits.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "client/protocol/definitions/plot.h"
#include "studio/components/canvas/canvas_backdrop.h"

class QPainter;

namespace qv {
struct Theme;
}

namespace qv::plotting {

class CanvasViewState;

enum class ChapterNodeButton { addScene, rename, actLabel, remove };
enum class SceneNodeButton { edit, remove };

// Icon rectangles relative to the node's top-left corner, and the area that takes their taps.
QRectF chapterButtonRect(ChapterNodeButton b);
QRectF sceneButtonRect(SceneNodeButton b);
QRectF chapterButtonHitRect(ChapterNodeButton b);  // icon plus 5 around
QRectF sceneButtonHitRect(SceneNodeButton b);      // icon plus 4 around
inline constexpr double portRadius = 7;            // ports are circles of 14

// What the pointer is over and how far each hover fade has run (0 … 1).
struct CanvasHover {
  QString nodeId;
  double node = 0;
  QString fadingNodeId;  // the node the pointer just left, fading back
  double fadingNode = 0;
  QString portChapterId;  // the chapter whose output port is under the pointer
  double port = 0;
};

class CanvasPainter {
 public:
  // Paints a viewport of `size` with the state's transform in `theme`; `books` give the chapters'
  // book chips. With `exposed` (viewport pixels) only what reaches into it is drawn.
  void paint(QPainter& painter, const CanvasViewState& state, const std::vector<PlotBook>& books,
             const CanvasHover& hover, QSizeF size, const Theme& theme, const QRect& exposed = QRect());

 private:
  void drawBackdrop(QPainter& p, const Theme& theme, const CanvasView& t, QSizeF size);
  void drawGrid(QPainter& p, const QColor& line, const QRectF& visible);
  void drawEdges(QPainter& p, const CanvasViewState& state, const QRectF& visible, const QColor& accent);
  void drawChapter(QPainter& p, const PlotChapter& chapter, QPointF at, bool isFirst,
                   const std::optional<QString>& bookLabel, double hover, double port, const Theme& theme);
  void drawPorts(QPainter& p, const QRectF& box, bool isFirst, double port, const Theme& theme);
  void drawScene(QPainter& p, const PlotScene& scene, QPointF at, bool selected, double hover, const Theme& theme);
  const QStringList& titleLines(const QString& text, const QFont& font, double width);
  const QPixmap& icon(const QString& name, const QColor& color);

  QHash<QString, QStringList> m_lines;
  QHash<QString, QPixmap> m_icons;
  bool m_detailed = true;
  CanvasBackdrop m_backdrop;
};

}  // namespace qv::plotting
