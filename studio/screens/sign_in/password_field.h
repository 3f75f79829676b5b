#pragma once

#include <QLineEdit>

class QAction;

namespace qv {

// A one-line password field: obscured, with an eye button that shows or hides the text, accepting
// every printable character (a password set elsewhere may hold any of them) and nothing else.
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
