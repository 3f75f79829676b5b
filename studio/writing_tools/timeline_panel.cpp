/*
 * Shows a scene's timeline events as a scrolling column of cards, or a centred message when there
 * is nothing to list. render() throws away the previous body and watcher and builds new ones, both
 * on a change of scene and when the watcher reports new data. Each card gets its place text from
 * _sceneTimelineCoordinateLabel(). The cards also carry their full title and place as properties,
 * which cards() reads back.
 */
#include "studio/writing_tools/timeline_panel.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

// Numeric timelines need both ends of their range and the event's start; any other mode is treated
// as dated and needs only the start timestamp. An event without an end gets a single place, one
// with an end gets "start – end".
std::optional<QString> _sceneTimelineCoordinateLabel(const Timeline& timeline, const TimelineEvent& event,
                                                     const WritingToolSources& sources, const QLocale& dateLocale) {
  if (timeline.coordinateMode == TimelineCoordinateMode::numeric) {
    if (!timeline.startValue || !timeline.endValue || !event.startValue) return std::nullopt;
    const QString prefix = timeline.valuePrefix.value_or(QString());
    const QString suffix = timeline.valueSuffix.value_or(QString());
    auto place = [&](double value) {
      return sources.numericTimelineLabel(*timeline.startValue, *timeline.endValue, prefix, suffix, value);
    };
    const std::optional<QString> start = place(*event.startValue);
    if (!start) return std::nullopt;
    if (!event.endValue) return start;
    const std::optional<QString> end = place(*event.endValue);
    // An end that cannot be placed drops the whole label, since the start alone would make a span
    // look like a single point.
    if (!end) return std::nullopt;
    return *start + QStringLiteral(" – ") + *end;
  }
  if (!event.startTimestamp) return std::nullopt;
  const QString format = QStringLiteral("MMMM d, yyyy");
  // Converted to local time before formatting, so the day is the viewer's: 23:30 UTC on March 5
  // reads "March 6" at UTC+2.
  const QString start = dateLocale.toString(event.startTimestamp->toDateTime().toLocalTime(), format);
  if (!event.endTimestamp) return start;
  return start + QStringLiteral(" – ") + dateLocale.toString(event.endTimestamp->toDateTime().toLocalTime(), format);
}

TimelinePanel::TimelinePanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_sources(ref.read(writingToolSourcesProvider)),
      m_sceneId(sceneId) {
  setObjectName(QStringLiteral("timelinePanel"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  render();
}

void TimelinePanel::setSceneId(std::optional<Uuid> sceneId) {
  if (sceneId == m_sceneId) return;
  m_sceneId = sceneId;
  render();
}

void TimelinePanel::render() {
  const Theme& theme = themeOf(m_ref);
  // A fresh watcher per scene: the previous scene's list is no longer followed.
  delete m_watcher;
  // The redraw is queued because render() deletes this watcher, which must not happen inside its
  // own callback.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection); });
  if (m_body) {
    // Hidden at once, since deleteLater() would leave the old body in the column until the event
    // loop runs.
    m_body->hide();
    m_body->deleteLater();
  }
  m_body = nullptr;
  auto centred = [this](const QString& text) {
    m_body = new QWidget(this);
    auto* center = new QVBoxLayout(m_body);
    auto* label = plainLabel(text, m_body, QStringLiteral("timelineMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    center->addWidget(label);
    m_column->addWidget(m_body);
  };
  // Returns before the events are requested, so a panel without a scene follows no list.
  if (!m_sceneId) {
    centred(QStringLiteral("Select a scene to view linked timeline events"));
    return;
  }
  const auto events = m_sources->sceneTimelineEvents(*m_watcher, m_sceneId);
  if (!events.value || events.value->empty()) {
    centred(QStringLiteral("No timeline events linked to this scene."));
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_body = scroll;
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  scroll->setWidget(body);
  // One locale for the whole build, with the month names the studio shows everywhere.
  const QLocale dateLocale(QLocale::English, QLocale::UnitedStates);
  int index = 0;
  for (const auto& [event, timeline] : *events.value) {
    auto* card = new QFrame(body);
    // The numbered names differ from card to card, so the "timelineCard" property below is what
    // marks a widget as a card.
    card->setObjectName(QStringLiteral("timelineCard%1").arg(index++));
    _cardDecoration(theme, card);
    card->setProperty("timelineCard", true);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(materialIconPixmap(QStringLiteral("event"), theme.mist, 18, IconStyle::round));
    top->addWidget(icon);
    auto* title = plainLabel(QString(), card, QStringLiteral("timelineTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Measured after the bold font is set, because bold text is wider. The label may hold a
    // shortened title, so the whole one is kept in "fullText".
    title->setText(title->fontMetrics().elidedText(event.title, Qt::ElideRight, 240));
    title->setProperty("fullText", event.title);
    top->addWidget(title, 1);
    inner->addLayout(top);
    const auto label = _sceneTimelineCoordinateLabel(timeline, event, *m_sources, dateLocale);
    card->setProperty("placeLabel", label.value_or(QString()));
    if (label) {
      auto* place = plainLabel(*label, card, QStringLiteral("timelinePlace"));
      place->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.accent)));
      inner->addWidget(place);
    }
    if (!event.description.isEmpty()) {
      auto* description = plainLabel(event.description, card, QStringLiteral("timelineDescription"));
      description->setWordWrap(true);
      // Caps the description at four lines: a line spacing of 16 gives 64 pixels, and longer text
      // is cut off there.
      description->setMaximumHeight(description->fontMetrics().lineSpacing() * 4);
      inner->addWidget(description);
    }
    column->addWidget(card);
  }
  // Takes up the spare height, so a few cards stay at the top and are not spread out.
  column->addStretch(1);
  m_column->addWidget(scroll);
}

QString TimelinePanel::message() const {
  if (!m_body) return {};
  auto* label = m_body->findChild<QLabel*>(QStringLiteral("timelineMessage"));
  return label ? label->text() : QString();
}

QList<QPair<QString, QString>> TimelinePanel::cards() const {
  QList<QPair<QString, QString>> result;
  if (!m_body) return result;
  // QLabel is itself a QFrame, so this search also returns the labels inside the cards; the
  // property check drops them.
  for (QFrame* card : m_body->findChildren<QFrame*>()) {
    if (!card->property("timelineCard").toBool()) continue;
    auto* title = card->findChild<QLabel*>(QStringLiteral("timelineTitle"));
    result.append({title ? title->property("fullText").toString() : QString(), card->property("placeLabel").toString()});
  }
  return result;
}

}  // namespace qv
