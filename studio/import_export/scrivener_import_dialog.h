#pragma once

// "Import from Scrivener": a .scriv folder or a ZIP of one read on a worker, a preview of its
// chapters and counts with what else can come along (front matter, research), then the import into a
// new book.

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/import_export/import_loading.h"
#include "studio/import_export/scrivener_import.h"

#include <QPointer>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class DialogSectionLabel;
class ImportErrorBox;
class ImportFindingsView;
class ImportProgressView;

class ScrivenerImportDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  enum class Phase { pick, preview, importing };

  explicit ScrivenerImportDialog(state::SharedRef ref, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref);

  Phase phase() const { return m_phase; }
  const std::optional<ScrivenerProject>& project() const { return m_project; }
  // "3 chapters · 12 scenes · ~1.2k words", or "… · no content".
  QString statistics() const;

  QPushButton* folderButton() const { return m_pickFolder; }
  QPushButton* zipButton() const { return m_pickZip; }
  QPushButton* importButton() const { return m_import; }
  QPushButton* cancelButton() const { return m_cancel; }
  ImportErrorBox* errorBox() const { return m_errorBox; }
  // What the project held that cannot be imported, listed in the preview before "Import".
  ImportFindingsView* findingsView() const { return m_findingsView; }
  ImportProgressView* progressView() const { return m_progress; }
  QLineEdit* bookTitleField() const { return m_bookTitle; }
  QLineEdit* draftNameField() const { return m_draftName; }
  // Present only when the project has front matter, or research texts.
  QCheckBox* frontMatterToggle() const { return m_frontMatter; }
  QCheckBox* researchToggle() const { return m_research; }

  void fitTo(const QSize& window) override;

 private:
  struct Actions {
    QPushButton* cancel;
    QPushButton* import;
  };
  static Actions makeActions();
  ScrivenerImportDialog(state::SharedRef ref, Actions actions, QWidget* parent);
  static QCoro::Task<void> _pick(QPointer<ScrivenerImportDialog> self, bool folder);
  void applyLoad(ScrivenerLoad load);
  void buildPreview();
  void refresh();
  void refit();
  void startImport();
  static QCoro::Task<void> _import(QPointer<ScrivenerImportDialog> self, state::SharedRef ref, Project project,
                                   ScrivenerProject scrivener, ScrivenerImportOptions options);

  state::SharedRef m_ref;
  Phase m_phase = Phase::pick;
  std::optional<ScrivenerProject> m_project;
  QPushButton* m_cancel;
  QPushButton* m_import;
  QWidget* m_pickView;
  QPushButton* m_pickFolder;
  QPushButton* m_pickZip;
  ImportErrorBox* m_errorBox;
  ImportFindingsView* m_findingsView = nullptr;
  QWidget* m_preview = nullptr;
  QLineEdit* m_bookTitle;
  QLineEdit* m_draftName;
  QCheckBox* m_frontMatter = nullptr;
  QCheckBox* m_research = nullptr;
  ImportProgressView* m_progress;
};

}  // namespace qv
