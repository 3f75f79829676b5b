#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace qv {

// An indeterminate circular progress indicator of a fixed size and stroke.
class BusyRing : public QWidget {
  Q_OBJECT
 public:
  BusyRing(QColor color, int diameter, double stroke, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {m_diameter, m_diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor m_color;
  int m_diameter;
  double m_stroke;
  int m_angle = 0;
  QTimer* m_timer;
};

}  // namespace qv
