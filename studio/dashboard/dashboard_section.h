#pragma once

// The home page's first section: the author's library totals, quest standing, tasks in progress and
// due today, the writing-activity heat map, the community figures and the latest activity. It writes
// nothing; its pending-review cards open the moderation queue and "View all" the activity log.

#ifndef Q_MOC_RUN
#include "client/protocol/record.h"
#endif

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QScrollArea;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class DashboardSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` (may be null) goes at the right of the header.
  DashboardSection(state::Ref& ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~DashboardSection() override;

  // Counts with "," between groups of three: 1,234,567.
  static QString _fmt(std::int64_t value);

  bool isLoading() const { return m_loading; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void scheduleRender();
  QWidget* buildColumn(bool narrow, QWidget* parent);
  QWidget* buildSidebar(bool narrow, QWidget* parent);
  void openModeration();
  void buildLater();
  // Whether the first part left for later starts below `shownBottom` on `page`, however it is laid out.
  bool belowFirstFrame(QWidget* page, int shownBottom) const;

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QPointer<QWidget> m_helpButton;
  QWidget* m_content = nullptr;
  bool m_narrow = false;
  bool m_loading = false;
  bool m_renderScheduled = false;
  // Parts of the page built after its first paint.
  std::vector<std::function<void()>> m_later;
  QPointer<QWidget> m_laterTop;
  bool m_laterScheduled = false;
};

}  // namespace qv
