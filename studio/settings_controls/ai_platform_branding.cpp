/*
 * Draws a platform's badge, either into a widget or into a pixmap. Both ways go through
 * paintBadge, which takes its proportions from the geometry function and its colour and icon from
 * the branding function, so the two outputs look alike.
 */
#include "studio/settings_controls/ai_platform_branding.h"

#include "studio/theme/material_icons.h"

#include <QPainter>

namespace qv {

AiPlatformBranding aiPlatformBranding(AiPlatform platform) {
  switch (platform) {
    case AiPlatform::anthropic:
      return {QColor(193, 95, 60), materialIcon(QStringLiteral("psychology_alt"), QColor(193, 95, 60), 22, IconStyle::outlined)};
    case AiPlatform::openAi:
      return {QColor(16, 163, 127), materialIcon(QStringLiteral("hub"), QColor(16, 163, 127), 22, IconStyle::outlined)};
    case AiPlatform::googleGemini:
      return {QColor(66, 133, 244), materialIcon(QStringLiteral("auto_awesome"), QColor(66, 133, 244), 22)};
    case AiPlatform::lmStudio:
      return {QColor(108, 92, 231), materialIcon(QStringLiteral("developer_board"), QColor(108, 92, 231), 22)};
    case AiPlatform::ollama:
      return {QColor(75, 85, 99), materialIcon(QStringLiteral("computer"), QColor(75, 85, 99), 22)};
  }
  // Reached for a value outside the cases above: an invalid colour and a null icon.
  return {};
}


namespace {

void paintBadge(QPainter& p, AiPlatform platform, int size) {
  const AiPlatformBadgeGeometry g = aiPlatformBadgeGeometry(size);
  const AiPlatformBranding brand = aiPlatformBranding(platform);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = brand.color;
  fill.setAlphaF(0.12f);
  QColor border = brand.color;
  border.setAlphaF(0.25f);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  // The half-pixel inset centres the 1-pixel border on the outermost pixels, so it is neither
  // clipped nor smeared over two rows.
  p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), g.cornerRadius, g.cornerRadius);
  // toAlignedRect rounds outwards: at size 24 the icon spans 5.4 to 18.6 and is painted from 5 to
  // 19.
  brand.icon.paint(&p, g.iconRect.toAlignedRect());
}

}  // namespace

AiPlatformBadgeGeometry aiPlatformBadgeGeometry(int size) {
  const double icon = 0.55 * size;
  return {0.28 * size, icon, QRectF((size - icon) / 2, (size - icon) / 2, icon, icon)};
}

QPixmap aiPlatformBadgePixmap(AiPlatform platform, int size, double devicePixelRatio) {
  // Allocated in physical pixels, then given the ratio so that painting stays in logical units:
  // size 24 at ratio 2 makes 48 by 48 pixels.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined content, which would show around the rounded corners and through
  // the translucent fill.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintBadge(p, platform, size);
  return pm;
}

AiPlatformBadge::AiPlatformBadge(AiPlatform platform, int size, QWidget* parent)
    : QWidget(parent), m_platform(platform), m_size(size) {
  setObjectName(QStringLiteral("aiPlatformBadge"));
  setFixedSize(size, size);
}

void AiPlatformBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintBadge(p, m_platform, m_size);
}

}  // namespace qv
