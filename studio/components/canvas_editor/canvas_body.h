#pragma once

// The body of a canvas editor (mind maps, research boards) holds its canvas in a stacked layout,
// built again whenever the session replaces the content; the plain buttons of its toolbar are made
// alike.

#include <QString>

#include <optional>

class QStackedLayout;
class QToolButton;
class QWidget;

namespace qv {

// Empties `stack` for a new canvas. When the content could not be opened, puts the error there
// instead, named `errorName`, and answers false: no canvas, no timer, no save, so the stored text
// stays as it is.
bool clearCanvasBody(QStackedLayout* stack, QWidget* body, const std::optional<QString>& openError,
                     const QString& errorName);

// A flat toolbar button named `name` showing `glyph`, with `tip` as its tooltip.
QToolButton* canvasToolButton(QWidget* parent, const QString& name, const QString& glyph, const QString& tip);

}  // namespace qv
