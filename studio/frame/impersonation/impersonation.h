#pragma once

// Viewing the studio as another author: starting and ending it, the author search dialog and the
// strip that says whose account is in use.

#include "client/protocol/definitions/author_profile.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qv {

class AuthorSearchState;
class AvatarImageLoader;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// Tells the server (its failure changes nothing), switches the profile in use, and reloads the
// profile and the current project for the viewed author.
QCoro::Task<void> startImpersonation(std::shared_ptr<state::Ref> ref, AuthorProfile profile);
// Back to the signed-in author; the server is not told.
void stopImpersonation(state::Ref& ref);

class ImpersonateAuthorDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  explicit ImpersonateAuthorDialog(state::Ref& ref);
  ~ImpersonateAuthorDialog() override;

  QLineEdit* searchField() const { return m_field; }
  QListWidget* resultList() const { return m_list; }
  // The text of the results area while it shows a message rather than the list or the spinner.
  QLabel* messageLabel() const { return m_message; }
  AuthorSearchState& searchState() { return *m_search; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  // Puts each row's picture in place once the shared loader has it.
  void updateAvatars();
  QCoro::Task<void> _impersonate(AuthorProfile profile);

  std::shared_ptr<state::Ref> m_ref;
  QLineEdit* m_field;
  QStackedWidget* m_area;
  QLabel* m_message;
  QListWidget* m_list;
  QWidget* m_loading;
  std::unique_ptr<AuthorSearchState> m_search;
  QPointer<AvatarImageLoader> m_avatars;
};

// Shows the dialog over `anchor`'s window and completes when it closes.
QCoro::Task<void> showImpersonateAuthorDialog(QWidget* anchor, std::shared_ptr<state::Ref> ref);

class ImpersonationBanner : public QWidget {
  Q_OBJECT
 public:
  explicit ImpersonationBanner(state::Ref& ref, QWidget* parent = nullptr);

  QLabel* textLabel() const { return m_text; }
  QPushButton* exitButton() const { return m_exit; }
  // The whole sentence as plain text, before any cut for width.
  QString fullText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void fitText();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QLabel* m_text;
  QPushButton* m_exit;
  QString m_penName;
};

}  // namespace qv
