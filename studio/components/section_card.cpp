/*
 * Draws a clickable card with an icon tile, title, description and action line, and paints its own
 * shadow, face and border. The constructor builds the children and then calls setOffline(false),
 * which fills in the footer. Mouse and keyboard both end in tap(), which does nothing while the
 * card is offline. Hovering is only reported through onHover; the lift that paintEvent draws comes
 * from setHighlight. The offline flag and the highlight are stored separately, so going offline
 * flattens the card without losing its highlight.
 */
#include "studio/components/section_card.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace section_card {
namespace {

const QColor kCardSurface = QColor::fromRgba(0xFFF7F7FCu);  // the card's face
const QColor kOfflineGrey = QColor::fromRgba(0xFF9698B4u);

// Plain text format keeps any markup in a title or description from being interpreted.
QLabel* wrapped(const QString& text, QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

}  // namespace
}  // namespace section_card

SectionCard::SectionCard(std::shared_ptr<state::Ref> ref, const QString& icon, const QString& title,
                         const QString& description, QColor accent, const QString& actionLabel,
                         std::function<void()> onTap, Look look, QWidget* parent)
    : QFrame(parent), m_ref(std::move(ref)), m_title(title), m_accent(accent), m_actionLabel(actionLabel), m_onTap(std::move(onTap)), m_look(look) {
  using namespace section_card;
  const Theme& theme = themeOf(m_ref);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  // The widget is wider than the visible card by kShadow on each side, because a widget cannot
  // paint outside its own rectangle. The layout margins below add the same amount to keep the
  // content on the card.
  setFixedWidth(m_look.width + 2 * kShadow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadow + 20, kShadow + 20, kShadow + 20, kShadow + 18);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* tile = new QLabel(this);
  tile->setFixedSize(m_look.tileSize, m_look.tileSize);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(materialIconPixmap(icon, accent, m_look.iconSize, IconStyle::outlined, devicePixelRatioF()));
  // The corner radius follows the tile size, so a 40 px tile gets 10 px corners.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(accent, 0.12)).arg(m_look.tileSize / 4));
  top->addWidget(tile);
  top->addStretch(1);
  m_badge = new QWidget(this);
  m_badge->setObjectName(QStringLiteral("sectionCardOfflineBadge"));
  auto* badgeRow = new QHBoxLayout(m_badge);
  badgeRow->setContentsMargins(8, 3, 8, 3);
  badgeRow->setSpacing(4);
  auto* wifi = new QLabel(m_badge);
  wifi->setPixmap(materialIconPixmap(QStringLiteral("wifi_off"), kOfflineGrey, 14, IconStyle::filled, devicePixelRatioF()));
  badgeRow->addWidget(wifi);
  QLabel* offline = wrapped(QStringLiteral("Offline"), m_badge, false);
  offline->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;").arg(cssColor(kOfflineGrey)).arg(theme.scaled(12)));
  badgeRow->addWidget(offline);
  m_badge->setStyleSheet(QStringLiteral("#sectionCardOfflineBadge { background: %1; border-radius: 10px; }").arg(cssColor(kOfflineGrey, 0.12)));
  m_badge->hide();
  top->addWidget(m_badge, 0, Qt::AlignTop);
  column->addLayout(top);
  QLabel* name = wrapped(title, this);
  name->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(theme.scaled(17)).arg(cssColor(theme.ink)));
  column->addWidget(name);
  QLabel* text = wrapped(description, this);
  text->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(theme.scaled(13)).arg(cssColor(theme.softInk)));
  column->addWidget(text);
  column->addStretch(1);
  m_footer = wrapped(QString(), this, false);
  m_footer->setObjectName(QStringLiteral("sectionCardAction"));
  column->addWidget(m_footer);
  // Must come last, since it uses both the badge and the footer; the footer has no text or colour
  // until this call.
  setOffline(false);
}

// Switches badge, cursor, footer and painting together. The offline footer text is used only when
// `offline` is true; otherwise the action label returns with its arrow.
void SectionCard::setOffline(bool offline, const QString& offlineFooter) {
  using namespace section_card;
  const Theme& theme = themeOf(m_ref);
  m_offline = offline;
  m_badge->setVisible(offline);
  setCursor(offline ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The accent as text is darkened where it would be too faint to read on the card.
  const QColor ink = offline ? kOfflineGrey : readableOn(m_accent, kCardSurface);
  m_footer->setText(offline ? offlineFooter : m_actionLabel + QStringLiteral("  \u2192"));
  m_footer->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(theme.scaled(13)).arg(cssColor(ink)));
  update();
}

QString SectionCard::footerText() const { return m_footer->text(); }
// Tests isHidden() because isVisible() would also be false while a parent is not yet shown.
bool SectionCard::badgeShown() const { return !m_badge->isHidden(); }

void SectionCard::setHighlight(double strength) {
  // qFuzzyCompare is relative and does not work against zero, so both sides are shifted by 1:
  // going from 0 to 1e-13 then counts as no change and saves a repaint.
  if (qFuzzyCompare(1 + m_highlight, 1 + strength)) return;
  m_highlight = strength;
  update();
}

void SectionCard::tap() {
  // The callback is invoked without a test for an empty function, so the card needs a callable
  // onTap.
  if (!m_offline) m_onTap();
}

void SectionCard::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  if (onHover && !m_offline) onHover(true);
}

void SectionCard::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  // Unlike entering, leaving is reported even when offline, so a hover that began before the card
  // went offline still ends.
  if (onHover) onHover(false);
}

void SectionCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Dragging off before releasing cancels the tap. The test covers the whole widget, including the
  // shadow margin.
  if (rect().contains(event->position().toPoint())) tap();
}

void SectionCard::keyPressEvent(QKeyEvent* event) {
  // These keys are consumed even when offline, so they do not travel on to the parent.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    tap();
    return;
  }
  QFrame::keyPressEvent(event);
}

void SectionCard::paintEvent(QPaintEvent*) {
  using namespace section_card;
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The lift is the mixing factor for everything below, with 0 as the resting look and 1 as fully
  // raised; setHighlight does not clamp it.
  const double lift = m_offline ? 0.0 : m_highlight;
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // The soft shadow: a few widening rounded outlines, fading out, in the accent.
  for (int i = kShadow; i >= 1; --i) {
    QColor shadow = m_accent;
    // The widest outline is the faintest, at 0.05 * lift / kShadow, and the innermost reaches 0.05
    // * lift. They overlap, so the shadow deepens towards the card, and at lift 0 it is fully
    // transparent.
    shadow.setAlphaF(float(0.05 * lift * (kShadow - i + 1) / kShadow));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 14 + i, 14 + i);
  }
  // Interpolates from a to b by the lift: the border's alpha goes from 0.10 at rest to 0.45
  // halfway and 0.8 when raised.
  const auto mix = [&](double a, double b) { return a + (b - a) * lift; };
  const double toWhite = m_look.whiteWhenLifted ? lift : 0.0;
  // Each channel moves the same share of its remaining distance to 1, so a full lift ends at pure
  // white; without whiteWhenLifted the face keeps its colour.
  p.setBrush(QColor::fromRgbF(float(kCardSurface.redF() + (1 - kCardSurface.redF()) * toWhite),
                              float(kCardSurface.greenF() + (1 - kCardSurface.greenF()) * toWhite),
                              float(kCardSurface.blueF() + (1 - kCardSurface.blueF()) * toWhite)));
  QColor border = theme.ink;
  border.setAlphaF(0.10f);
  const QColor edge = QColor::fromRgbF(float(mix(border.redF(), m_accent.redF())), float(mix(border.greenF(), m_accent.greenF())),
                                       float(mix(border.blueF(), m_accent.blueF())), float(mix(border.alphaF(), 0.8)));
  p.setPen(QPen(edge, 1 + lift * 0.5));
  p.drawRoundedRect(card, 14, 14);
  // The focus ring is drawn last and 3 px outside the card, so it does not cover the border.
  if (hasFocus()) {
    p.setPen(QPen(theme.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(-3, -3, 3, 3), 16, 16);
  }
}

}  // namespace qv
