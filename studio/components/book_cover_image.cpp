/*
 * Shows a book cover from the shared loader, with a default picture to fall back on. The address
 * is fixed at construction, which also starts the download; the loader's signals then only ask for
 * a repaint. Each paint works out afresh from the loader what to show, so no state of the download
 * is kept here.
 */
#include "studio/components/book_cover_image.h"

#include "studio/theme/assets_directory.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/cover_image_url.h"

#include <QPainter>

namespace qv {

BookCoverImage::BookCoverImage(AvatarImageLoader* loader, std::optional<QString> coverPath, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_address(coverImageUrl(coverPath)) {
  setObjectName(QStringLiteral("bookCoverImage"));
  if (m_loader && m_address) {
    auto repaintFor = [this](const QString& url) {
      if (url == m_address) update();
    };
    connect(m_loader, &AvatarImageLoader::imageReady, this, repaintFor);
    // Failure needs a repaint too: it turns the empty box into the default cover.
    connect(m_loader, &AvatarImageLoader::imageFailed, this, repaintFor);
    m_loader->image(*m_address);  // starts the download
  }
}

BookCoverImage::Showing BookCoverImage::showing() const {
  // Failure is asked about first, since a failed address also gives a null image and would pass
  // for one still downloading.
  if (!m_address || !m_loader || m_loader->hasFailed(*m_address)) return Showing::defaultCover;
  return m_loader->image(*m_address).isNull() ? Showing::nothing : Showing::cover;
}

QImage BookCoverImage::defaultCover() {
  static const QImage cover(assetsDirectory() + QStringLiteral("/images/default_cover_front.png"));
  return cover;
}

QImage BookCoverImage::coverFill(const QImage& image, const QSize& size) {
  if (image.isNull() || size.isEmpty()) return {};
  // A 200 by 100 image for a 50 by 50 box becomes 100 by 50, and the copy starts at x 25.
  const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
}

void BookCoverImage::paintEvent(QPaintEvent*) {
  QImage picture;
  switch (showing()) {
    case Showing::nothing: return;
    case Showing::cover: picture = m_loader->image(*m_address); break;
    case Showing::defaultCover: picture = defaultCover(); break;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Scaled to device pixels and drawn into the logical box, so the picture stays sharp: a 100 by
  // 150 widget at ratio 2 gets 200 by 300 pixels.
  painter.drawImage(rect(), coverFill(picture, size() * devicePixelRatioF()));
}

}  // namespace qv
