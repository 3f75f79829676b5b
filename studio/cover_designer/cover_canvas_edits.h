#pragma once

// The Cover Designer canvas's arithmetic, free of widgets: the wrap as the canvas shows it (a thin
// spine widened so its elements can be handled), and the element changes of a drag, a resize, a turn
// and an arrow key. Frames stay fractions of their surface; pixel movements are divided by the
// surface's size on screen.

#include "export/cover/cover_composition.h"
#include "export/cover/print_cover_geometry.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

enum class CoverResizeDirection { northWest, north, northEast, east, southEast, south, southWest, west };

inline constexpr std::array<CoverResizeDirection, 8> kCoverResizeDirections = {
    CoverResizeDirection::northWest, CoverResizeDirection::north,     CoverResizeDirection::northEast,
    CoverResizeDirection::east,      CoverResizeDirection::southEast, CoverResizeDirection::south,
    CoverResizeDirection::southWest, CoverResizeDirection::west};

// "northWest" ... "west".
QString coverResizeDirectionName(CoverResizeDirection direction);
// The box point a handle sits on: -1 left or top, 0 middle, 1 right or bottom.
QPointF coverResizeDirectionPoint(CoverResizeDirection direction);

// The narrowest spine the canvas shows, as a share of the trim width.
inline constexpr double kCoverDisplaySpineShare = 0.15;

// The wrap for the composition's paper, bleed and safe margin; a spine narrower than 0.15 x the trim
// width is shown that wide, the surface right of it (and the barcode box with the back) moved along.
// Throws what the geometry throws.
PrintCoverGeometry coverDisplayGeometry(const CoverComposition& composition, double trimWidthPt, double trimHeightPt,
                                        std::int64_t pageCount, PrintCoverReadingDirection direction);
// The trim rectangle of a surface in that geometry.
PrintCoverRect coverSurfaceRect(const PrintCoverGeometry& geometry, CoverSurface surface);

// The origin put on the nearest of the targets' start, centre or end lines within `tolerance`
// (a later candidate wins only when strictly nearer); unchanged with none in reach.
double snappedCoverOrigin(double origin, double extent, const std::vector<double>& targets, double tolerance);

// A drag by `deltaPx` logical pixels on a surface of `surfacePt` points shown at `scale`: moved,
// snapped on each axis to the edges, the safe lines and the middle within 6 px unless `free`, and
// kept on the surface. Unchanged when the frame is larger than its surface.
CoverElement coverElementMoved(const CoverElement& element, QPointF deltaPx, QSizeF surfacePt, double scale,
                               double safeMarginPt, bool free);
// A resize from the handle at `direction`: the opposite edge stays, no side below 0.02, no side past
// the surface's edge.
CoverElement coverElementResized(const CoverElement& element, CoverResizeDirection direction, QPointF deltaPx,
                                 QSizeF surfacePt, double scale);
// A turn by the movement: one degree clockwise per pixel right or up, onto a quarter within 3 degrees
// unless `free`, kept in 0 up to 360.
CoverElement coverElementTurned(const CoverElement& element, QPointF deltaPx, bool free);
// An arrow key's step of 1 point (10 with Shift) along `direction` (-1, 0 or 1 on each axis), kept on
// the surface.
CoverElement coverElementNudged(const CoverElement& element, QPointF direction, bool shift, QSizeF surfacePt);

// A colour text "#RRGGBB" as an opaque colour (0xFFRRGGBB); `fallbackArgb` for anything else.
std::uint32_t coverColorArgb(const QString& text, std::uint32_t fallbackArgb);

}  // namespace qv
