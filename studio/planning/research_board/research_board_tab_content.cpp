#include "studio/planning/research_board/research_board_tab_content.h"

#include "studio/components/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/research_board_provider.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

// Follows the project's list: the spinner until it loads, the missing text when the board is gone,
// otherwise one editor that is handed each fresh record.
class ResearchBoardTabHost : public QWidget {
 public:
  ResearchBoardTabHost(const WorkspaceTabContentContext& context, ResearchBoardEditorHooks hooks, QWidget* parent)
      : QWidget(parent),
        m_ref(context.ref->shared_from_this()),
        m_tabId(context.tabId),
        m_targetId(context.targetId),
        m_projectId(context.projectId),
        m_registry(context.editors),
        m_closeSelf(context.closeSelf),
        m_hooks(std::move(hooks)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_subscription = m_ref->listen(
        researchBoardsProvider(m_projectId), [this](const auto*, const auto& next) { show(next); }, true);
  }

 private:
  void show(const state::AsyncValue<std::vector<ResearchBoard>>& value) {
    if (!value.hasValue()) {
      if (m_editor) return;  // a reload keeps the open editor
      if (value.hasError()) {
        replace(new WorkspaceTabMessage(QStringLiteral("Error loading research board: ") + describeException(value.error), this));
      } else if (!m_placeholder) {
        replace(new WorkspaceTabLoading(this));
      }
      return;
    }
    const ResearchBoard* record = nullptr;
    for (const ResearchBoard& map : *value.value) {
      if (map.id == m_targetId) record = &map;
    }
    if (!record) {
      if (m_editor) return;  // deleted: the workspace closes the tab
      replace(new WorkspaceTabMessage(workspaceTabMissingText(WorkspaceTabKind::researchBoard), this));
      return;
    }
    if (m_editor) {
      m_editor->recordHandedOver(*record);
      return;
    }
    m_editor = new ResearchBoardEditor(*m_ref, *record, m_tabId, m_registry, m_closeSelf, m_hooks, this);
    replace(m_editor);
  }

  void replace(QWidget* next) {
    if (m_placeholder && m_placeholder != next) m_placeholder->deleteLater();
    m_placeholder = next;
    m_layout->addWidget(next);
  }

  std::shared_ptr<state::Ref> m_ref;
  QString m_tabId;
  Uuid m_targetId;
  std::optional<Uuid> m_projectId;
  WorkspaceEditorRegistry* m_registry;
  std::function<void()> m_closeSelf;
  ResearchBoardEditorHooks m_hooks;
  QVBoxLayout* m_layout = nullptr;
  QPointer<QWidget> m_placeholder;
  ResearchBoardEditor* m_editor = nullptr;
  state::Subscription m_subscription;
};

}  // namespace

void addResearchBoardTabContent(WorkspaceTabContentBuilders& builders, ResearchBoardEditorHooks hooks) {
  builders.set(WorkspaceTabKind::researchBoard, [hooks = std::move(hooks)](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The host follows the list itself: a project reload needs no rebuild.
    return WorkspaceTabContent{new ResearchBoardTabHost(context, hooks, parent), [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
