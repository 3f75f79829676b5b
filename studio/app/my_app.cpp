#include "studio/app/my_app.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/quests/quest_celebration_host.h"
#include "studio/theme/placeholder_ink.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

MyApp::MyApp(state::Ref& ref, MyHomePage::Services services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("myApp"));
  setWindowTitle(QStringLiteral("Quorvanta Studio"));
  // Accent changes rebuild the theme; palette and scale changes go through their listeners below.
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    const Argb accent = m_watcher->watch(accentColorProvider);
    if (accent != m_accent) scheduleRestyle();
  });
  m_accent = m_watcher->watch(accentColorProvider);
  QuorvantaColors::apply(m_watcher->watch(themePaletteProvider));
  uiScaleFactor = uiScaleFactorOf(m_watcher->watch(uiScaleProvider));

  m_watcher->listen(themePaletteProvider, [this](const QuorvantaPalette* previous, const QuorvantaPalette& next) {
    if (previous && previous->id == next.id && previous->sameColorsAs(next)) return;
    QuorvantaColors::apply(next);
    scheduleRestyle();
  });
  m_watcher->listen(uiScaleProvider, [this](const UiScale* previous, const UiScale& next) {
    if (previous && *previous == next) return;
    uiScaleFactor = uiScaleFactorOf(next);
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
  m_accent = m_ref->read(accentColorProvider);
  activeAccentColor = QColor::fromRgba(m_accent);
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(activeAccentColor);
  QApplication::setPalette(theme.palette());
  // Only a new size reaches the widgets: setting the same font again would re-lay out every one.
  if (const QFont body = theme.bodyFont(QApplication::font()); body != QApplication::font()) QApplication::setFont(body);
  PlaceholderInk::install();
  // Re-polishing from one application style sheet restyles every widget in place.
  qApp->setStyleSheet(theme.styleSheet());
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
