#pragma once

// A small turning arc shown while something loads.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace qv {

class BusySpinner : public QWidget {
 public:
  explicit BusySpinner(int size, const QColor& color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor m_color;
  QVariantAnimation* m_turn;
  int m_angle = 0;
};

}  // namespace qv
