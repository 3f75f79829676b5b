// Saves what the X display shows as a PNG: the end-to-end runs' record of the studio. Optional pairs
// of screen coordinates after the file name print the colour at each point ("x y #rrggbb"), which
// lets a run tell the screens apart without comparing pictures.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2 || argc % 2 != 0) return 2;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 3;
  const QPixmap shot = screen->grabWindow(0);
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 4;
  const QImage image = shot.toImage();
  QTextStream out(stdout);
  for (int i = 2; i + 1 < argc; i += 2) {
    const int x = QByteArray(argv[i]).toInt(), y = QByteArray(argv[i + 1]).toInt();
    out << x << ' ' << y << ' ' << QColor(image.pixel(x, y)).name() << '\n';
  }
  return 0;
}
