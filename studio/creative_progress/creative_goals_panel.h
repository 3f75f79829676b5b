#pragma once

// The goals panel of a document's progress as the visual studios show it in "Goals & Insights": it
// loads the document's snapshot itself, says "Loading goals…" until it is there, and saves edited
// targets through CreativeProgressActions. A test may install its own builder.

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

// The compact progress card of a document ("screenplay"), shown once its snapshot has loaded and
// built again for each new one; edited targets are saved through CreativeProgressActions. Empty
// (and hidden) until then.
QWidget* makeCreativeProgressCardHost(state::Ref& ref, const QString& documentKind, const Uuid& documentId,
                                      const QString& objectName, QWidget* parent);

}  // namespace qv
