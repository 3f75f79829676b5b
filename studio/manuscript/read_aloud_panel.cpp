/*
 * Shows playback controls for the shared speech service and keeps them in step with it. A click
 * asks the service to play, pause or stop, and the service's state signal then redraws the buttons
 * and status line, so the panel stores no playback state of its own. The speed takes two steps:
 * moving the slider changes the panel's rate and label, and letting go hands the rate to the
 * service. Without a service the panel still appears, but its controls start nothing.
 */
#include "studio/manuscript/read_aloud_panel.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/tts_providers.h"
#include "studio/services/tts_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace read_aloud_panel {
namespace {

// The rates span 0.2 to 1.0, so one position is a step of 0.001.
constexpr int kSteps = 800;  // slider positions between the lowest and the highest rate

// Maps a rate to the nearest slider position: 0.5 gives (0.5 - 0.2) / 0.8 = 0.375, which is
// position 300. Rates outside the range land on the nearest end.
int toPosition(double rate) {
  const double t = (rate - ReadAloudPanel::kMinRate) / (ReadAloudPanel::kMaxRate - ReadAloudPanel::kMinRate);
  return int(std::lround(std::clamp(t, 0.0, 1.0) * kSteps));
}

// The inverse of toPosition: 300 gives 0.2 + 0.8 * 300 / 800 = 0.5. The product is a double before
// the division, so no fraction is lost.
double toRate(int position) {
  return ReadAloudPanel::kMinRate + (ReadAloudPanel::kMaxRate - ReadAloudPanel::kMinRate) * position / kSteps;
}

QToolButton* roundButton(int diameter) {
  auto* b = new QToolButton;
  b->setFixedSize(diameter, diameter);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace
}  // namespace read_aloud_panel

// The rate 0.5 counts as normal speed. For example, 0.33 gives 6.6 tenths, rounded to 7 and shown
// as 0.7×; the slider's ends read 0.4× and 2.0×.
QString speedFactorText(double rate) {
  // One decimal, halves away from zero.
  const double tenths = std::round(rate / 0.5 * 10.0);
  return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral("\u00D7");
}

ReadAloudPanel::ReadAloudPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_editorRef(std::move(editorRef)),
      m_service(ref.read(ttsServiceProvider)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("readAloudPanel"));
  // Starts from the rate the service already uses, so opening the panel does not change the speed;
  // without a service the member's 0.5 stands.
  if (m_service) m_rate = m_service->rate();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  QLabel* intro = plainLabel(
      QStringLiteral("Read the current scene aloud to catch clumsy phrasing and typos your eyes skip over."), nullptr);
  intro->setWordWrap(true);
  column->addWidget(intro);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_play = read_aloud_panel::roundButton(56);
  m_play->setObjectName(QStringLiteral("readAloudPlay"));
  connect(m_play, &QToolButton::clicked, this, &ReadAloudPanel::playPause);
  buttons->addWidget(m_play);
  m_stop = read_aloud_panel::roundButton(44);
  m_stop->setObjectName(QStringLiteral("readAloudStop"));
  m_stop->setToolTip(QStringLiteral("Stop"));
  connect(m_stop, &QToolButton::clicked, this, [this] {
    if (m_service) startBackground(QStringLiteral("stopping the reading"), m_service->stop());
  });
  buttons->addWidget(m_stop);
  buttons->addStretch(1);
  column->addLayout(buttons);

  m_status = plainLabel(QString(), nullptr, QStringLiteral("readAloudStatus"));
  m_status->setAlignment(Qt::AlignCenter);
  column->addWidget(m_status);

  auto* speedRow = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(materialIcon(QStringLiteral("speed"), theme.mist, 18, IconStyle::round).pixmap(18, 18));
  speedRow->addWidget(icon);
  speedRow->addWidget(plainLabel(QStringLiteral("Speed"), nullptr), 1);
  m_speed = plainLabel(speedFactorText(m_rate), nullptr, QStringLiteral("readAloudSpeed"));
  speedRow->addWidget(m_speed);
  column->addLayout(speedRow);

  m_slider = new QSlider(Qt::Horizontal);
  m_slider->setObjectName(QStringLiteral("readAloudSlider"));
  m_slider->setRange(0, read_aloud_panel::kSteps);
  // Set before the signals are connected, so placing the thumb does not run slide() and replace
  // the service's exact rate with the rounded one.
  m_slider->setValue(read_aloud_panel::toPosition(m_rate));
  connect(m_slider, &QSlider::valueChanged, this, [this](int position) { slide(read_aloud_panel::toRate(position)); });
  connect(m_slider, &QSlider::sliderReleased, this, &ReadAloudPanel::release);
  // Keyboard steps have no release: they take effect at once.
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
    // Qt emits actionTriggered before the slider's value changes. Queuing the call lets
    // valueChanged run slide() first, so release() sends the new rate and not the previous one.
    // SliderMove is left out because a drag ends with sliderReleased.
    if (action != QAbstractSlider::SliderMove) QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
  });
  column->addWidget(m_slider);
  column->addStretch(1);

  // The panel is the connection's context, so the connection ends with it although the service may
  // live on.
  if (m_service) connect(m_service.get(), &TtsService::stateChanged, this, [this] { render(); });
  render();
}

ReadAloudPanel::~ReadAloudPanel() {
  // Closing the panel, choosing another tool or another scene ends the reading.
  if (m_service) startBackground(QStringLiteral("stopping the reading"), m_service->stop());
}

// Redraws everything that depends on the playback state, once at construction and again at each
// state signal. A missing service is drawn as idle.
void ReadAloudPanel::render() {
  const Theme& theme = themeOf(m_ref);
  const TtsState state = m_service ? m_service->state() : TtsState::idle;
  const bool playing = state == TtsState::playing;
  m_play->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  m_play->setIcon(materialIcon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white, 32,
                               IconStyle::round));
  m_play->setIconSize(QSize(32, 32));
  m_play->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; }").arg(cssColor(theme.accent)));
  const bool stopEnabled = state != TtsState::idle;
  m_stop->setEnabled(stopEnabled);
  m_stop->setIcon(materialIcon(QStringLiteral("stop"), theme.mist, 22, IconStyle::round));
  m_stop->setIconSize(QSize(22, 22));
  m_stop->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px; }")
                            .arg(cssColor(theme.mist, stopEnabled ? 0.15 : 0.05)));
  switch (state) {
    case TtsState::idle: {
      // A failure has no state of its own: it shows as idle with an error text, and an empty text
      // means ready.
      const QString why = m_service ? m_service->lastError() : QString();
      m_status->setText(why.isEmpty() ? QStringLiteral("Ready") : QStringLiteral("Could not read aloud: ") + why);
      break;
    }
    case TtsState::playing: m_status->setText(QStringLiteral("Reading\u2026")); break;
    case TtsState::paused: m_status->setText(QStringLiteral("Paused")); break;
  }
}

void ReadAloudPanel::playPause() {
  if (!m_service) return;
  // Idle and paused both go on to _play, which passes the scene's text to the service again;
  // picking up after a pause is left to the service.
  if (m_service->state() == TtsState::playing) {
    m_service->pause();
    return;
  }
  startUserAction(this, QStringLiteral("reading aloud"), _play(this));
}

// Static with a guarded pointer, because the task may still be running when the panel is
// destroyed. The panel is used only before the wait.
QCoro::Task<void> ReadAloudPanel::_play(QPointer<ReadAloudPanel> self) {
  if (!self) co_return;
  DocumentEditorState* state = self->m_editorRef ? self->m_editorRef->currentState() : nullptr;
  // No editor state, no text and nothing but white space all end up as an empty string, which is
  // answered with a message instead of a call to the service.
  const QString text = state ? state->getPlainText().value_or(QString()).trimmed() : QString();
  if (text.isEmpty()) {
    SnackBarHost::showMessage(self, QStringLiteral("Nothing to read in this scene yet."), std::chrono::seconds(4));
    co_return;
  }
  // The local copy keeps the service alive through the wait, even if the panel goes away. It is
  // not null here because playPause has checked it.
  std::shared_ptr<TtsService> service = self->m_service;
  co_await service->play(text);
}

// Leaves the service alone, so a drag through many positions does not change the speed of the
// reading at each one.
void ReadAloudPanel::slide(double rate) {
  m_rate = rate;
  m_speed->setText(speedFactorText(m_rate));
}

// Sends the rate last set by slide(), so it must run after the slider's value has changed.
void ReadAloudPanel::release() {
  if (m_service) m_service->setRate(m_rate);
}

}  // namespace qv
