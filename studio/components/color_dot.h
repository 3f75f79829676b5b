#pragma once

#include <QColor>
#include <QWidget>

namespace qv {

// A small filled circle: presence and unread markers.
class ColorDot : public QWidget {
 public:
  ColorDot(QColor color, int diameter, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_color;
};

}  // namespace qv
