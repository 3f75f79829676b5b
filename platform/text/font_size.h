#pragma once

// Sizes of fonts that may be given in points or in pixels. A pixel-sized font reports -1 as its point
// size: multiplying that gives a negative size, which Qt refuses with a warning and ignores, so the
// text keeps the base size. These work in whichever unit the font was given in.

#include <QFont>

namespace qv {

// The font at `factor` times its size, at least `minimumPoints` points (in pixels: the same at 96 dpi).
QFont scaledFont(QFont font, double factor, double minimumPoints = 0);

// The font's size in points; a pixel size counts at 96 dpi (0.75 points a pixel).
double fontPoints(const QFont& font);

}  // namespace qv
