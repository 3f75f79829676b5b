/*
 * Draws a round picture from an image held by the widget, or an icon on a coloured circle while
 * there is none. The setters change the source and call refresh, which picks the image anew and
 * asks for a repaint. When the loader reports the address in use, refresh runs again and now finds
 * the picture there.
 */
#include "studio/components/avatar/avatar_circle.h"

#include "studio/theme/material_icons.h"

#include "studio/components/avatar/avatar_image_loader.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <QPainterPath>

namespace qv {

void paintImageInCircle(QPainter& painter, const QRectF& box, const QImage& image) {
  // Cover the circle: scale the shorter side to the diameter and crop the middle.
  const QSizeF scaledSize = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  // Centred on the box, so the overflow is equal on both sides: a 200 by 100 image in a 40 by 40
  // box scales to 80 by 40 and starts 20 left of the box.
  const QRectF target(box.center().x() - scaledSize.width() / 2, box.center().y() - scaledSize.height() / 2,
                      scaledSize.width(), scaledSize.height());
  QPainterPath circle;
  circle.addEllipse(box);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(circle);
  painter.drawImage(target, image);
  painter.restore();
}

AvatarCircle::AvatarCircle(AvatarImageLoader* loader, int radius, Placeholder placeholder, QColor placeholderGround,
                           QWidget* parent)
    : QWidget(parent), m_loader(loader), m_radius(radius), m_placeholder(placeholder), m_ground(placeholderGround) {
  setFixedSize(2 * radius, 2 * radius);
  if (m_loader) {
    connect(m_loader, &AvatarImageLoader::imageReady, this, [this](const QString& url) {
      // A local file wins over the address, so a download that arrives meanwhile changes nothing.
      if (m_url == url && !m_file) refresh();
    });
  }
}

void AvatarCircle::setImageUrl(const std::optional<QString>& url) {
  if (url == m_url) return;
  // An empty address is kept as none, so refresh never asks the loader for it.
  m_url = url && !url->isEmpty() ? url : std::nullopt;
  refresh();
}

void AvatarCircle::setLocalFile(const std::optional<QString>& path) {
  if (path == m_file) return;
  m_file = path;
  refresh();
}

void AvatarCircle::refresh() {
  m_image = QImage();
  if (m_file) {
    QImageReader reader(*m_file);
    // In megabytes; a picture that needs more fails to read, and the placeholder stays.
    reader.setAllocationLimit(64);
    m_image = reader.read();
  } else if (m_url && m_loader) {
    m_image = m_loader->image(*m_url);
  }
  update();
}

void AvatarCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, 2 * m_radius, 2 * m_radius);
  QPainterPath circle;
  circle.addEllipse(box);
  if (!m_image.isNull()) {
    paintImageInCircle(p, box, m_image);
    // The ground is not painted under a picture, so its transparent parts show what lies behind
    // the widget.
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(m_ground);
  p.drawPath(circle);
  // The placeholder: a person, or a landscape picture, from the studio's icon set.
  const QColor ink(255, 255, 255, 200);
  const bool person = m_placeholder == Placeholder::person;
  // At radius 20 a person is 18 wide and starts at 11, a landscape is 22 wide and starts at 9.
  const int side = std::max(1, int(std::lround(m_radius * (person ? 0.9 : 1.1))));
  p.drawPixmap(QPointF(m_radius - side / 2.0, m_radius - side / 2.0),
               materialIconPixmap(person ? QStringLiteral("person") : QStringLiteral("landscape"), ink, side,
                                  IconStyle::filled, devicePixelRatioF()));
}

}  // namespace qv
