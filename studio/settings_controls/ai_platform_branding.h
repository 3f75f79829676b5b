#pragma once

// The coloured emblem of an AI platform: its icon on a soft square of its brand colour.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/ai_platform.h"
#endif

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace qv {

struct AiPlatformBranding {
  QColor color;
  QIcon icon;
};
// The platform's brand colour (opaque) and icon.
AiPlatformBranding aiPlatformBranding(AiPlatform platform);

// Where the badge's parts go at a size: corners 0.28 of it, the icon 0.55 of it, centred.
struct AiPlatformBadgeGeometry {
  double cornerRadius;
  double iconSize;
  QRectF iconRect;
};
AiPlatformBadgeGeometry aiPlatformBadgeGeometry(int size);

// The badge drawn once, for list entries.
QPixmap aiPlatformBadgePixmap(AiPlatform platform, int size, double devicePixelRatio = 1.0);

class AiPlatformBadge : public QWidget {
  Q_OBJECT
 public:
  AiPlatformBadge(AiPlatform platform, int size, QWidget* parent = nullptr);
  AiPlatform platform() const { return m_platform; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AiPlatform m_platform;
  int m_size;
};

}  // namespace qv
