#include "build_info.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(QV_APP_NAME));
  QApplication::setApplicationVersion(QStringLiteral(QV_APP_VERSION));
  QWidget window;
  window.setWindowTitle(QStringLiteral(QV_APP_NAME));
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
