#pragma once

// The content of a workspace tab: an overlay layer of its own around the editor of the tab's kind,
// rebuilt from scratch whenever the tab's reload counter rises. The editors come from the builders
// other areas install (workspace_tab_content.h); a kind without a builder shows a placeholder.

#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/workspace/tab_content_builder.h"
#include "studio/workspace/workspace_tab.h"

#include <QPointer>
#include <QWidget>

namespace qv {

namespace state {
class ProviderWatcher;
}
class WorkspaceController;

// Opens the world node's tab, titled with its name or "World Node" while the name is unknown.
void openWorldNodeTab(state::Ref& ref, const Uuid& nodeId);

// The tab's editor under the key "<tab id>#<reload counter>"; it watches only its own counter.
class ReloadableTabContent : public QWidget {
  Q_OBJECT
 public:
  ReloadableTabContent(state::Ref& ref, WorkspaceTab tab, QWidget* parent = nullptr);

  QString editorKey() const { return m_key; }
  QWidget* editor() const { return m_current; }

 private:
  void rebuildEditor(int nonce);
  void evaluate();
  WorkspaceTabContentContext context() const;

  std::shared_ptr<state::Ref> m_ref;
  WorkspaceTab m_tab;
  state::ProviderWatcher* m_watcher;
  state::ProviderWatcher* m_recordWatcher = nullptr;
  QPointer<QWidget> m_current;
  WorkspaceTabContent m_content;
  QString m_key;
  enum class Phase { none, loading, missing, ready } m_phase = Phase::none;
  std::optional<Chapter> m_chapter;
  std::optional<Book> m_book;
};

}  // namespace qv
