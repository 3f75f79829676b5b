/*
 * Switches between a hint with a project picker and the task board of the loaded project. The
 * constructor builds the empty page once, then a watcher whose callback is render(). On each run
 * render() reads the loaded project through that watcher and compares its id with the id the
 * current board was built for, so reloading the same project leaves the board and its state alone.
 */
#include "studio/screens/home/tasks_section.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/frame/title_bar/project_selector.h"
#include "studio/help/help_icon_button.h"
#include "studio/planning/tasks/task_manager_screen.h"
#include "studio/providers/project_loaders.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

TasksSection::TasksSection(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("tasksSection"));
  setAttribute(Qt::WA_StyledBackground, true);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_hint = new QLabel(QStringLiteral("Select a project to manage tasks."), this);
  m_hint->setProperty("textRole", "bodyMedium");
  m_hint->setAlignment(Qt::AlignCenter);
  // The hint and, under it, the studio's project picker, so a project can be chosen right here.
  m_empty = new QWidget(this);
  auto* column = new QVBoxLayout(m_empty);
  column->addStretch(1);
  column->addWidget(m_hint);
  m_picker = new ProjectSelector(ref, m_empty, ProjectSelectorLook::page);
  m_picker->setObjectName(QStringLiteral("tasksProjectPicker"));
  connect(m_picker, &ProjectSelector::messageRequested, this,
          [this](const QString& text) { SnackBarHost::showMessage(this, text); });
  column->addWidget(m_picker, 0, Qt::AlignHCenter);
  column->addStretch(1);
  m_layout->addWidget(m_empty);
  // render() reads through m_watcher, so the watcher has to exist before the first call.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void TasksSection::render() {
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  std::optional<Uuid> project;
  // Empty at two levels: the load may hold no value, or a value that holds no project. Both leave
  // `project` unset.
  if (loaded.value && *loaded.value) project = (*loaded.value)->id;
  // Without a project the first render also ends here: both ids are empty, and m_empty is still
  // showing from construction.
  if (project == m_boardProject) return;
  if (m_board) {
    m_layout->removeWidget(m_board);
    // Deletion waits for the event loop, so a render() reached from the board's own code does not
    // destroy it in mid-call.
    m_board->deleteLater();
    m_board = nullptr;
  }
  m_boardProject = project;
  m_empty->setVisible(!project);
  if (!project) return;
  // The callback adds no owner of the Ref; once the Ref is gone it answers false.
  std::weak_ptr<state::Ref> weak = m_ref;
  auto* help = new HelpIconButton(m_ref, QStringLiteral("tasks"), [weak] {
    const auto r = weak.lock();
    return r && r->read(aiSwitchProvider);
  });
  m_board = new TaskManagerScreen(*m_ref, *project, help, this);
  m_layout->addWidget(m_board);
}

}  // namespace qv
