/*
 * Simulates falling paper rectangles frame by frame and paints them. play() opens an emission
 * window and starts a repeating timer; each tick of step() adds particles while the window is
 * open, moves them, drops those that have left and requests a repaint. The timer ends itself once
 * the window has closed and the last particle is gone.
 */
#include "studio/quests/confetti_burst.h"

#include "platform/async/clock.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {
constexpr qreal kGravity = 0.25;
constexpr qreal kDrag = 0.04;
constexpr qreal kMinForce = 8, kMaxForce = 22;
}  // namespace

ConfettiBurst::ConfettiBurst(Clock& clock, std::vector<QColor> colors, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_colors(std::move(colors)) {
  setObjectName(QStringLiteral("questConfetti"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

ConfettiBurst::~ConfettiBurst() = default;

// stop() leaves m_emitUntil as it was, so the timer has to be checked too.
bool ConfettiBurst::isEmitting() const { return m_frame && m_clock.monotonicMillis() < m_emitUntil; }

void ConfettiBurst::play() {
  m_emitUntil = m_clock.monotonicMillis() + kEmissionMs;
  m_lastEmit = m_clock.monotonicMillis() - kEmitEveryMs;
  emitParticles();
  // A replay while paper is still falling keeps the running timer and only extends the emission.
  if (!m_frame) m_frame = m_clock.repeating(std::chrono::milliseconds(kFrameMs), [this] { step(); });
}

void ConfettiBurst::stop() {
  m_frame.reset();
  m_particles.clear();
  update();
}

void ConfettiBurst::emitParticles() {
  std::uniform_real_distribution<qreal> force(kMinForce, kMaxForce);
  std::uniform_real_distribution<qreal> spread(-0.35, 0.35);  // around straight down
  std::uniform_real_distribution<qreal> unit(0, 1);
  const QPointF origin(width() / 2.0, 0);
  for (int i = 0; i < kParticlesPerEmission; ++i) {
    const qreal direction = std::numbers::pi / 2 + spread(m_random);
    const qreal f = force(m_random);
    const qreal w = 20 + 10 * unit(m_random);
    Particle p{origin, QPointF(std::cos(direction) * f, std::sin(direction) * f), QSizeF(w, w / 2), unit(m_random) * 360,
               (unit(m_random) - 0.5) * 20, m_colors[std::size_t(i) % m_colors.size()]};
    m_particles.push_back(p);
  }
  m_lastEmit = m_clock.monotonicMillis();
}

void ConfettiBurst::step() {
  const std::int64_t now = m_clock.monotonicMillis();
  // With ticks 16, 32 and 48 ms after an emission, the 40 ms gap is first met at 48.
  if (now < m_emitUntil && now - m_lastEmit >= kEmitEveryMs) emitParticles();
  for (Particle& p : m_particles) {
    p.velocity.ry() += kGravity;
    // Drag bounds the fall: v = (v + 0.25) * 0.96 settles at 6 pixels per frame, however hard the
    // launch.
    p.velocity *= (1 - kDrag);
    p.position += p.velocity;
    p.angle += p.spin;
  }
  // The widest sheet is 30, so 40 below the edge it is out of sight at any rotation.
  std::erase_if(m_particles, [this](const Particle& p) { return p.position.y() > height() + 40; });
  if (now >= m_emitUntil && m_particles.empty()) m_frame.reset();
  update();
}

void ConfettiBurst::paintEvent(QPaintEvent*) {
  if (m_particles.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Particle& p : m_particles) {
    painter.save();
    painter.translate(p.position);
    painter.rotate(p.angle);
    painter.setBrush(p.color);
    painter.drawRect(QRectF(QPointF(-p.size.width() / 2, -p.size.height() / 2), p.size));
    painter.restore();
  }
}

}  // namespace qv
