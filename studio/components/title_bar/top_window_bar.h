#pragma once

#include "platform/core/timestamp.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace qv {

class Clock;
class DiscussionPollService;
class ProjectSelector;
class SearchBar;
class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The word count and last save the editors report; lives with the one desktop title bar.
class TopWindowBarState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void setWordCount(int words);
  void setLastSaved(Timestamp time);
  int wordCount() const { return m_words; }
  std::optional<Timestamp> lastSaved() const { return m_lastSaved; }

 signals:
  void changed();

 private:
  int m_words = 0;
  std::optional<Timestamp> m_lastSaved;
};

// The global key through which editors reach the bar; currentState is null while no desktop bar
// exists, and callers then skip their report.
struct TopWindowBarKey {
  QPointer<TopWindowBarState> currentState;
};
extern TopWindowBarKey topWindowBarState;

// What the bar opens that lives elsewhere; the home page fills it in.
struct TitleBarServices {
  std::function<QWidget*(QWidget* parent, std::function<void()> onClose)> notificationPanel;
  std::function<void(QWidget* anchor)> showDocumentation;
  std::function<void(QWidget* anchor)> showSupport;
  std::function<void(QWidget* anchor)> showFeedback;
  std::function<void(QWidget* anchor, const QString& text)> showMessage;
  // The window buttons at the right end; nothing leaves the place empty.
  std::function<QWidget*(QWidget* parent)> windowButtons;
};

// The transparent layer that holds the notification panel over the window; a tap on it outside
// the panel calls `onTap`.
class BellPanelLayer : public QWidget {
  Q_OBJECT
 public:
  BellPanelLayer(QWidget* window, std::function<void()> onTap);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> m_onTap;
};

// The bell with its unread badge; a click shows or hides the notification panel.
class NotificationBell : public QToolButton {
  Q_OBJECT
 public:
  NotificationBell(state::Ref& ref, TitleBarServices services, QWidget* parent = nullptr);
  QString badgeText() const;
  bool isPanelShown() const { return m_panel != nullptr; }
  void _toggle();
  void _dismiss();

 private:
  void render();
  state::ProviderWatcher* m_watcher;
  TitleBarServices m_services;
  QLabel* m_badge;
  QPointer<QWidget> m_panel;
};

// Reloads every loaded list and the clean workspace tabs; ignores clicks while a reload runs. The
// icon turns once every 700 ms while it works and always comes to rest upright.
class RefreshButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kTurnMs = 700;

  explicit RefreshButton(state::Ref& ref, QWidget* parent = nullptr);
  bool isBusy() const { return m_busy; }
  // How far the icon has turned, in turns (0 at rest).
  double turn() const { return m_turn; }
  void _refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<void> _run(QPointer<RefreshButton> self, std::shared_ptr<state::Ref> ref);
  void finishTurn();
  std::shared_ptr<state::Ref> m_ref;
  QVariantAnimation* _spin;
  double m_turn = 0.0;
  bool m_busy = false;
};

// The desktop title bar across the top of the home frame.
class TopWindowBar : public QWidget {
  Q_OBJECT
 public:
  TopWindowBar(state::Ref& ref, TitleBarServices services, QWidget* parent = nullptr);
  ~TopWindowBar() override;

  TopWindowBarState* barState() const { return m_state; }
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

  std::shared_ptr<state::Ref> m_ref;
  TitleBarServices m_services;
  state::ProviderWatcher* m_watcher;
  TopWindowBarState* m_state;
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
  QWidget* m_caching;
  QWidget* m_cachingRing;
  QWidget* m_offline;
  QLabel* m_words;
  QWidget* m_ring;
  double m_goalValue = 0.0;
};

}  // namespace qv
