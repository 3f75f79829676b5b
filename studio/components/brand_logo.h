#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace qv {

// The logo asset scaled to `width` logical pixels (within width × height when a height is given);
// empty when the asset is missing.
QPixmap logoPixmap(int width, int height = 0);

// `file` scaled smoothly as logoPixmap scales the logo, kept in `cacheFolder` (one file's sizes to a
// folder) so that a later start reads the few kilobytes of the small size instead of decoding the whole
// image and scaling it. The sizes are kept in a folder named after the file's path, size, change times
// and inode, each under its size and the Qt version (whose scaling it is): a changed file or another Qt
// scales afresh, and the folders of earlier files are removed. A copy that cannot be read is made again.
// Without a cache folder the image is scaled each time. Null when the file is missing or no image.
QImage scaledImageCached(const QString& file, int width, int height, const QString& cacheFolder);

}  // namespace qv
