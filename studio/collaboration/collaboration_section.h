#pragma once

// The Collaboration section of the home page: one scrolling page with the author's teams and team
// invitations, the tasks of those teams, the books the author shares and the books shared with them.

#include "platform/state/shared_ref.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QWheelEvent;

namespace qv {

class CollaborationLiveLists;

class CollaborationSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "collaboration"; the section places it in its header and owns it.
  CollaborationSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent = nullptr);

  // What pulling the list down past its top does (a drag, a touchpad scroll or a wheel turned up):
  // every list of the page loads again. Returns at once.
  void refresh();

  QScrollArea* scrollArea() const { return m_scroll; }
  // The four lists, top to bottom: teams, team tasks, books the author shares, books shared with them.
  const std::vector<QWidget*>& lists() const { return m_lists; }
  // How many times each list has rebuilt its rows (in the order of lists()).
  std::vector<int> buildCounts() const;
  // What keeps the lists in step with other authors' changes.
  CollaborationLiveLists* live() const { return m_live; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyWidth();
  void pullByWheel(const QWheelEvent& wheel, bool atTop);

  state::SharedRef m_ref;
  QWidget* m_header;
  QScrollArea* m_scroll;
  QWidget* m_page;
  std::vector<QWidget*> m_lists;
  CollaborationLiveLists* m_live = nullptr;
  double m_dragStartY = -1;
  bool m_dragRefreshed = false;
  double m_pulled = 0;
  bool m_pullRefreshed = false;
  quint64 m_lastWheelAt = 0;
};

}  // namespace qv
