#pragma once

#include <QColor>
#include <QObject>

namespace qv {

// Keeps the hint text of every line field readable. A style sheet that gives a field a text colour
// makes its placeholder that colour at half strength, which on the studio's light page is too faint to
// read; this gives each field, as it is polished, a placeholder that is its own text colour softened only
// as far as still reads on the page (dark text) or on the dark surfaces (light text). It filters the
// application's events while it lives; its owner hands it the theme's dark surface at each change.
class PlaceholderInk : public QObject {
 public:
  PlaceholderInk(const QColor& darkSurface, QObject* parent);
  ~PlaceholderInk() override;
  void setDarkSurface(const QColor& darkSurface) { m_darkSurface = darkSurface; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QColor m_darkSurface;
};

}  // namespace qv
