#pragma once

// The body of a canvas editor (mind maps, research boards) holds its canvas in a stacked layout,
// built again whenever the session replaces the content.

#include <QString>

#include <optional>

class QStackedLayout;
class QWidget;

namespace qv {

// Empties `stack` for a new canvas. When the content could not be opened, puts the error there
// instead, named `errorName`, and answers false: no canvas, no timer, no save, so the stored text
// stays as it is.
bool clearCanvasBody(QStackedLayout* stack, QWidget* body, const std::optional<QString>& openError,
                     const QString& errorName);

}  // namespace qv
