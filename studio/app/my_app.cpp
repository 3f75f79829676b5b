#include "studio/app/my_app.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/quests/quest_celebration_host.h"
#include "studio/theme/placeholder_ink.h"
#include "studio/theme/quorvanta_theme.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

MyApp::MyApp(state::Ref& ref, MyHomePage::Services services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("myApp"));
  setWindowTitle(QStringLiteral("Quorvanta Studio"));
  // A real change of the theme restyles every live widget, and so does any edit of the palette's
  // colours, also of a role the theme does not carry.
  m_watcher = new state::ProviderWatcher(ref, this, [] {});
  m_watcher->listen(themeProvider, [this](const Theme* previous, const Theme& next) {
    if (previous && *previous == next) return;
    scheduleRestyle();
  });
  m_watcher->listen(themePaletteProvider, [this](const QuorvantaPalette* previous, const QuorvantaPalette& next) {
    if (previous && previous->id == next.id && previous->sameColorsAs(next)) return;
    scheduleRestyle();
  });

  applyTheme();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Completed quests are celebrated over every page and over open dialogs. The page is built inside
  // its host, never moved there: moving a built tree restyles every widget in it.
  layout->addWidget(new QuestCelebrationHost(
      ref, [this, &ref, services](QWidget* host) { return m_home = new MyHomePage(ref, services, host); }, this));
  // Written once, when the home frame is first on screen: scripts that drive the studio wait for it.
  connect(m_home, &MyHomePage::homeFramePainted, this, [] { qInfo("Home page shown"); });
}

void MyApp::applyTheme() {
  const Theme& owned = themeOf(m_ref);
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(owned);
  QApplication::setPalette(theme.palette());
  // Only a new size reaches the widgets: setting the same font again would re-lay out every one.
  if (const QFont body = theme.bodyFont(QApplication::font()); body != QApplication::font()) QApplication::setFont(body);
  if (m_placeholderInk)
    m_placeholderInk->setDarkSurface(owned.surface1);
  else
    m_placeholderInk = new PlaceholderInk(owned.surface1, this);
  // Re-polishing from one application style sheet restyles every widget in place.
  qApp->setStyleSheet(theme.styleSheet());
  SnackBarHost::setTheme(this, owned);
}

void MyApp::scheduleRestyle() {
  if (m_restyleScheduled) return;
  m_restyleScheduled = true;
  QTimer::singleShot(0, this, [this] {
    m_restyleScheduled = false;
    applyTheme();
    ++m_restyles;
    for (QWidget* w : findChildren<QWidget*>()) w->update();
    emit themeChanged();
  });
}

}  // namespace qv
