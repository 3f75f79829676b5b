#pragma once

// How the comic canvas draws panels and elements: a panel's background, clipped content and border;
// artwork through its crop; the styled text of balloons, captions, sound effects and page text; and
// the outlines of the four balloon shapes with their tails. The decisions (sizes, weights, colours,
// outlines) are plain values so they can be checked without pixels; the painter caches what is slow
// to make (united balloon outlines, scaled artwork) per element and size.

#include "export/fixed_layout/comic_element_data.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace qv {

struct ComicScenePanel;
struct ComicSceneElement;

// The outline of a balloon body `rect` (its width and height raised to at least 1) of `shape` with
// its tail reaching `tail`, all in one coordinate system.
QPainterPath buildBalloonPath(const QRectF& rect, ComicBalloonShape shape, const QPointF& tail);

namespace comic_balloon {
// The 24 corners of a shout balloon's star around the body's centre, the first straight above it,
// then clockwise, the odd ones drawn in to 78 %.
QPolygonF shoutStar(const QRectF& body);
}  // namespace comic_balloon

// The body box of a balloon drawn in a `box` of its element: the lower 22 % is room for the tail.
QRectF balloonBody(const QSizeF& box);
// The tail point: the element's tail fractions of its box, (0.5, 1.0) when it has none.
QPointF balloonTail(const ComicElementData& element, const QSizeF& box);

// How a piece of lettering is set.
struct ComicTextLook {
  double padding = 8;
  Qt::Alignment alignment = Qt::AlignHCenter;
  double fontSize = 18;
  int weight = 400;  // 800 when bold
  bool italic = false;
  QColor color = Qt::black;
  bool operator==(const ComicTextLook&) const = default;
};

// The look of lettering with `style`, the alignment text ("left", "right", "justify", anything else
// centres) and, for page text, its own colour.
ComicTextLook comicTextLook(const Json& style, const QString& alignment, const std::optional<QString>& color);

// What an element draws, read from its data: the text, its look, and for balloons and captions the
// fill, the outline and its width; whisper balloons are outlined in dashes.
struct ComicElementLook {
  QString text;
  ComicTextLook textLook;
  QColor fill = Qt::white;
  QColor outline = Qt::black;
  double outlineWidth = 2;
  bool dashed = false;
};
ComicElementLook comicElementLook(const ComicElementData& element);

// Strokes `path` in dashes 5 pixels long with 3-pixel gaps, each contour starting with a dash.
void drawDashedPath(QPainter& painter, const QPainterPath& path, const QPen& pen);
// The pen drawDashedPath strokes with: Qt counts a dash pattern in pen widths, so the pixel lengths
// are divided by the width.
QPen dashedPen(const QPen& pen);

// An illustration as the canvas has it: the picture once it is here (null while on its way), or the
// mark that it could not be had.
struct ComicArtworkImage {
  QImage image;
  bool failed = false;
};
// The picture of an asset id for drawing at about `wanted` device pixels (any size will do: it is
// scaled to its box), none for an id the book's illustrations do not hold. The canvas asks on every
// paint that draws the artwork anew, so it must answer at once.
using ComicArtworkSource = std::function<std::optional<ComicArtworkImage>(const QString& assetId, QSize wanted)>;

class HairlinePainter;

class ComicElementPainter {
 public:
  ComicElementPainter();
  ~ComicElementPainter();

  struct Colors {
    QColor primary;
    QColor outlineVariant;
    QColor error;
    QColor placeholder = QColor::fromRgb(0xE4E1DD);
    QColor placeholderInk = QColor::fromRgb(0x8A8680);
  };

  void setColors(const Colors& colors) { m_colors = colors; }
  void setArtworkSource(ComicArtworkSource source) { m_artwork = std::move(source); }
  // Forgets the scaled pictures (a picture arrived or changed).
  void dropArtwork() { m_scaled.clear(); }

  // A panel through its transform: background, then `content` (clipped when the panel clips), then
  // its border. `scale` is device pixels per canvas unit.
  void paintPanel(QPainter& painter, const ComicScenePanel& panel, double scale,
                  const std::function<void()>& content);
  // An element through its parent's transform (the painter is in parent pixels).
  void paintElement(QPainter& painter, const ComicSceneElement& element, double scale);
  // The selection frame and handles of an element (the painter in parent pixels).
  void paintElementHandles(QPainter& painter, const ComicSceneElement& element);

  // How many balloon outlines and scaled pictures are held (for the caches' tests).
  int cachedOutlines() const { return int(m_outlines.size()); }

 private:
  void paintText(QPainter& painter, const QRectF& box, const QString& text, const ComicTextLook& look, double scale);
  void paintArtwork(QPainter& painter, const ComicElementData& element, const QRectF& box, double scale);
  void paintBrokenImage(QPainter& painter, const QRectF& box, bool withBox);
  const QPainterPath& outline(const ComicElementData& element, const QSizeF& box);
  // A solid stroke, as a hairline where it is thinner than a device pixel.
  void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen, double scale);

  Colors m_colors;
  ComicArtworkSource m_artwork;
  QHash<QString, QPainterPath> m_outlines;
  QHash<QString, QImage> m_scaled;
  QHash<QString, QPainterPath> m_strokes;
  QHash<QString, QStaticText> m_texts;
  std::unique_ptr<HairlinePainter> m_hairlines;
};

}  // namespace qv
