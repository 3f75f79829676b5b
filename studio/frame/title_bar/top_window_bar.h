#pragma once

#include "studio/frame/title_bar/title_bar_services.h"
#include "studio/frame/title_bar/top_window_bar_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class QMenu;

namespace qv {

class BusyRing;
class Clock;
class DiscussionPollService;
class ProjectSelector;
class SearchBar;
class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The desktop title bar across the top of the home frame.
class TopWindowBar : public QWidget {
  Q_OBJECT
 public:
  TopWindowBar(state::Ref& ref, TitleBarServices services, QWidget* parent = nullptr);
  ~TopWindowBar() override;

  TopWindowBarState* barState() const { return m_state.get(); }
  QString saveLabelText() const;
  QString wordCountText() const;
  double goalRingValue() const { return m_goalValue; }
  bool isOfflineShown() const;
  bool isSaveLabelShown() const;
  bool isCachingShown() const;
  QString cachingToolTip() const;
  ProjectSelector* projectSelector() const { return m_selector; }
  SearchBar* searchBar() const { return m_search; }
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  // Shows as many of the bar's groups as the width allows, dropping the least needed first.
  void fitToWidth();
  // The help pill's menu, made on its first press.
  QMenu* buildHelpMenu(QWidget* help);
  // The caching marker and the offline word, each built the first time it shows.
  void ensureCachingMarker();
  void ensureOfflineMarker();

  std::shared_ptr<state::Ref> m_ref;
  TitleBarServices m_services;
  state::ProviderWatcher* m_watcher;
  std::shared_ptr<TopWindowBarState> m_state;
  Clock* m_clock;
  std::unique_ptr<TimerHandle> m_rebuildTimer;
  std::unique_ptr<DiscussionPollService> m_poller;
  bool m_started = false;
  QWidget* m_brandName = nullptr;
  QWidget* m_brandStudio = nullptr;
  QWidget* m_status = nullptr;
  QWidget* m_wordsGroup = nullptr;
  QWidget* m_goalGroup = nullptr;
  ProjectSelector* m_selector;
  SearchBar* m_search;
  QLabel* m_checkIcon;
  QLabel* m_saveLabel;
  QHBoxLayout* m_statusRow = nullptr;
  QWidget* m_caching = nullptr;
  BusyRing* m_cachingRing = nullptr;
  QWidget* m_offline = nullptr;
  QLabel* m_words;
  BusyRing* m_ring;
  double m_goalValue = 0.0;
};

}  // namespace qv
