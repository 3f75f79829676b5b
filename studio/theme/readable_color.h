#pragma once

// Text colours that stay readable on the surface they are drawn on, and mixing two colours.

#include <QColor>

namespace qv {

// The contrast ratio of two colours (1 to 21), as accessibility guidelines measure it.
double contrastRatio(const QColor& a, const QColor& b);

// `ink` itself when it reaches `minimumRatio` against `background`; else `ink` mixed step by step
// towards white (on a dark background) or black (on a light one) until it does.
QColor readableOn(const QColor& ink, const QColor& background, double minimumRatio = 4.5);

// The colour `t` of the way from `from` to `to` (0: `from`, 1: `to`), alpha included.
QColor blend(const QColor& from, const QColor& to, double t);

}  // namespace qv
