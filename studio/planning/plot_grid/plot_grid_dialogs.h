#pragma once

// The plain dialogs of the plot grid: a new thread's name, a thread's name or its deletion, and the
// note of one cell. Each shows the text it was given, so a write that failed can open it again with
// what the author typed.

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"
#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "studio/planning/plot_grid/plot_grid_model.h"
#endif

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv {

// "New plot thread": the field's text on "Create" or Enter, nothing on "Cancel".
class _NameDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  explicit _NameDialog(const Theme& theme, const QString& text = {}, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<QString>> ask(Theme theme, QWidget* anchor, QString text);
  QLineEdit* field() const { return m_field; }

 private:
  QLineEdit* m_field;
};

// "Edit thread": Save closes with the trimmed name, Delete with the delete choice, Cancel with nothing.
class _EditThreadDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  _EditThreadDialog(const Theme& theme, const QString& name, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<_ThreadEditResult>> ask(Theme theme, QWidget* anchor, QString name);
  QLineEdit* field() const { return m_field; }
  QPushButton* deleteButton() const { return m_delete; }

 private:
  QLineEdit* m_field;
  QPushButton* m_delete;
};

// A cell's note: Save closes with the text as typed (empty clears the cell), Cancel with nothing.
class _EditCellDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  _EditCellDialog(const Theme& theme, const QString& title, const QString& note, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<QString>> ask(Theme theme, QWidget* anchor, QString title, QString note);
  QPlainTextEdit* field() const { return m_field; }

 private:
  QPlainTextEdit* m_field;
};

}  // namespace qv
