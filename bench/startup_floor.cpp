// The floor under the studio's start-up: a bare Qt Widgets program that shows one window with a label,
// offscreen like the start-up bench and maximized as the studio's window opens (the backing store and
// the first paint grow with the window, so the floor paints as many pixels as the studio does). Prints
// the milliseconds from process start to its first painted frame; bench/startup runs it beside the
// studio and reports the ratio.

#include "process_clock.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class FloorLabel : public QLabel {
 public:
  using QLabel::QLabel;
  double paintedAt = -1;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (paintedAt >= 0) return;
    paintedAt = qvbench::millisSinceProcessStart();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  FloorLabel label(QStringLiteral("Quorvanta Studio"));
  label.showMaximized();
  QTimer::singleShot(10000, &app, &QCoreApplication::quit);
  app.exec();
  if (label.paintedAt < 0) return 1;
  std::printf("%.1f\n", label.paintedAt);
  return 0;
}
