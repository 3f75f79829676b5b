#include "studio/components/avatar/avatar_circle.h"

#include "studio/components/avatar/avatar_image_loader.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace qv {

AvatarCircle::AvatarCircle(AvatarImageLoader* loader, int radius, Placeholder placeholder, QColor placeholderGround,
                           QWidget* parent)
    : QWidget(parent), m_loader(loader), m_radius(radius), m_placeholder(placeholder), m_ground(placeholderGround) {
  setFixedSize(2 * radius, 2 * radius);
  if (m_loader) {
    connect(m_loader, &AvatarImageLoader::imageReady, this, [this](const QString& url) {
      if (m_url == url && !m_file) refresh();
    });
  }
}

void AvatarCircle::setImageUrl(const std::optional<QString>& url) {
  if (url == m_url) return;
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
    // Cover the circle: scale the shorter side to the diameter and crop the middle.
    const QSizeF scaledSize = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaledSize.width() / 2, box.center().y() - scaledSize.height() / 2,
                        scaledSize.width(), scaledSize.height());
    p.setClipPath(circle);
    p.drawImage(target, m_image);
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(m_ground);
  p.drawPath(circle);
  const QColor ink(255, 255, 255, 200);
  p.setPen(QPen(ink, std::max(1.2, m_radius / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const double r = m_radius;
  if (m_placeholder == Placeholder::person) {
    p.drawEllipse(QPointF(r, r * 0.78), r * 0.28, r * 0.28);
    QPainterPath shoulders;
    shoulders.moveTo(r * 0.45, r * 1.5);
    shoulders.cubicTo(r * 0.55, r * 1.1, r * 1.45, r * 1.1, r * 1.55, r * 1.5);
    p.drawPath(shoulders);
  } else {
    const QRectF frame(r * 0.5, r * 0.6, r, r * 0.8);
    p.drawRoundedRect(frame, r * 0.08, r * 0.08);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom() - r * 0.1);
    hills.lineTo(frame.left() + r * 0.35, frame.top() + r * 0.4);
    hills.lineTo(frame.left() + r * 0.6, frame.top() + r * 0.6);
    hills.lineTo(frame.left() + r * 0.75, frame.top() + r * 0.45);
    hills.lineTo(frame.right(), frame.bottom() - r * 0.15);
    p.drawPath(hills);
    p.drawEllipse(QPointF(frame.right() - r * 0.25, frame.top() + r * 0.22), r * 0.08, r * 0.08);
  }
}

}  // namespace qv
