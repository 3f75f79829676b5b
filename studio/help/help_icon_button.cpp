#include "studio/help/help_icon_button.h"

#include "studio/help/help_style.h"
#include "studio/help/show_help.h"
#include "platform/async/user_action.h"

#include <QPainter>
#include <QPixmap>

namespace qv {

namespace {

// A question mark in a circle, drawn in the button's colour until the icon set provides one.
QIcon helpIcon(const QColor& color) {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 3));
  painter.drawEllipse(QRectF(3, 3, 34, 34));
  QFont font = painter.font();
  font.setPixelSize(24);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("?"));
  return QIcon(pixmap);
}

}  // namespace

HelpIconButton::HelpIconButton(QString topicId, std::function<bool()> aiEnabled,
                               std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent), m_topicId(std::move(topicId)), m_aiEnabled(std::move(aiEnabled)) {
  const HelpStyle& style = helpStyle();
  QColor soft = style.softInk;
  soft.setAlphaF(style.helpIconOpacity);
  setIcon(helpIcon(color.value_or(soft)));
  setIconSize(QSize(20, 20));
  setAutoRaise(true);
  setToolTip(QStringLiteral("Help"));
  connect(this, &QToolButton::clicked, this, [this] {
    emit helpRequested(m_topicId);
    startBackground(QStringLiteral("showing help"), showHelpTopic(this, m_topicId, m_aiEnabled ? m_aiEnabled() : false));
  });
}

}  // namespace qv
