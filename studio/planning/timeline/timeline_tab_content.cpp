#include "studio/planning/timeline/timeline_tab_content.h"

#include "studio/components/workspace_tabs/workspace_tab_widgets.h"
#include "studio/planning/timeline/timeline_editor.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/timeline_provider.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

// Follows the project's list: the spinner until it loads, "Timeline not found" when the timeline is
// gone, otherwise one editor that is handed each fresh record.
class TimelineTabHost : public QWidget {
 public:
  TimelineTabHost(const WorkspaceTabContentContext& context, QWidget* parent)
      : QWidget(parent),
        m_ref(context.ref->shared_from_this()),
        m_tabId(context.tabId),
        m_targetId(context.targetId),
        m_projectId(context.projectId),
        m_registry(context.editors),
        m_closeSelf(context.closeSelf) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_subscription = m_ref->listen(
        timelinesProvider(m_projectId), [this](const auto*, const auto& next) { show(next); }, true);
  }

 private:
  void show(const state::AsyncValue<std::vector<Timeline>>& value) {
    if (!value.hasValue()) {
      if (m_editor) return;  // a reload keeps the open editor
      if (value.hasError()) {
        replace(new WorkspaceTabMessage(QStringLiteral("Error loading timeline: ") + describeException(value.error), this));
      } else if (!m_placeholder) {
        replace(new WorkspaceTabLoading(this));
      }
      return;
    }
    const Timeline* record = nullptr;
    for (const Timeline& timeline : *value.value) {
      if (timeline.id == m_targetId) {
        record = &timeline;
        break;
      }
    }
    if (!record) {
      if (m_editor) return;  // deleted: the workspace closes the tab
      replace(new WorkspaceTabMessage(workspaceTabMissingText(WorkspaceTabKind::timeline), this));
      return;
    }
    if (m_editor) {
      m_editor->setTimeline(*record);
      return;
    }
    m_editor = new TimelineEditor(*m_ref, m_projectId.value_or(record->projectId), *record, m_closeSelf, m_tabId,
                                  m_registry, TimelineEditorDialogs::studio(), this);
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
  QVBoxLayout* m_layout = nullptr;
  QPointer<QWidget> m_placeholder;
  TimelineEditor* m_editor = nullptr;
  state::Subscription m_subscription;
};

}  // namespace

void addTimelineTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::timeline, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    return WorkspaceTabContent{new TimelineTabHost(context, parent), [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
