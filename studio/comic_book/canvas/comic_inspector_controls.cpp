/*
 * Turns slider positions into numbers and back, and checks typed colours before they are reported.
 * The slider works in whole steps, while the value beside the label is kept as a double of its
 * own, so a value set from code is not rounded to a step. A move by the user goes out through the
 * valueChanged handler; setValue blocks that path and reports nothing. The colour field reports on
 * Enter, once the trimmed text passes isHexColor or is empty where that is allowed.
 */
#include "studio/comic_book/canvas/comic_inspector_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// The positions of a continuous slider.
constexpr int kContinuousSteps = 1000;
}  // namespace

bool isHexColor(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  return pattern.match(text.trimmed()).hasMatch();
}

ComicLabeledSlider::ComicLabeledSlider(const QString& label, double minimum, double maximum, int divisions,
                                       int decimals, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_minimum(minimum),
      m_maximum(maximum),
      m_steps(divisions > 0 ? divisions : kContinuousSteps),
      m_decimals(decimals),
      m_text(new QLabel(this)),
      m_slider(new QSlider(Qt::Horizontal, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_text);
  layout->addWidget(m_slider);
  m_text->setProperty("textRole", QStringLiteral("bodyMedium"));
  m_slider->setRange(0, m_steps);
  m_slider->setAccessibleName(label);
  m_slider->setPageStep(std::max(1, m_steps / 10));
  setAccessibleName(label);
  m_value = minimum;
  showLabel();
  connect(m_slider, &QSlider::sliderPressed, this, &ComicLabeledSlider::dragStarted);
  connect(m_slider, &QSlider::sliderReleased, this, &ComicLabeledSlider::dragEnded);
  connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
    m_value = valueAt(position);
    showLabel();
    // A key, the wheel or a click beside the handle changes the value while the handle is not
    // held, so no sliderPressed came first. Such a step gets its own start and end; in a drag
    // those come from the press and the release.
    const bool keyed = !m_slider->isSliderDown();
    if (keyed) emit dragStarted();
    emit moved(m_value);
    if (keyed) emit dragEnded();
  });
}

double ComicLabeledSlider::valueAt(int position) const {
  return m_minimum + (m_maximum - m_minimum) * double(position) / double(m_steps);
}

// Rounds to the nearest step: 3.3 on 0 to 12 in 24 steps is 6.6, so position 7, which would read
// back as 3.5. An empty range gives 0 instead of a division by zero.
int ComicLabeledSlider::positionOf(double value) const {
  if (!(m_maximum > m_minimum)) return 0;
  return int(std::lround((value - m_minimum) / (m_maximum - m_minimum) * m_steps));
}

void ComicLabeledSlider::setValue(double value) {
  m_value = std::clamp(std::isfinite(value) ? value : m_minimum, m_minimum, m_maximum);
  // Without this the valueChanged handler would replace m_value with the rounded one and report a
  // move nobody made.
  const QSignalBlocker quiet(m_slider);
  m_slider->setValue(positionOf(m_value));
  showLabel();
}

QString ComicLabeledSlider::labelText() const { return m_text->text(); }

void ComicLabeledSlider::showLabel() {
  m_text->setText(m_label + QLatin1Char(' ') + QString::number(m_value, 'f', m_decimals));
}

ComicColorField::ComicColorField(const QString& label, const QString& key, const QString& initial, Options options,
                                 QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_edit(new QLineEdit(this)), m_refusal(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* caption = new QLabel(label, this);
  caption->setProperty("textRole", QStringLiteral("bodyMedium"));
  caption->setBuddy(m_edit);
  layout->addWidget(caption);
  layout->addWidget(m_edit);
  layout->addWidget(m_refusal);
  m_edit->setObjectName(key);
  m_edit->setAccessibleName(label);
  m_edit->setText(initial);
  if (!m_options.placeholder.isEmpty()) m_edit->setPlaceholderText(m_options.placeholder);
  setAccessibleName(label);
  m_refusal->setProperty("textRole", QStringLiteral("bodyMedium"));
  m_refusal->setStyleSheet(QStringLiteral("color: #9D4E45;"));
  m_refusal->hide();
  connect(m_edit, &QLineEdit::returnPressed, this, &ComicColorField::submit);
}

// isVisibleTo asks whether the label itself is hidden, so the answer holds even while the whole
// inspector is off screen.
QString ComicColorField::refusal() const { return m_refusal->isVisibleTo(this) ? m_refusal->text() : QString(); }

// An earlier refusal stays on show until a text is accepted.
void ComicColorField::submit() {
  const QString trimmed = m_edit->text().trimmed();
  if ((trimmed.isEmpty() && m_options.allowsEmpty) || isHexColor(trimmed)) {
    m_refusal->hide();
    emit submitted(trimmed);
    return;
  }
  if (m_options.explainsRefusal) {
    m_refusal->setText(QStringLiteral("Use #RRGGBB."));
    m_refusal->show();
  }
}

}  // namespace qv
