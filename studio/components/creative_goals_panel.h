#pragma once

// Where the goals panel of a document's progress plugs into the editors that show it ("Goals &
// Insights" of the visual studios). Until the progress views install theirs, the panel is a plain
// note saying so, never a spinner that waits forever.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QString>

#include <functional>

class QWidget;

namespace qv {

namespace state {
class Ref;
}

struct CreativeGoalsPanelInputs {
  QString documentKind;   // "comicBook", "pictureBook", ...
  Uuid documentId;
  QString documentLabel;  // "Comic Book"
  QString identityKey;    // keeps the panel's own state across rebuilds
};

using CreativeGoalsPanelBuilder = std::function<QWidget*(state::Ref&, const CreativeGoalsPanelInputs&, QWidget* parent)>;
extern const state::Provider<CreativeGoalsPanelBuilder> creativeGoalsPanelProvider;

QWidget* makeCreativeGoalsPanel(state::Ref& ref, const CreativeGoalsPanelInputs& inputs, QWidget* parent);

}  // namespace qv
