#pragma once

#include "studio/screens/home/my_home_page.h"

#include <QWidget>

namespace qv {

class PlaceholderInk;

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The root view: turns the author's palette, accent colour and display scale into the running theme
// and holds the home page. A real change restyles every live widget in place (their text, scroll
// positions and focus stay) and announces it with themeChanged.
class MyApp : public QWidget {
  Q_OBJECT
 public:
  MyApp(state::Ref& ref, MyHomePage::Services services, QWidget* parent = nullptr);

  MyHomePage* homePage() const { return m_home; }
  // How many full restyles have run since the first build.
  int restyleCount() const { return m_restyles; }

 signals:
  void themeChanged();

 private:
  void applyTheme();
  void scheduleRestyle();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  PlaceholderInk* m_placeholderInk = nullptr;
  MyHomePage* m_home;
  bool m_restyleScheduled = false;
  int m_restyles = 0;
};

}  // namespace qv
