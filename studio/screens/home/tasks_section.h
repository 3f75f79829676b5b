#pragma once

#include "platform/core/uuid.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class ProjectSelector;

// The Tasks section: a hint with the project picker until a project is loaded, then the task board of that project. A new
// project gets a fresh board, so nothing of the last project's board lingers.
class TasksSection : public QWidget {
  Q_OBJECT
 public:
  explicit TasksSection(state::Ref& ref, QWidget* parent = nullptr);

  QLabel* hint() const { return m_hint; }
  // The project picker under the hint, shown with it.
  ProjectSelector* projectPicker() const { return m_picker; }
  // The board of the loaded project, or null while there is none.
  QWidget* board() const { return m_board; }
  std::optional<Uuid> boardProject() const { return m_boardProject; }

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_layout;
  QWidget* m_empty;
  QLabel* m_hint;
  ProjectSelector* m_picker;
  QWidget* m_board = nullptr;
  std::optional<Uuid> m_boardProject;
};

}  // namespace qv
