#include "studio/planning/plotting/plotting_tab_content.h"

#include "platform/async/user_action.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/planning/plotting/plotting_editor.h"
#include "studio/providers/plot_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv::plotting {

namespace {

// Follows the current project and the plot: the spinner until both have loaded, the missing text
// when the plot is gone, otherwise one editor that is handed each fresh plot record.
class PlotTabHost : public QWidget {
 public:
  PlotTabHost(const WorkspaceTabContentContext& context, QWidget* parent)
      : QWidget(parent),
        m_ref(context.ref->shared_from_this()),
        m_tabId(context.tabId),
        m_targetId(context.targetId),
        m_projectId(context.projectId),
        m_registry(context.editors),
        m_closeSelf(context.closeSelf) {
    setObjectName(QStringLiteral("plotTabHost"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_projectWatch = m_ref->listen(initialLoadProvider, [this](const auto*, const auto&) { show(); });
    m_plotWatch = m_ref->listen(plotProvider(m_targetId), [this](const auto*, const auto&) { show(); });
    show();
  }

 private:
  void show() {
    const auto& project = m_ref->read(initialLoadProvider);
    const auto& plot = m_ref->read(plotProvider(m_targetId));
    if (m_editor) {
      if (plot.hasValue() && *plot.value) m_editor->setTabPlot(**plot.value);
      return;  // a reload or a deletion keeps the open editor; the workspace closes a deleted plot's tab
    }
    if (plot.hasError() && !plot.hasValue()) {
      replace(new WorkspaceTabMessage(themeOf(m_ref), userFailureText(QStringLiteral("Error loading plot: "), plot.error), this));
      return;
    }
    if (!project.hasValue() || !plot.hasValue()) {
      if (!m_placeholder) replace(new WorkspaceTabLoading(themeOf(m_ref), this));
      return;
    }
    if (!*plot.value) {
      replace(new WorkspaceTabMessage(themeOf(m_ref), workspaceTabMissingText(WorkspaceTabKind::plot), this));
      return;
    }
    const Plot& record = **plot.value;
    Uuid projectId = record.projectId;
    if (m_projectId) projectId = *m_projectId;
    else if (*project.value) projectId = (**project.value).id;
    m_editor = new PlottingEditor(*m_ref, projectId, record, m_closeSelf, m_tabId, m_registry, {}, this);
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
  PlottingEditor* m_editor = nullptr;
  state::Subscription m_projectWatch;
  state::Subscription m_plotWatch;
};

}  // namespace

void addPlottingTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::plot, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The host follows the project and the plot itself: a project reload needs no rebuild.
    return WorkspaceTabContent{new PlotTabHost(context, parent), [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv::plotting
