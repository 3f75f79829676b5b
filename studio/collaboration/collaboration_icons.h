#pragma once

// Line icons for the chat, member and notification views, drawn until the studio ships an icon set.

#include <QIcon>

class QColor;
class QPainter;
class QRectF;

namespace qv {

enum class LineIcon {
  people,
  send,
  close,
  bell,
  sweep,
  folderOpen,
  bookOpen,
  history,
  bookPages,
  article,
  tree,
  globe,
  timeline,
  flask,
  checkCircle,
  cloudUpload,
  cloud,
};

void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& box, const QColor& color);
QIcon lineIcon(LineIcon icon, const QColor& color, int size = 20);

}  // namespace qv
