#pragma once

// A row of formatting buttons over one rich-text field, made of the buttons asked for, in the order
// given. Keys: "undo", "redo", "font", "size", "bold", "italic", "underline", "strike", "color",
// "background", "script:sub", "script:super", "clean", "header", "list:ordered", "list:bullet",
// "list:checked", "blockquote", "indent:+1", "indent:-1", "link", and "|" for a thin divider between groups.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>

class QAbstractButton;
class QLineEdit;

namespace qv {

class RichTextEditor;
struct Theme;

class RichTextToolbar : public QWidget {
  Q_OBJECT
 public:
  RichTextToolbar(const Theme& theme, RichTextEditor* editor, const QStringList& keys, QWidget* parent = nullptr);

  // The button or picker of a key, for tests; null when the toolbar has none.
  QWidget* control(const QString& key) const;
  QStringList keys() const { return m_keys; }
  QLineEdit* linkField() const { return m_linkField; }

 private:
  void _add(const Theme& theme, const QString& key);

  QPointer<RichTextEditor> m_editor;
  QStringList m_keys;
  std::map<QString, QWidget*> m_controls;
  QLineEdit* m_linkField = nullptr;
};

}  // namespace qv
