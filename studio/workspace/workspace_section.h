#pragma once

// The Workspace section of the home frame: the project tree, the tab area and, beside scene and
// chapter tabs, the writing-tools rail. The home frame builds it once with every other section, so
// its keyboard shortcuts work whichever section is on screen.

#include "platform/state/ref.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace qv {

namespace state {
class ProviderWatcher;
}
namespace tabs {
class TabLayoutView;
}
class ContextToolbar;
class WritingToolRequests;

class WorkspaceSection : public QWidget {
 public:
  explicit WorkspaceSection(state::Ref& ref, QWidget* parent = nullptr);
  ~WorkspaceSection() override;

  // Runs a key press through the shortcut table; answers whether a shortcut used it.
  bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers);

  WritingToolRequests& requests() { return *m_requests; }
  tabs::TabLayoutView* tabView() const { return m_tabView; }
  ContextToolbar* toolbar() const { return m_toolbar; }
  QWidget* sheet() const { return m_sheet; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Mode { none, tabsOnly, collapsedBar, treePair };
  void render();
  void arrange(Mode mode, bool narrow);
  void openTreeSheet();
  void onLiveReload(const QString& tabId, const QString& label, bool hasUnsavedChanges);

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  WritingToolRequests* m_requests;
  QStackedWidget* m_stack;
  QWidget* m_row;
  QWidget* m_sharedHolder;
  QPointer<QWidget> m_sharedView;
  QString m_sharedKey;
  QPointer<QWidget> m_left;  // the collapsed bar or the tree pair
  tabs::TabLayoutView* m_tabView;
  ContextToolbar* m_toolbar;
  QPointer<QWidget> m_sheet;
  Mode m_mode = Mode::none;
  bool m_narrow = false;
  bool m_sharedShown = false;
  bool m_focusAsked = false;
};

}  // namespace qv
