/*
 * Shows a quest level as a gradient panel with a rounded progress bar. The constructor takes a
 * snapshot: it runs the board through questLevelProgress once and turns the result into label
 * texts and a bar fraction, so a changed board needs a new card. Painting is split: the card fills
 * only the gradient, and the child labels and bar draw themselves over it. The text getters read
 * the labels back, so they return exactly what the card displays.
 */
#include "studio/components/quest_level_card.h"

#include "studio/providers/quest_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace qv {

namespace {
// The value reads as 0xAARRGGBB, so the leading FF makes the gold opaque.
const QColor kQuestGold = QColor::fromRgba(0xFFE0B341);
}

QuestProgressBar::QuestProgressBar(QColor fill, QColor track, int height, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_track(track) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuestProgressBar::setFraction(double fraction) {
  // Out-of-range input is pinned, so 1.3 is stored as 1.0 and the fill cannot run past the track.
  m_fraction = std::clamp(fraction, 0.0, 1.0);
  update();
}

void QuestProgressBar::setFill(QColor fill) {
  m_fill = fill;
  update();
}

void QuestProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal radius = height() / 2.0;
  p.setBrush(m_track);
  p.drawRoundedRect(rect(), radius, radius);
  if (m_fraction <= 0) return;
  p.setBrush(m_fill);
  // The fill is at least as wide as it is high, which keeps its ends round: with width 300, height
  // 9 and fraction 0.01 the share is 3 px, drawn as 9. A fraction of zero has already returned,
  // leaving the bare track.
  p.drawRoundedRect(QRectF(0, 0, std::max(qreal(height()), width() * m_fraction), height()), radius, radius);
}

QuestLevelCard::QuestLevelCard(std::shared_ptr<state::Ref> ref, const QuestBoard& board, QWidget* parent)
    : QFrame(parent), m_ref(std::move(ref)) {
  setObjectName(QStringLiteral("questLevelCard"));
  setMaximumWidth(720);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QuestLevelProgress progress = questLevelProgress(board);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  auto* medal = new QLabel(this);
  medal->setPixmap(materialIconPixmap(QStringLiteral("military_tech"), kQuestGold, 22, IconStyle::round, devicePixelRatioF()));
  top->addWidget(medal);
  const auto label = [this](const QString& text, const char* name, int pixels, bool bold) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    // The transparent background lets the gradient show through; the text colour is fixed while
    // the gradient follows the theme.
    l->setStyleSheet(QStringLiteral("color: #F2EBDD; font-size: %1px; font-weight: %2; background: transparent;")
                         .arg(pixels)
                         .arg(bold ? 700 : 400));
    return l;
  };
  m_title = label(QStringLiteral("Level ") + QString::number(board.questLevel), "questLevelTitle", 16, true);
  top->addWidget(m_title);
  top->addStretch(1);
  m_points = label(QString::number(board.questPoints) + QStringLiteral(" / ") + QString::number(board.nextLevelAt) +
                       QStringLiteral(" pts"),
                   "questLevelPoints", 13, true);
  top->addWidget(m_points);
  column->addLayout(top);
  m_bar = new QuestProgressBar(kQuestGold, QColor(255, 255, 255, 40), 9, this);
  m_bar->setObjectName(QStringLiteral("questLevelBar"));
  m_bar->setFraction(progress.fraction());
  column->addWidget(m_bar);
  // Level 4 reads "points to level 5". At the largest 64-bit value the level itself is repeated,
  // because adding 1 would overflow a signed integer, which is undefined behaviour.
  m_remaining = label(QString::number(progress.remaining) + QStringLiteral(" points to level ") +
                          QString::number(board.questLevel < std::numeric_limits<std::int64_t>::max() ? board.questLevel + 1
                                                                                                      : board.questLevel),
                      "questLevelRemaining", 12, false);
  column->addWidget(m_remaining);
}

QString QuestLevelCard::titleText() const { return m_title->text(); }
QString QuestLevelCard::pointsText() const { return m_points->text(); }
QString QuestLevelCard::remainingText() const { return m_remaining->text(); }
double QuestLevelCard::barFraction() const { return m_bar->fraction(); }

void QuestLevelCard::paintEvent(QPaintEvent*) {
  // Looked up at each paint instead of being stored, so a repaint uses the theme that is current
  // then.
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, theme.storm);
  gradient.setColorAt(1, theme.interfaceBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(rect(), 16, 16);
}

}  // namespace qv
