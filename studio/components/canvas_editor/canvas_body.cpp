#include "studio/components/canvas_editor/canvas_body.h"

#include <QLabel>
#include <QStackedLayout>

namespace qv {

bool clearCanvasBody(QStackedLayout* stack, QWidget* body, const std::optional<QString>& openError,
                     const QString& errorName) {
  while (stack->count() > 0) {
    QWidget* old = stack->widget(0);
    stack->removeWidget(old);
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

}  // namespace qv
