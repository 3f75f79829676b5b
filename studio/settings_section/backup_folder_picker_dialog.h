#pragma once

// Browses the folders of one linked storage account through the server, can make a folder, and
// returns the chosen one (the root as a folder with the empty id, named "Root"). Only the listing of
// the folder it stands in is shown: a late answer for a folder it has left is dropped.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "platform/state/shared_ref.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <memory>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace qv {

class ElidedLabel;

class BackupFolderPickerDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  BackupFolderPickerDialog(state::Ref& ref, Uuid connectionId, QWidget* parent = nullptr);

  static QCoro::Task<std::optional<CloudStorageFolder>> run(QWidget* anchor, state::SharedRef ref, Uuid connectionId);

  std::shared_ptr<std::optional<CloudStorageFolder>> result() const { return m_result; }
  QString pathText() const;
  QPushButton* useButton() const { return m_use; }
  QToolButton* upButton() const { return m_up; }
  QToolButton* newFolderButton() const { return m_newFolder; }
  // The rows' folder buttons, in list order.
  std::vector<QPushButton*> folderRows() const;
  QString bodyText() const;  // the error or empty-folder text, when shown
  bool isLoading() const { return m_loading; }
  // Listing answers that came back, shown or dropped as stale.
  int answersReceived() const { return m_answers; }
  void enter(const CloudStorageFolder& folder);
  void up();
  // Stands in for the name question (tests); by default the "New folder" dialog over this one.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor)> askName;

 private:
  void _load();
  void _createFolder();
  void render();
  static QCoro::Task<void> loadFlow(QPointer<BackupFolderPickerDialog> dialog, state::SharedRef ref, int generation,
                                    Uuid connectionId, std::optional<QString> parentId);
  static QCoro::Task<void> createFlow(QPointer<BackupFolderPickerDialog> dialog, state::SharedRef ref,
                                      Uuid connectionId, std::optional<QString> parentId);
  std::optional<QString> currentId() const;

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_connectionId;
  std::vector<CloudStorageFolder> m_stack;
  std::vector<CloudStorageFolder> m_folders;
  bool m_loading = true;
  QString m_error;
  int m_generation = 0;
  int m_answers = 0;
  std::shared_ptr<std::optional<CloudStorageFolder>> m_result = std::make_shared<std::optional<CloudStorageFolder>>();

  QToolButton* m_up;
  ElidedLabel* m_path;
  QToolButton* m_newFolder;
  QWidget* m_body;
  QVBoxLayout* m_bodyLayout;
  QPushButton* m_use;
};

// The "New folder" question: closes with the trimmed name.
class BackupFolderNameDialog : public QuorvantaDialog {
 public:
  explicit BackupFolderNameDialog(const Theme& theme, QWidget* parent = nullptr);
};

// Asks the "New folder" question: the trimmed name, or nothing when cancelled.
QCoro::Task<std::optional<QString>> askBackupFolderName(Theme theme, QWidget* anchor);

}  // namespace qv
