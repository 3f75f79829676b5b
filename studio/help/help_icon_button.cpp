/*
 * Opens a topic's help dialog as a background action each time the button is clicked, with the
 * theme and the AI switch read at that moment.
 */
#include "studio/help/help_icon_button.h"

#include "studio/help/help_style.h"
#include "studio/help/show_help.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "platform/async/user_action.h"

namespace qv {

HelpIconButton::HelpIconButton(std::shared_ptr<state::Ref> ref, QString topicId, std::function<bool()> aiEnabled,
                               std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent), m_ref(std::move(ref)), m_topicId(std::move(topicId)), m_aiEnabled(std::move(aiEnabled)) {
  const HelpStyle& style = helpStyle();
  QColor soft = style.softInk;
  soft.setAlphaF(style.helpIconOpacity);
  // A given colour is used at its own opacity; the 0.70 fade applies only to the default soft ink.
  setIcon(materialIcon(QStringLiteral("help_outline"), color.value_or(soft), style.smallIconSize, IconStyle::round));
  setIconSize(QSize(style.smallIconSize, style.smallIconSize));
  setAutoRaise(true);
  setToolTip(QStringLiteral("Help"));
  connect(this, &QToolButton::clicked, this, [this] {
    emit helpRequested(m_topicId);
    // An empty aiEnabled function counts as AI switched off.
    startBackground(QStringLiteral("showing help"), showHelpTopic(themeOf(m_ref), this, m_topicId,
                                                                 m_aiEnabled ? m_aiEnabled() : false));
  });
}

}  // namespace qv
