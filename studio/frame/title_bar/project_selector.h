#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/project.h"
#endif
#include "platform/core/uuid.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

struct ProjectSelectorEntry {
  enum class Kind { header, own, team } kind;
  QString text;
  std::optional<Uuid> projectId;
};

// Own projects, then team projects under "MY PROJECTS" / "TEAM PROJECTS" headers; without team
// projects, no headers at all.
std::vector<ProjectSelectorEntry> projectSelectorEntries(const std::vector<Project>& own,
                                                          const std::vector<Project>& team);

// The drop-down of the title bar that shows and switches the author's current project.
struct Theme;

// Where the selector sits: on the dark title bar, or on a light page.
enum class ProjectSelectorLook { titleBar, page };

class ProjectSelector : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectSelector(state::Ref& ref, QWidget* parent = nullptr,
                           ProjectSelectorLook look = ProjectSelectorLook::titleBar);

  QComboBox* comboBox() const { return m_combo; }
  // The project the selector shows, if any.
  std::optional<Uuid> shownProjectId() const;

 signals:
  // A change of the current project failed; the text is the snack bar's message.
  void messageRequested(const QString& text);

 private:
  void render();
  void paintList(const Theme& theme);
  void onActivated(int index);
  static QCoro::Task<void> _callSetActiveProject(QPointer<ProjectSelector> self, std::shared_ptr<state::Ref> ref,
                                                 Uuid id);

  state::ProviderWatcher* m_watcher;
  QComboBox* m_combo;
  std::vector<Project> m_lastOwn;
  std::vector<Project> m_lastTeam;
  std::optional<Uuid> m_selectedId;
  bool m_rendering = false;
  ProjectSelectorLook m_look;
};

}  // namespace qv
