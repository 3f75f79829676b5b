/*
 * Fades list rows between two highlight states with one shared animation that moves m_progress
 * from 0 to 1. strength() blends a row's saved start in m_from towards its on/off target in m_to,
 * and changed() tells the list to repaint. setHighlighted() takes the present strengths as the new
 * start, while reset() skips the fade.
 */
#include "studio/components/highlight_fade.h"

#include <QVariantAnimation>

#include <algorithm>

namespace qv {

HighlightFade::HighlightFade(std::chrono::milliseconds duration, QObject* parent)
    : QObject(parent), m_animation(new QVariantAnimation(this)) {
  m_animation->setObjectName(QStringLiteral("highlightFade"));
  m_animation->setDuration(int(std::max<std::chrono::milliseconds::rep>(0, duration.count())));
  m_animation->setStartValue(0.0);
  m_animation->setEndValue(1.0);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_progress = value.toDouble();
    emit changed();
  });
  connect(m_animation, &QVariantAnimation::finished, this, [this] {
    // The animation has left the running state by now, so this last repaint gets the exact
    // targets.
    m_progress = 1.0;
    emit changed();
  });
}

bool HighlightFade::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

double HighlightFade::strength(int row) const {
  if (row < 0 || size_t(row) >= m_to.size()) return 0.0;
  const double to = m_to[size_t(row)] ? 1.0 : 0.0;
  // At rest the state is exact, whatever rounding the fade left behind.
  if (!isRunning()) return to;
  const double from = m_from[size_t(row)];
  return std::clamp(from + (to - from) * m_progress, 0.0, 1.0);
}

void HighlightFade::setHighlighted(const std::vector<bool>& highlighted) {
  if (highlighted.size() != m_to.size()) {
    reset(highlighted);
    return;
  }
  if (highlighted == m_to) return;
  std::vector<double> from(highlighted.size());
  // Read before stop(): once the animation no longer runs, strength() returns the target instead
  // of the blend. A row fading in, caught at 0.4 and turned off, starts from 0.4 and is at 0.2
  // halfway.
  for (size_t i = 0; i < from.size(); ++i) from[i] = strength(int(i));
  m_animation->stop();
  m_from = std::move(from);
  m_to = highlighted;
  m_progress = 0.0;
  if (m_animation->duration() == 0) {
    emit changed();
    return;
  }
  m_animation->start();
}

void HighlightFade::setHighlightedRow(int row, int rowCount) {
  std::vector<bool> highlighted(size_t(std::max(0, rowCount)), false);
  if (row >= 0 && row < rowCount) highlighted[size_t(row)] = true;
  setHighlighted(highlighted);
}

void HighlightFade::reset(const std::vector<bool>& highlighted) {
  m_animation->stop();
  m_to = highlighted;
  m_from.assign(highlighted.size(), 0.0);
  m_progress = 1.0;
  emit changed();
}

}  // namespace qv
