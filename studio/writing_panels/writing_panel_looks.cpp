/*
 * Gives the writing panels' cards, labels and headers their look through style sheets, fonts and a
 * glow effect. The three card functions restyle the same frame and may follow one another in any
 * order, because each replaces the cardLook property and the whole style sheet and settles the
 * glow. Their style sheets select the card by its object name, so the name must be set before the
 * call and a later rename loses the look.
 */
#include "studio/writing_panels/writing_panel_looks.h"
#include "platform/text/font_size.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QToolButton>

namespace qv {

void _cardDecoration(const Theme& theme, QFrame* card) {
  card->setProperty("cardLook", QStringLiteral("plain"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                          .arg(card->objectName(), cssColor(theme.interfaceSecondary),
                               cssColor(QColor(Qt::white), 0.08)));
  // Qt deletes the effect that was installed, so a glow left by a highlighted or changing look
  // ends here.
  card->setGraphicsEffect(nullptr);
}

void _highlightedCardDecoration(const Theme& theme, QFrame* card) {
  card->setProperty("cardLook", QStringLiteral("highlighted"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 2px solid %3; border-radius: 18px; }")
                          .arg(card->objectName(), cssColor(theme.interfaceSecondary),
                               cssColor(theme.accent)));
  // Installing this effect makes Qt delete the previous one, so calling the function again does
  // not pile up glows.
  auto* glow = new QGraphicsDropShadowEffect(card);
  QColor color = theme.accent;
  color.setAlphaF(0.35);
  glow->setColor(color);
  glow->setBlurRadius(16);
  glow->setOffset(0, 0);
  card->setGraphicsEffect(glow);
}

// Blends border colour and glow strength for one step of the change. Values at or beyond the ends
// go to the two functions above, so a finished change leaves exactly the plain or highlighted
// look, including its cardLook value.
void _cardDecorationBetween(const Theme& theme, QFrame* card, double highlight) {
  if (highlight <= 0) return _cardDecoration(theme, card);
  if (highlight >= 1) return _highlightedCardDecoration(theme, card);
  card->setProperty("cardLook", QStringLiteral("changing"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  QColor faint(Qt::white);
  faint.setAlphaF(0.08);
  const QColor accent = theme.accent;
  // Linear blend: with an opaque accent, a highlight of 0.25 gives a border alpha of 0.08 + 0.92 *
  // 0.25 = 0.31.
  const auto mix = [highlight](double from, double to) { return from + (to - from) * highlight; };
  const QColor border = QColor::fromRgbF(float(mix(faint.redF(), accent.redF())), float(mix(faint.greenF(), accent.greenF())),
                                         float(mix(faint.blueF(), accent.blueF())), float(mix(faint.alphaF(), accent.alphaF())));
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 18px; }")
                          .arg(card->objectName(), cssColor(theme.interfaceSecondary))
                          .arg(highlight < 0.5 ? 1 : 2)
                          .arg(cssColor(border)));
  // The effect from the previous step is reused, so a running change only alters its colour. Blur
  // and offset need setting on creation alone, because the highlighted look uses the same values.
  auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(card->graphicsEffect());
  if (!glow) {
    glow = new QGraphicsDropShadowEffect(card);
    glow->setBlurRadius(16);
    glow->setOffset(0, 0);
    card->setGraphicsEffect(glow);
  }
  QColor color = accent;
  // The alpha rises from 0 towards the 0.35 of the highlighted look; at a highlight of 0.5 it is
  // 0.175.
  color.setAlphaF(float(0.35 * highlight));
  glow->setColor(color);
}

// The upper-casing happens once, here: a text set later through setText appears as it is given.
SectionLabel::SectionLabel(const Theme& theme, const QString& text, QWidget* parent) : QLabel(text.toUpper(), parent) {
  setObjectName(QStringLiteral("writingPanelSectionLabel"));
  setTextFormat(Qt::PlainText);
  QFont f = font();
  f.setBold(true);
  f = scaledFont(f, 0.8);
  // Absolute spacing is in pixels, so these 0.8 do not grow or shrink with the font size.
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  setFont(f);
  setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist)));  // small: the full mist
}

PanelHeader::PanelHeader(const Theme& theme, const QString& title, std::function<void()> onClose, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("writingPanelHeader"));
  setFixedHeight(58);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QFrame#writingPanelHeader { border-bottom: 1px solid %1; }")
                    .arg(cssColor(QColor(Qt::white), 0.08)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 8, 0);
  m_title = new QLabel(title, this);
  m_title->setObjectName(QStringLiteral("writingPanelTitle"));
  m_title->setTextFormat(Qt::PlainText);
  QFont f = m_title->font();
  f.setBold(true);
  m_title->setFont(f);
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(readableOn(theme.accent, theme.interfaceBlue))));
  // The stretch gives the title the spare width and so keeps the close button at the right edge.
  row->addWidget(m_title, 1);
  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("writingPanelClose"));
  m_close->setToolTip(QStringLiteral("Close"));
  m_close->setAutoRaise(true);
  m_close->setIcon(materialIcon(QStringLiteral("chevron_right"), theme.mist, 20, IconStyle::round));
  // The callback moves into the connection and lives as long as that does; an empty one makes the
  // button do nothing.
  QObject::connect(m_close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->addWidget(m_close);
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  // Setting the format before the text means the text never passes through Qt's detection of rich
  // text, so "<b>" appears as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName, const QString& styleSheet) {
  QLabel* label = plainLabel(text, parent, objectName);
  if (!styleSheet.isEmpty()) label->setStyleSheet(styleSheet);
  return label;
}

}  // namespace qv
