#pragma once

// The e-book's cover when the author uploaded none: the studio's cover picture with the book's title
// and the author's name set on it, so a reading app's shelf shows which book it is.

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

namespace qv {

// Width and height of the made cover, in pixels: the 2:3 shape e-book shops ask for.
inline constexpr int kTitledCoverWidth = 1600;
inline constexpr int kTitledCoverHeight = 2400;

// PNG bytes: `background` scaled to cover the whole picture (cropped at its centre; when it is null,
// the studio's own slate-blue page in a thin gold frame), the title centred in the upper third in `titleFont`, wrapped and shrunk until it
// fits, and the author's name (when present and not blank) near the foot in `authorFont`. The text is
// white on a dark picture and near black on a light one. The fonts' families and styles are used; their
// sizes are chosen here. Pure: safe off the UI thread.
QByteArray titledCoverPng(const QImage& background, const QString& title, const std::optional<QString>& author,
                          const QFont& titleFont, const QFont& authorFont);

}  // namespace qv
