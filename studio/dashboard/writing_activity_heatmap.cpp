/*
 * Draws a grid of daily word counts, one column per week and one row per weekday, with a tooltip
 * for the square under the pointer. refresh() or an outside caller hands the records to
 * setHistory(), which rebuilds the grid and asks for a repaint. Painting and hit testing both take
 * their rectangles from squareRect(), so a painted square and its hover area stay in step.
 * Hovering starts a timer held by the widget; its callback reads the grid when it fires, not when
 * the pointer arrived.
 */
#include "studio/dashboard/writing_activity_heatmap.h"

#include "platform/async/clock.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace qv {

namespace {

constexpr int kPad = 16;
constexpr int kHeadingHeight = 16;
constexpr int kLabelWidth = 30;
constexpr int kLegendHeight = 14;
constexpr int kRowGap = 10;
const char* const kDayLabels[7] = {"Mon", "", "Wed", "", "Fri", "", "Sun"};

// The instant is converted to local time before its date is taken, because the author's day starts
// at local midnight: 23:30 UTC is already the next day one hour further east.
QDate localToday(const Clock* clock) {
  const Timestamp now = clock ? clock->now() : Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
  return QDateTime::fromMSecsSinceEpoch(now.millis()).toLocalTime().date();
}

QFont smallFont(const QFont& base, int pixels, bool bold = false) {
  QFont f = base;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

}  // namespace

WritingActivityHeatmap::WritingActivityHeatmap(bool compact, QWidget* parent) : QWidget(parent), m_compact(compact) {
  setObjectName(QStringLiteral("writingActivityHeatmap"));
  // Without tracking, move events arrive only while a button is held, and plain hovering would
  // show nothing.
  setMouseTracking(true);
  // A compact card may grow sideways: the grid stays at the left while the legend and the
  // right-hand heading follow width().
  setSizePolicy(compact ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

WritingActivityHeatmap::WritingActivityHeatmap(state::Ref& ref, bool compact, QWidget* parent)
    : WritingActivityHeatmap(compact, parent) {
  m_ref = &ref;
  m_watcher = new state::ProviderWatcher(ref, this, [this] { refresh(); });
  refresh();
}

// TimerHandle is only declared in the header; the unique_ptr holding it needs the full type where
// it is destroyed.
WritingActivityHeatmap::~WritingActivityHeatmap() = default;

void WritingActivityHeatmap::refresh() {
  // Before the first history, and after a failure without one, every day shows as empty; a reload
  // keeps the last history on screen.
  const auto& history = m_watcher->watch(authorWordGoalHistoryProvider);
  static const std::vector<AuthorWordGoal> none;
  setHistory(history.value ? *history.value : none, localToday(m_ref->read(clockProvider)));
}

void WritingActivityHeatmap::setHistory(const std::vector<AuthorWordGoal>& history, QDate today) {
  m_grid = writingActivityGrid(history, today);
  update();
}

int WritingActivityHeatmap::_level(std::int64_t words, std::int64_t maximum) {
  if (words < 1) return 0;
  if (maximum <= 1) return 4;
  // Rounding up puts each boundary in the lower level: with a maximum of 1000 a quarter is 250, so
  // 250 words give 1, 251 give 2 and 1000 give 4. Dividing as doubles keeps the fraction for small
  // maximums: with 3, one word is 1 / 0.75, which rounds up to 2.
  const double n = std::ceil(double(words) / (double(maximum) / 4.0));
  if (n < 1) return 1;
  if (n > 4) return 4;
  return int(n);
}

// Level 0 is a faint trace of the theme's ink, levels 1 to 3 are one fixed colour at growing
// opacity, and 4 is a different, opaque colour. The alpha must be set after the colour, since
// assigning a colour replaces it.
QColor WritingActivityHeatmap::_levelColor(const Theme& theme, int level) {
  QColor c;
  switch (level) {
    case 0:
      c = theme.ink;
      c.setAlphaF(0.06f);
      return c;
    case 1: c = QColor::fromRgba(0xFF6366F1); c.setAlphaF(0.28f); return c;
    case 2: c = QColor::fromRgba(0xFF6366F1); c.setAlphaF(0.50f); return c;
    case 3: c = QColor::fromRgba(0xFF6366F1); c.setAlphaF(0.78f); return c;
    default: return QColor::fromRgba(0xFF4F46E5);
  }
}

QString WritingActivityHeatmap::tooltipText(std::int64_t words, QDate day) {
  const QLocale locale;
  const QString date = locale.toString(day, QStringLiteral("MMM d"));
  if (words <= 0) return QStringLiteral("No words · ") + date;
  return locale.toString(qlonglong(words)) + (words == 1 ? QStringLiteral(" word") : QStringLiteral(" words")) +
         QStringLiteral(" · ") + date;
}

QPoint WritingActivityHeatmap::gridOrigin() const { return {kPad + kLabelWidth, kPad + kHeadingHeight + kRowGap}; }

QRect WritingActivityHeatmap::squareRect(int column, int row) const {
  // Painting skips an empty rectangle and the hit test finds no point in it, so future days are
  // neither drawn nor hovered.
  if (m_grid.isFuture(column, row)) return {};
  const QPoint o = gridOrigin();
  return {o.x() + column * (square() + gap()), o.y() + row * (square() + gap()), square(), square()};
}

QSize WritingActivityHeatmap::sizeHint() const {
  const int gridWidth = WritingActivityGrid::kWeeks * square() + (WritingActivityGrid::kWeeks - 1) * gap();
  // Seven squares have six gaps between them: 7 * 13 + 6 * 4 = 115 at full size, 7 * 11 + 6 * 3 =
  // 95 when compact.
  const int gridHeight = 7 * square() + 6 * gap();
  const QPoint o = gridOrigin();
  return {o.x() + gridWidth + kPad, o.y() + gridHeight + kRowGap + kLegendHeight + kPad};
}

void WritingActivityHeatmap::paintEvent(QPaintEvent*) {
  const Theme& theme = m_ref ? themeOf(m_ref) : Theme::classic();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the one-pixel outline on whole pixels, so antialiasing does not
  // smear it and the widget's edge does not cut it.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(0, 0, 0, 20), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(card, 14, 14);

  QColor muted = theme.softInk;
  p.setPen(muted);
  QFont heading = smallFont(font(), 11, true);
  heading.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  p.setFont(heading);
  const QRect headingRow(kPad, kPad, width() - 2 * kPad, kHeadingHeight);
  p.drawText(headingRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("WRITING ACTIVITY"));
  p.setFont(smallFont(font(), 11));
  p.drawText(headingRow, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Last 20 weeks"));

  const QPoint o = gridOrigin();
  p.setFont(smallFont(font(), 10));
  for (int row = 0; row < 7; ++row) {
    if (!*kDayLabels[row]) continue;
    const QRect label(kPad, o.y() + row * (square() + gap()), kLabelWidth - 6, square());
    p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(kDayLabels[row]));
  }

  p.setPen(Qt::NoPen);
  for (int column = 0; column < WritingActivityGrid::kWeeks; ++column) {
    for (int row = 0; row < 7; ++row) {
      const QRect r = squareRect(column, row);
      if (r.isEmpty()) continue;
      p.setBrush(_levelColor(theme, _level(m_grid.wordsOn(m_grid.dayAt(column, row)), m_grid.maximum)));
      p.drawRoundedRect(r, 3, 3);
    }
  }

  // The legend, aligned right: "Less", the five levels, "More".
  const int legendTop = o.y() + 7 * square() + 6 * gap() + kRowGap;
  const QFontMetrics metrics(smallFont(font(), 10));
  int x = width() - kPad - metrics.horizontalAdvance(QStringLiteral("More"));
  p.setPen(muted);
  p.setFont(smallFont(font(), 10));
  p.drawText(QRect(x, legendTop, metrics.horizontalAdvance(QStringLiteral("More")), kLegendHeight), Qt::AlignVCenter,
             QStringLiteral("More"));
  p.setPen(Qt::NoPen);
  // Placed from right to left: x moves left before each square, so level 4 is drawn first, next to
  // "More", and the row still reads 0 to 4.
  for (int level = 4; level >= 0; --level) {
    x -= 4 + square();
    p.setBrush(_levelColor(theme, level));
    p.drawRoundedRect(QRect(x, legendTop + (kLegendHeight - square()) / 2, square(), square()), 3, 3);
  }
  const int lessWidth = metrics.horizontalAdvance(QStringLiteral("Less"));
  x -= 6 + lessWidth;
  p.setPen(muted);
  p.drawText(QRect(x, legendTop, lessWidth, kLegendHeight), Qt::AlignVCenter, QStringLiteral("Less"));
}

void WritingActivityHeatmap::mouseMoveEvent(QMouseEvent* event) {
  QPoint cell(-1, -1);
  for (int column = 0; column < WritingActivityGrid::kWeeks && cell.x() < 0; ++column) {
    for (int row = 0; row < 7; ++row) {
      if (squareRect(column, row).contains(event->position().toPoint())) {
        cell = {column, row};
        break;
      }
    }
  }
  // Movement inside one square must not restart the wait. Gaps, margins and future days all give
  // (-1, -1), so crossing them counts as leaving the square.
  if (cell == m_hovered) return;
  m_hovered = cell;
  m_tooltipTimer.reset();
  QToolTip::hideText();
  if (cell.x() < 0) return;
  // The tooltip waits until the pointer rests on the square for 400 ms.
  Clock* clock = m_ref ? m_ref->read(clockProvider) : nullptr;
  auto show = [this, cell] {
    const QDate day = m_grid.dayAt(cell.x(), cell.y());
    m_shownTooltip = tooltipText(m_grid.wordsOn(day), day);
    const QRect r = squareRect(cell.x(), cell.y());
    QToolTip::showText(mapToGlobal(r.bottomLeft()), m_shownTooltip, this, r);
  };
  if (clock) {
    m_tooltipTimer = clock->singleShot(std::chrono::milliseconds(400), show);
  } else {
    // Static, so that the clock outlives the timer it starts; widgets without a Ref share it.
    static QtClock fallback;
    m_tooltipTimer = fallback.singleShot(std::chrono::milliseconds(400), show);
  }
}

void WritingActivityHeatmap::leaveEvent(QEvent*) {
  m_hovered = {-1, -1};
  m_tooltipTimer.reset();
  m_shownTooltip.clear();
}

}  // namespace qv
