#pragma once

// "Export Project Folder": the whole project as a ZIP of Markdown and Mermaid files. Scene texts are
// loaded one at a time, the world and planning records together; the archive is built on a worker and
// saved where the author chooses.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/project.h"
#endif

#include "platform/state/shared_ref.h"
#include "platform/state/provider.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;

namespace qv {

class ImportProgressView;

namespace state {
class ProviderWatcher;
}

class ProjectExportDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  // Without a project the dialog exports the current one and follows it while open.
  ProjectExportDialog(state::SharedRef ref, std::optional<Project> project, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, std::optional<Project> project);

  const std::optional<Project>& project() const { return m_project; }
  bool exporting() const { return m_exporting; }
  QLabel* introLine() const { return m_intro; }
  QPushButton* exportButton() const { return m_export; }
  QPushButton* cancelButton() const { return m_cancel; }
  ImportProgressView* progressView() const { return m_progress; }

  void startExport();
  void fitTo(const QSize& window) override;

 private:
  struct Actions {
    QPushButton* cancel;
    QPushButton* primary;
  };
  static Actions makeActions();
  ProjectExportDialog(state::SharedRef ref, std::optional<Project> project, Actions actions, QWidget* parent);
  void render();
  void status(const QString& line);
  static QCoro::Task<void> _export(QPointer<ProjectExportDialog> self, state::SharedRef ref, Project project);

  state::SharedRef m_ref;
  std::optional<Project> m_given;
  std::optional<Project> m_project;
  bool m_exporting = false;
  QPushButton* m_cancel;
  QPushButton* m_export;
  QWidget* m_idle;
  QLabel* m_intro;
  ImportProgressView* m_progress;
  state::ProviderWatcher* m_watcher;
};

// Installs this dialog as the studio's project export (the project cards' "Export").
state::Override projectExportFlowOverride();

}  // namespace qv
