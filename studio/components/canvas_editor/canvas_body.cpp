/*
 * Swaps what a canvas editor's stack shows, leaving it either empty for a new canvas or holding
 * the open error, and makes flat toolbar buttons.
 */
#include "studio/components/canvas_editor/canvas_body.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>

namespace qv {

bool clearCanvasBody(QStackedLayout* stack, QWidget* body, const std::optional<QString>& openError,
                     const QString& errorName) {
  while (stack->count() > 0) {
    QWidget* old = stack->widget(0);
    stack->removeWidget(old);
    // Taking a widget out of the layout doesn't delete it, as it still belongs to its parent.
    // Deletion waits for the event loop, so a canvas whose own signal led here survives until its
    // handler returns.
    old->deleteLater();
  }
  if (!openError) return true;
  auto* message = new QLabel(*openError, body);
  message->setObjectName(errorName);
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  stack->addWidget(message);
  return false;
}

QToolButton* canvasToolButton(QWidget* parent, const QString& name, const QString& glyph, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(glyph);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace qv
