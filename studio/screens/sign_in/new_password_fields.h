#pragma once

#include <QWidget>

#include <vector>

class QLabel;

namespace qv {

class PasswordField;

// A new password and its confirmation, with the rules the new password must pass marked as the author
// types and a line when the two differ. Setting a password after a forced change and after a reset
// both take it.
class NewPasswordFields : public QWidget {
  Q_OBJECT
 public:
  explicit NewPasswordFields(QWidget* parent = nullptr);

  PasswordField* passwordField() const { return m_password; }
  PasswordField* confirmationField() const { return m_confirmation; }
  QLabel* mismatchLabel() const { return m_mismatch; }
  QString password() const;
  // The marks of the requirements, in display order: true when met.
  std::vector<bool> requirementMarks() const;
  // Every rule passes and the confirmation is the same text.
  bool isValid() const;
  // Both fields empty and their text hidden again.
  void clear();

 signals:
  // Either text changed.
  void changed();

 private:
  void render();

  PasswordField* m_password;
  PasswordField* m_confirmation;
  std::vector<QLabel*> m_requirementIcons;
  std::vector<QLabel*> m_requirementLabels;
  QLabel* m_mismatch;
};

}  // namespace qv
