#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPushButton;

class QTimer;

namespace qv {

// The studio's one circular progress indicator, of a fixed size and stroke: a turning arc while the
// progress is not known (the default), or an arc from the top, clockwise, for the share done.
class BusyRing : public QWidget {
  Q_OBJECT
 public:
  BusyRing(QColor color, int diameter, double stroke, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {m_diameter, m_diameter}; }

  // The share done, 0 to 1; nothing turns the ring.
  void setProgress(std::optional<double> progress);
  std::optional<double> progress() const { return m_progress; }
  // How much of the circle the turning arc covers (270 degrees unless told).
  void setTurningSpan(int degrees);
  // A full circle under the arc, in `color`; none unless told.
  void setTrack(QColor color);
  bool isTurning() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void syncTurning();

  QColor m_color;
  QColor m_track;
  int m_diameter;
  double m_stroke;
  int m_span = 270;
  std::optional<double> m_progress;
  int m_angle = 0;
  QTimer* m_timer;
};

// A button that is busy shows a small ring in place of its label and ignores presses; not busy, it
// shows `label` again. The ring (`ringColor`, `diameter`) is made on first use and kept.
void showButtonBusy(QPushButton* button, const QString& label, bool busy, QColor ringColor = Qt::white, int diameter = 14);

}  // namespace qv
