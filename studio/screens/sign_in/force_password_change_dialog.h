#pragma once

#include "studio/components/dialogs/overlay_dialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class Client;
class NewPasswordFields;
class PasswordField;
class SignInManager;

// Makes an author whose profile demands it set a new password before the studio opens, or sign out.
// It cannot be dismissed otherwise. Closes with true when the password was stored, false when the
// author signed out instead.
class ForcePasswordChangeDialog : public OverlayDialog {
  Q_OBJECT
 public:
  ForcePasswordChangeDialog(Client& client, SignInManager& session, QWidget* parent = nullptr);

  void fitTo(const QSize& window) override;

  PasswordField* newPasswordField() const { return m_password; }
  PasswordField* confirmationField() const { return m_confirmation; }
  QPushButton* submitButton() const { return m_submit; }
  QPushButton* signOutButton() const { return m_signOut; }
  QLabel* mismatchLabel() const { return m_mismatch; }
  QLabel* errorLabel() const { return m_errorLabel; }
  // The marks of the requirements, in display order: true when met.
  std::vector<bool> requirementMarks() const;

  bool _isValid() const;
  void _submit();
  void _signOutInstead();

 private:
  void render();
  QCoro::Task<void> submitTask(QString password);
  QCoro::Task<void> signOutTask();

  Client& m_client;
  SignInManager& m_session;
  QWidget* m_card;
  NewPasswordFields* m_fields;
  PasswordField* m_password;
  PasswordField* m_confirmation;
  QLabel* m_mismatch;
  QLabel* m_errorLabel;
  QPushButton* m_submit;
  QPushButton* m_signOut;
  QWidget* m_spinner;
  bool _submitting = false;
  std::optional<QString> _error;
};

}  // namespace qv
