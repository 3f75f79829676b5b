#pragma once

#include <QLineEdit>

class QAction;

namespace qv {

// A one-line password field: obscured, with an eye button that shows or hides the text, accepting
// only letters A-Z and a-z, digits and the password special characters.
class PasswordField : public QLineEdit {
  Q_OBJECT
 public:
  explicit PasswordField(QWidget* parent = nullptr);
  bool isTextShown() const { return echoMode() == QLineEdit::Normal; }
  void setTextShown(bool shown);
  QAction* toggleAction() const { return m_toggle; }

 private:
  QAction* m_toggle;
};

}  // namespace qv
