#include "studio/planning/mind_map/mind_map_tab_content.h"

#include "studio/components/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/project_tree_lists.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

// Follows the project's list: the spinner until it loads, the missing text when the map is gone,
// otherwise one editor that is handed each fresh record.
class MindMapTabHost : public QWidget {
 public:
  MindMapTabHost(const WorkspaceTabContentContext& context, MindMapEditorHooks hooks, QWidget* parent)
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
        mindMapsProvider(m_projectId), [this](const auto*, const auto& next) { show(next); }, true);
  }

 private:
  void show(const state::AsyncValue<std::vector<MindMap>>& value) {
    if (!value.hasValue()) {
      if (m_editor) return;  // a reload keeps the open editor
      if (value.hasError()) {
        replace(new WorkspaceTabMessage(QStringLiteral("Error loading mind map: ") + describeException(value.error), this));
      } else if (!m_placeholder) {
        replace(new WorkspaceTabLoading(this));
      }
      return;
    }
    const MindMap* record = nullptr;
    for (const MindMap& map : *value.value) {
      if (map.id == m_targetId) record = &map;
    }
    if (!record) {
      if (m_editor) return;  // deleted: the workspace closes the tab
      replace(new WorkspaceTabMessage(workspaceTabMissingText(WorkspaceTabKind::mindMap), this));
      return;
    }
    if (m_editor) {
      m_editor->recordHandedOver(*record);
      return;
    }
    m_editor = new MindMapEditor(*m_ref, *record, m_tabId, m_registry, m_closeSelf, m_hooks, this);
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
  MindMapEditorHooks m_hooks;
  QVBoxLayout* m_layout = nullptr;
  QPointer<QWidget> m_placeholder;
  MindMapEditor* m_editor = nullptr;
  state::Subscription m_subscription;
};

}  // namespace

void addMindMapTabContent(WorkspaceTabContentBuilders& builders, MindMapEditorHooks hooks) {
  builders.set(WorkspaceTabKind::mindMap, [hooks = std::move(hooks)](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The host follows the list itself: a project reload needs no rebuild.
    return WorkspaceTabContent{new MindMapTabHost(context, hooks, parent), [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
