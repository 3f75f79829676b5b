#pragma once

// What a tab shows in place of its editor: the spinner while its record loads, or a centred text
// (a missing record, a failed load, an editor that is not in this version).

#include <QString>
#include <QWidget>

class QLabel;

namespace qv {

struct Theme;

// The light tab background with a spinner in its centre.
class WorkspaceTabLoading : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceTabLoading(const Theme& theme, QWidget* parent = nullptr);
};

// The light tab background with a centred text (a missing record, a failed load, a placeholder).
class WorkspaceTabMessage : public QWidget {
  Q_OBJECT
 public:
  WorkspaceTabMessage(const Theme& theme, const QString& text, QWidget* parent = nullptr);
  QString text() const;

 private:
  QLabel* m_label;
};

}  // namespace qv
