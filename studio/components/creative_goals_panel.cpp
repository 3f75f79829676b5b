/*
 * Supplies the builder that makes the goals panel, by default a centred, wrapping note, and the
 * function through which callers get a panel from whichever builder the provider holds.
 */
#include "studio/components/creative_goals_panel.h"

#include "platform/state/ref.h"

#include <QLabel>

namespace qv {

const state::Provider<CreativeGoalsPanelBuilder> creativeGoalsPanelProvider(
    [](state::Ref&) -> CreativeGoalsPanelBuilder {
      return [](state::Ref&, const CreativeGoalsPanelInputs&, QWidget* parent) -> QWidget* {
        auto* note = new QLabel(QStringLiteral("Goals and insights are not available yet."), parent);
        note->setObjectName(QStringLiteral("creativeGoalsNotAvailable"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        return note;
      };
    },
    {.name = QStringLiteral("creativeGoalsPanelProvider")});

QWidget* makeCreativeGoalsPanel(state::Ref& ref, const CreativeGoalsPanelInputs& inputs, QWidget* parent) {
  // The provider holds a builder and not a widget, so the default gives each caller a label of its
  // own.
  return ref.read(creativeGoalsPanelProvider)(ref, inputs, parent);
}

}  // namespace qv
