#pragma once

#include <QObject>

namespace qv {

// Keeps the hint text of every line field readable. A style sheet that gives a field a text colour
// makes its placeholder that colour at half strength, which on the studio's light page is too faint to
// read; this gives each field, as it is polished, a placeholder that is its own text colour softened only
// as far as still reads on the page (dark text) or on the dark surfaces (light text).
class PlaceholderInk : public QObject {
 public:
  explicit PlaceholderInk(QObject* parent = nullptr) : QObject(parent) {}
  // Installs one filter on the application; calling it again does nothing more.
  static void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qv
