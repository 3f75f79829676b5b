#pragma once

// The page of a book tab: cover, title and publishing facts, counts of drafts, chapters and scenes,
// the description, the cover and edit buttons, and the sharing section where the owner invites
// collaborators, changes their roles and removes them.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}

// The content of a book tab: the page for the book the workspace found.
WorkspaceTabContent buildBookDetailsTab(const WorkspaceTabContentContext& context, QWidget* parent);

// "Co-Author" and so on; the owner is "Owner".
QString collaboratorRoleLabel(BookCollaboratorRole role);
// What the role may do, as the invite dialog words it (empty for the owner).
QString collaboratorRoleDescription(BookCollaboratorRole role);
// An error's text with its first "Exception: " taken out.
QString withoutExceptionPrefix(const QString& text);

class BookDetailsView : public QWidget {
  Q_OBJECT

 public:
  BookDetailsView(state::Ref& ref, Book book, QWidget* parent = nullptr);
  ~BookDetailsView() override;

  const Book& book() const { return m_book; }
  // The chips in order, each as its text.
  QStringList chipTexts() const;
  QPushButton* previewCoverButton() const { return m_preview; }
  QPushButton* designCoverButton() const { return m_design; }
  QPushButton* shareButton() const { return m_share; }
  QPushButton* editButton() const { return m_edit; }

  void openInvite();

 private:
  std::shared_ptr<state::Ref> m_ref;
  Book m_book;
  QWidget* m_chips = nullptr;
  QPushButton* m_design = nullptr;
  QPushButton* m_preview = nullptr;
  QPushButton* m_share = nullptr;
  QPushButton* m_edit = nullptr;
};

// The collaborators of the book, by the state of its list.
class SharingSection : public QWidget {
  Q_OBJECT

 public:
  SharingSection(state::Ref& ref, Book book, QWidget* parent = nullptr);
  ~SharingSection() override;
  // What the list shows: one line per row ("name / status"), or the message in their place.
  QStringList texts() const;
  QPushButton* inviteButton() const { return m_invite; }

 private:
  void rebuild();

  std::shared_ptr<state::Ref> m_ref;
  Book m_book;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QPushButton* m_invite = nullptr;
  QVBoxLayout* m_list = nullptr;
};

// One collaborator: avatar in the role's colour, name and status, the role menu and the remove button.
class CollaboratorRow : public QFrame {
  Q_OBJECT

 public:
  CollaboratorRow(state::Ref& ref, BookCollaborator collaborator, QString bookTitle, QWidget* parent = nullptr);
  QString nameText() const;
  QString statusText() const;
  QToolButton* roleButton() const { return m_role; }
  QToolButton* removeButton() const { return m_remove; }
  // What choosing a role in the menu does; the current role sends nothing.
  void chooseRole(BookCollaboratorRole role);
  void confirmRemove();

 private:
  static QCoro::Task<void> _updateRole(QPointer<CollaboratorRow> self, std::shared_ptr<state::Ref> ref,
                                       BookCollaborator collaborator, BookCollaboratorRole role, QString bookTitle);
  static QCoro::Task<void> _remove(QPointer<CollaboratorRow> self, std::shared_ptr<state::Ref> ref,
                                   BookCollaborator collaborator, QString bookTitle);

  std::shared_ptr<state::Ref> m_ref;
  BookCollaborator m_collaborator;
  QString m_bookTitle;
  QLabel* m_name = nullptr;
  QLabel* m_status = nullptr;
  QToolButton* m_role = nullptr;
  QToolButton* m_remove = nullptr;
};

class InviteCollaboratorDialog : public QuorvantaDialog {
  Q_OBJECT

 public:
  InviteCollaboratorDialog(state::Ref& ref, Book book, QWidget* parent = nullptr);
  QLineEdit* identifierField() const { return m_identifier; }
  QComboBox* roleChooser() const { return m_role; }
  QLabel* errorLabel() const { return m_error; }
  QPushButton* sendButton() const { return m_send; }
  bool isSubmitting() const { return m_submitting; }
  void submit();

 private:
  static QCoro::Task<void> _submit(QPointer<InviteCollaboratorDialog> self, std::shared_ptr<state::Ref> ref,
                                   Uuid bookId, QString identifier, BookCollaboratorRole role, QString bookTitle);
  void setSubmitting(bool submitting);

  std::shared_ptr<state::Ref> m_ref;
  Book m_book;
  QLineEdit* m_identifier = nullptr;
  QComboBox* m_role = nullptr;
  QLabel* m_roleDescription = nullptr;
  QLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_send = nullptr;
  bool m_submitting = false;
};

}  // namespace qv
