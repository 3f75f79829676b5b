#pragma once

// The formatting buttons above the manuscript: font and size, inline styles and colour, alignment,
// headings, lists and the footnote button, in that order of groups. Bound to one scene's editor at a
// time; in read-only mode no button changes anything.

#include "platform/richtext/rich_text_editor.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace qv {

struct Theme;

// Families of the fonts that ship among the assets, in the order the picker offers them.
QStringList bundledFontFamilies();
// Point sizes the size picker offers.
QStringList fontSizeChoices();

class FormattingToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit FormattingToolbar(const Theme& theme, QWidget* parent = nullptr);

  void bind(RichTextEditor* editor);
  RichTextEditor* boundEditor() const { return m_editor; }
  void setReadOnly(bool readOnly);
  void setOnFootnote(std::function<void()> onFootnote) { m_onFootnote = std::move(onFootnote); }

  // Buttons by their format key ("bold", "align:center", "list:bullet", "footnote"), for tests.
  QAbstractButton* button(const QString& key) const;
  // The arrows that scroll the strip sideways when it does not fit.
  QToolButton* scrollLeftButton() const { return m_left; }
  QToolButton* scrollRightButton() const { return m_right; }
  QComboBox* fontPicker() const { return m_font; }
  QComboBox* sizePicker() const { return m_size; }
  QComboBox* headingPicker() const { return m_heading; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* _addToggle(QHBoxLayout* row, const QString& key, const QString& icon, const QString& tip);
  void _addDivider(QHBoxLayout* row);
  void _toggle(const QString& key);
  void _apply(const std::string& key, const class QVariant& value);
  void _refresh();
  void _updateArrows();
  bool _canEdit() const;

  QPointer<RichTextEditor> m_editor;
  QMetaObject::Connection m_selectionConnection;
  QMetaObject::Connection m_changeConnection;
  QColor m_iconColor;  // the buttons' icons
  bool m_readOnly = false;
  bool m_refreshing = false;
  QScrollArea* m_scroll = nullptr;
  QToolButton* m_left = nullptr;
  QToolButton* m_right = nullptr;
  QComboBox* m_font = nullptr;
  QComboBox* m_size = nullptr;
  QComboBox* m_heading = nullptr;
  std::map<QString, QAbstractButton*> m_buttons;
  std::function<void()> m_onFootnote;
};

}  // namespace qv
