#pragma once

// Antialiased hairlines for canvases zoomed far out, where thousands of long links or connections
// each cover a few hundred pixels a frame.

#include <QColor>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace qv {

// Strokes the lines and cubic curves of `path` one device pixel wide, antialiased, in `color` (its
// alpha included, crossings tinting each other as separate strokes would), through the painter's
// transform. The segments are written straight into `layer`, a transparent image the size of the
// painter's device, which is then drawn once: many times faster than the general stroker, which
// blends such lines a few pixels per call. The caller keeps `layer` so its memory is reused.
void paintHairlinePath(QPainter& painter, const QPainterPath& path, const QColor& color, QImage& layer);

}  // namespace qv
