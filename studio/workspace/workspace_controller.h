#pragma once

// The open tabs of the workspace: which items are open, how their tabs are arranged, which one is
// active, and which editors live in them. Every part of the studio opens an item with openTab;
// closing a tab first makes its editor start saving what is unsaved. Each project keeps its own
// tabs in the preferences and gets them back when it becomes current again.

#include "platform/state/notifier.h"
#include "platform/tabs/tab_layout.h"
#include "studio/frame/workspace_tabs/picture_book_page_selection.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/workspace/workspace_tab.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

struct Project;

// The controller's state: the active tab. Every change is a new state that notifies, also when the
// id stays the same.
struct WorkspaceUiState {
  std::optional<QString> activeTabId;
};

class WorkspaceController : public QObject, public state::Notifier<WorkspaceUiState>, public WorkspaceEditorRegistry {
  Q_OBJECT
 public:
  // Builds the content widget of a tab (tab_content_builder.h); tests put plain widgets in its place.
  using ContentFactory = std::function<QWidget*(const WorkspaceTab& tab)>;

  WorkspaceController();
  ~WorkspaceController() override;

  WorkspaceUiState build(state::Ref& ref) override;

  tabs::TabLayout& layout() { return m_layout; }
  const tabs::TabLayout& layout() const { return m_layout; }
  // The open tabs in the order they were opened.
  std::vector<std::shared_ptr<const WorkspaceTab>> tabs() const;
  std::shared_ptr<const WorkspaceTab> tab(const QString& tabId) const { return m_tabs.value(tabId); }
  std::optional<Uuid> projectId() const { return m_projectId; }
  void setContentFactory(ContentFactory factory) { m_contentFactory = std::move(factory); }

  void openTab(const WorkspaceTab& tab);
  void closeTab(const QString& tabId);
  void cycle(int step);
  void jumpTo(int position);
  void updateTabTitle(const QString& tabId, const QString& title);

  void registerEditor(const QString& tabId, WorkspaceDocumentEditor* editor) override;
  void unregisterEditor(const QString& tabId, WorkspaceDocumentEditor* editor) override;
  WorkspaceDocumentEditor* editorStateFor(const QString& tabId) const override;
  void registerDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) override;
  void unregisterDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) override;
  WorkspaceDirtyAware* dirtyAwareFor(const QString& tabId) const { return m_dirtyAware.value(tabId); }
  WorkspaceEditorRef editorRefFor(const QString& tabId) const { return WorkspaceEditorRef(this, tabId); }

  PictureBookPageSelection* pictureBookPageSelectionFor(const Uuid& documentId);
  void selectPictureBookPage(const Uuid& documentId, const Uuid& pageId);

  // The tab view's callbacks: a tab was selected; a tab was closed with its close button (it is
  // already out of the layout, its content still alive).
  void onItemSelection(tabs::TabArea* item);
  void onItemClose(tabs::TabArea* item);

  // Loads the project's saved tabs in place of the open ones (after flushing the open ones).
  void switchProject(const Uuid& projectId);

 signals:
  // A manuscript editor registered for the tab (first creation or a reload).
  void editorRegistered(const QString& tabId);

 private:
  std::unique_ptr<tabs::TabArea> buildItem(const WorkspaceTab& tab);
  std::unique_ptr<tabs::TabArea> buildRestoredItem(std::optional<QString> id);
  void emitActive(std::optional<QString> tabId);
  void focusItem(tabs::TabArea* item);
  void activate(tabs::TabArea* item);
  void flushAndInvalidate(const QString& tabId);
  void forget(const QString& tabId);
  void persist();
  void putTab(const WorkspaceTab& tab);

  std::shared_ptr<state::Ref> m_ref;
  state::Subscription m_projectSubscription;
  tabs::TabLayout m_layout;
  QStringList m_order;  // tab ids in the order they were opened
  QHash<QString, std::shared_ptr<const WorkspaceTab>> m_tabs;
  QHash<QString, WorkspaceDocumentEditor*> m_editors;
  QHash<QString, WorkspaceDirtyAware*> m_dirtyAware;
  std::map<Uuid, std::unique_ptr<PictureBookPageSelection>> m_pageSelections;
  std::optional<Uuid> m_projectId;
  std::optional<QString> m_activeTabId;
  bool m_restoring = false;
  ContentFactory m_contentFactory;
};

extern const state::NotifierProvider<WorkspaceController> workspaceControllerProvider;
// The record of the active tab; null when none. Recomputed when the controller's state changes.
extern const state::Provider<std::shared_ptr<const WorkspaceTab>> activeWorkspaceTabProvider;

// Per-tab reload counters: raising a tab's counter throws its editor away and builds it afresh.
// Counters only grow and stay after their tab closes.
class TabReloadNonceNotifier : public state::Notifier<std::map<QString, int>> {
 public:
  std::map<QString, int> build(state::Ref&) override { return {}; }
  void bump(const QString& tabId);
  int nonceOf(const QString& tabId) const;
};
extern const state::NotifierProvider<TabReloadNonceNotifier> tabReloadNonceProvider;

// Installs the controller behind the data layer's view of the open tabs (workspaceTabsProvider).
state::Override workspaceTabsOverride();

// The scenes of the chapter with that id in the project (books, drafts, chapters in order).
std::vector<Uuid> scenesOfChapterInProject(const Project* project, const Uuid& chapterId);

}  // namespace qv
