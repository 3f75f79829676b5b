#pragma once

// Puts the studio's own style sheet and palette on the application while it lives, as the studio
// runs with them, and gives the previous ones back after: for tests of what the author sees, which
// the theme's rules (the text size of every widget, the faint selection shade) can change.

#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QPalette>
#include <QString>

namespace qvtest {

class StudioLookScope {
 public:
  // The classic theme unless the test shows its views under another.
  explicit StudioLookScope(const qv::Theme& owned = qv::Theme::classic())
      : m_sheet(qApp->styleSheet()), m_palette(QApplication::palette()) {
    const qv::QuorvantaTheme theme = qv::QuorvantaTheme::lightEditorial(owned);
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
  }
  ~StudioLookScope() {
    qApp->setStyleSheet(m_sheet);
    QApplication::setPalette(m_palette);
  }
  StudioLookScope(const StudioLookScope&) = delete;
  StudioLookScope& operator=(const StudioLookScope&) = delete;

 private:
  QString m_sheet;
  QPalette m_palette;
};

}  // namespace qvtest
