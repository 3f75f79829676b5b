#pragma once

// With QV_SCREENSHOTS naming a folder, a test keeps a picture of a widget's window there, for a person to
// look at what the author sees; without it nothing is written.

#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace qvtest {

inline void keepScreenshot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
  if (folder.isEmpty()) return;
  widget->window()->repaint();
  // What the screen shows (pictures drawn as they arrived), where there is a screen to read.
  QPixmap shot = widget->screen() ? widget->screen()->grabWindow(widget->window()->winId()) : QPixmap();
  if (shot.isNull()) shot = widget->grab();
  shot.save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace qvtest
