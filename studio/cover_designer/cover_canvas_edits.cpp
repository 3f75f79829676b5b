/*
 * Turns pointer movements and arrow keys into changed copies of a cover element; the element
 * passed in is not altered. Movements in pixels are divided by the surface's size in points times
 * the scale, which gives fractions of the surface, and the new values are written through
 * withBase. A move, resize or nudge that has no valid result, as on a surface without area,
 * returns the element as it was. coverDisplayGeometry separately works out the wrap to draw, with
 * room made for a thin spine.
 */
#include "studio/cover_designer/cover_canvas_edits.h"

#include "export/cover/cover_render_document.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace cover_canvas_edits {
namespace {

// A fraction of the surface, not points: on a side of 400 points it is 8 points.
constexpr double kMinFrame = 0.02;
// Measured on screen, so the reach of a snap feels the same at any zoom.
constexpr double kSnapPixels = 6;
constexpr double kTurnSnapDegrees = 3;

// CoverElement is a variant; the visit hands whichever kind it holds to the change as its
// CoverElementBase, so one lambda serves all kinds and their other fields are kept. Each kind must
// derive from that base.
template <class Change>
CoverElement withBase(const CoverElement& element, Change&& change) {
  CoverElement out = element;
  std::visit([&](auto& e) { change(static_cast<CoverElementBase&>(e)); }, out);
  return out;
}

}  // namespace
}  // namespace cover_canvas_edits

QString coverResizeDirectionName(CoverResizeDirection direction) {
  switch (direction) {
    case CoverResizeDirection::northWest: return QStringLiteral("northWest");
    case CoverResizeDirection::north: return QStringLiteral("north");
    case CoverResizeDirection::northEast: return QStringLiteral("northEast");
    case CoverResizeDirection::east: return QStringLiteral("east");
    case CoverResizeDirection::southEast: return QStringLiteral("southEast");
    case CoverResizeDirection::south: return QStringLiteral("south");
    case CoverResizeDirection::southWest: return QStringLiteral("southWest");
    case CoverResizeDirection::west: return QStringLiteral("west");
  }
  return {};
}

QPointF coverResizeDirectionPoint(CoverResizeDirection direction) {
  switch (direction) {
    case CoverResizeDirection::northWest: return {-1, -1};
    case CoverResizeDirection::north: return {0, -1};
    case CoverResizeDirection::northEast: return {1, -1};
    case CoverResizeDirection::east: return {1, 0};
    case CoverResizeDirection::southEast: return {1, 1};
    case CoverResizeDirection::south: return {0, 1};
    case CoverResizeDirection::southWest: return {-1, 1};
    case CoverResizeDirection::west: return {-1, 0};
  }
  return {};
}

PrintCoverGeometry coverDisplayGeometry(const CoverComposition& composition, double trimWidthPt, double trimHeightPt,
                                        std::int64_t pageCount, PrintCoverReadingDirection direction) {
  CoverRenderDocument document;
  document.trimWidthPt = trimWidthPt;
  document.trimHeightPt = trimHeightPt;
  document.pageCount = pageCount;
  document.readingDirection = direction;
  document.composition = composition;
  PrintCoverGeometry g = document.geometry();
  const double shown = kCoverDisplaySpineShare * trimWidthPt;
  if (g.spineWidthPt >= shown) return g;
  // With a trim width of 400 and a spine of 20, the shown width is 60 and d is 40: the full width
  // grows by 40 and the surface right of the spine moves by 40.
  const double d = shown - g.spineWidthPt;
  g.spineWidthPt = shown;
  g.spine.width = shown;
  g.fullWidthPt += d;
  // The reading direction decides which surface lies right of the spine; comparing the two
  // positions finds it without asking for the direction again.
  if (g.frontXPt > g.backXPt) {
    g.frontXPt += d;
    g.front.x += d;
  } else {
    g.backXPt += d;
    g.back.x += d;
    g.barcode.x += d;
  }
  return g;
}

PrintCoverRect coverSurfaceRect(const PrintCoverGeometry& geometry, CoverSurface surface) {
  switch (surface) {
    case CoverSurface::front: return geometry.front;
    case CoverSurface::back: return geometry.back;
    case CoverSurface::spine: return geometry.spine;
  }
  return {};
}

double snappedCoverOrigin(double origin, double extent, const std::vector<double>& targets, double tolerance) {
  std::optional<double> best;
  double bestDistance = 0;
  for (const double t : targets) {
    // Each candidate is the origin that puts the frame's start, centre or end on the line. For
    // origin 0.27, extent 0.4, target 0.5 and tolerance 0.04 they are 0.5, 0.3 and 0.1; only 0.3
    // is in reach, so the frame is centred on 0.5.
    for (const double candidate : {t, t - extent / 2, t - extent}) {
      const double distance = std::abs(candidate - origin);
      if (distance > tolerance) continue;
      if (!best || distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
  }
  return best.value_or(origin);
}

CoverElement coverElementMoved(const CoverElement& element, QPointF deltaPx, QSizeF surfacePt, double scale,
                               double safeMarginPt, bool free) {
  using namespace cover_canvas_edits;
  const CoverElementBase& b = coverElementBase(element);
  const double rw = surfacePt.width() * scale;
  const double rh = surfacePt.height() * scale;
  // A surface without size would mean dividing by zero, and a frame wider than 1 would give
  // std::clamp below an upper bound under its lower one, which is undefined.
  if (rw <= 0 || rh <= 0 || b.width > 1 || b.height > 1) return element;
  double x = b.x + deltaPx.x() / rw;
  double y = b.y + deltaPx.y() / rh;
  if (!free) {
    // The margin is in points, so it is divided by the unscaled size: 18 on a width of 360 gives
    // lines at 0.05 and 0.95.
    const double mx = safeMarginPt / surfacePt.width();
    const double my = safeMarginPt / surfacePt.height();
    x = snappedCoverOrigin(x, b.width, {0, mx, 0.5, 1 - mx, 1}, kSnapPixels / rw);
    y = snappedCoverOrigin(y, b.height, {0, my, 0.5, 1 - my, 1}, kSnapPixels / rh);
  }
  return withBase(element, [&](CoverElementBase& e) {
    e.x = std::clamp(x, 0.0, 1 - e.width);
    e.y = std::clamp(y, 0.0, 1 - e.height);
  });
}

CoverElement coverElementResized(const CoverElement& element, CoverResizeDirection direction, QPointF deltaPx,
                                 QSizeF surfacePt, double scale) {
  using namespace cover_canvas_edits;
  const CoverElementBase& b = coverElementBase(element);
  const double rw = surfacePt.width() * scale;
  const double rh = surfacePt.height() * scale;
  if (rw <= 0 || rh <= 0) return element;
  const QPointF point = coverResizeDirectionPoint(direction);
  // One axis: the far edge stays; an empty range (a frame past its surface) changes nothing.
  struct Axis {
    double origin, size;
    bool ok = true;
  };
  const auto resize = [](double origin, double size, double side, double delta) -> Axis {
    if (side > 0) {
      if (1 - origin < kMinFrame) return {origin, size, false};
      return {origin, std::clamp(size + delta, kMinFrame, 1 - origin)};
    }
    // The left or top edge moves and the far edge is held. Origin 0.2, size 0.3 and delta 0.1 give
    // size 0.2 at origin 0.3, with the far edge still at 0.5. A delta of -0.4 asks for 0.7, is cut
    // to 0.5 and ends at origin 0.
    if (side < 0) {
      if (origin + size < kMinFrame) return {origin, size, false};
      const double next = std::clamp(size - delta, kMinFrame, origin + size);
      return {origin + size - next, next};
    }
    return {origin, size};
  };
  const Axis h = resize(b.x, b.width, point.x(), deltaPx.x() / rw);
  const Axis v = resize(b.y, b.height, point.y(), deltaPx.y() / rh);
  // If one axis cannot change, neither does, so a corner drag is not applied by half.
  if (!h.ok || !v.ok) return element;
  return withBase(element, [&](CoverElementBase& e) {
    e.x = h.origin;
    e.width = h.size;
    e.y = v.origin;
    e.height = v.size;
  });
}

CoverElement coverElementTurned(const CoverElement& element, QPointF deltaPx, bool free) {
  using namespace cover_canvas_edits;
  // Screen y grows downwards, hence the minus for an upward turn. From 350 degrees a movement of
  // (8, -4) gives 362, which snaps to 360 and wraps to 0 below.
  double angle = coverElementBase(element).rotationDegrees + deltaPx.x() - deltaPx.y();
  if (!free) {
    for (const double quarter : {0.0, 90.0, 180.0, 270.0, 360.0}) {
      if (std::abs(angle - quarter) <= kTurnSnapDegrees) {
        angle = quarter;
        break;
      }
    }
  }
  angle = std::fmod(angle, 360.0);
  // fmod keeps the sign, so -10 becomes 350 here. A tiny negative angle can round to exactly 360
  // in this sum, which the next line turns into 0.
  if (angle < 0) angle += 360;
  if (angle >= 360) angle = 0;
  return withBase(element, [&](CoverElementBase& e) { e.rotationDegrees = angle; });
}

CoverElement coverElementNudged(const CoverElement& element, QPointF direction, bool shift, QSizeF surfacePt) {
  using namespace cover_canvas_edits;
  const CoverElementBase& b = coverElementBase(element);
  if (surfacePt.width() <= 0 || surfacePt.height() <= 0 || b.width > 1 || b.height > 1) return element;
  const double step = shift ? 10 : 1;
  return withBase(element, [&](CoverElementBase& e) {
    // Divided by points without a scale, so a key press moves the same distance at any zoom: 1
    // point on a width of 400 adds 0.0025.
    e.x = std::clamp(e.x + direction.x() * step / surfacePt.width(), 0.0, 1 - e.width);
    e.y = std::clamp(e.y + direction.y() * step / surfacePt.height(), 0.0, 1 - e.height);
  });
}

std::uint32_t coverColorArgb(const QString& text, std::uint32_t fallbackArgb) {
  QString digits = text;
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  // The "#" is optional by now: "#336699" and "336699" both give 0xff336699, while the short form
  // "#369" gets the fallback.
  if (digits.size() != 6) return fallbackArgb;
  bool ok = false;
  // The leading "ff" makes the colour opaque. It also makes six characters such as "0x1234" or
  // "+12345" fail, which toUInt would accept on their own in base 16.
  const std::uint32_t rgb = (QStringLiteral("ff") + digits).toUInt(&ok, 16);
  return ok ? rgb : fallbackArgb;
}

}  // namespace qv
