#pragma once

// A burst of paper confetti shot downwards from the top centre of the widget, painted by this one
// widget. It lets every pointer event through. Its motion runs on the studio's clock.

#include <QColor>
#include <QWidget>

#include <memory>
#include <random>
#include <vector>

namespace qv {

class Clock;
class TimerHandle;

class ConfettiBurst : public QWidget {
 public:
  static constexpr int kEmissionMs = 2000;     // how long one burst emits
  static constexpr int kEmitEveryMs = 40;      // emission frequency
  static constexpr int kParticlesPerEmission = 18;
  static constexpr int kFrameMs = 16;

  ConfettiBurst(Clock& clock, std::vector<QColor> colors, QWidget* parent = nullptr);
  ~ConfettiBurst() override;

  // Starts a fresh 2 s of emission; particles already in the air fall on.
  void play();
  void stop();
  bool isEmitting() const;
  bool isRunning() const { return m_frame != nullptr; }
  int particleCount() const { return int(m_particles.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Particle {
    QPointF position, velocity;
    QSizeF size;
    qreal angle, spin;
    QColor color;
  };
  void emitParticles();
  void step();

  Clock& m_clock;
  std::vector<QColor> m_colors;
  std::vector<Particle> m_particles;
  std::unique_ptr<TimerHandle> m_frame;
  std::int64_t m_emitUntil = 0;
  std::int64_t m_lastEmit = 0;
  std::mt19937 m_random{20261219};
};

}  // namespace qv
