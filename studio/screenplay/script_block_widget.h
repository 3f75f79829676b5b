#pragma once

#include "export/screenplay/script_block.h"
#include "export/screenplay/script_element_layout.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QTextEdit;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class ScriptProfileRules;
struct Theme;

// The field of one script element on the editor's page: its text in the script font, placed and
// aligned by its type's layout, optionally headed by the type label with a menu to change the type,
// and followed by name completions for cues and scene headings. It holds no script state: every edit
// goes out through the callbacks.
class ScriptBlockWidget : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    ScriptBlock block;
    const ScriptProfileRules* rules = nullptr;
    bool focused = false;
    bool showLabel = true;
    QStringList characterNames{};
    QStringList locationNames{};
  };
  struct Callbacks {
    std::function<void(const QString&)> onTextChanged{};
    std::function<void()> onFocus{};
    std::function<void(ScriptElementType)> onTypeSelected{};
    std::function<void(const QString&)> onSubmitted{};
    std::function<void(const QString&)> onSuggestionPicked{};
  };

  static constexpr int kPixelsPerInch = 72;

  ScriptBlockWidget(std::shared_ptr<state::Ref> ref, Inputs inputs, Callbacks callbacks, QWidget* parent = nullptr);

  // The editor rebuilt the element: follows a changed text or type, and takes keyboard focus when it
  // has just become the focused element.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return m_inputs; }

  QTextEdit* textField() const { return m_text; }
  QWidget* labelRow() const { return m_labelRow; }
  QToolButton* typeMenuButton() const { return m_typeButton; }
  QStringList shownSuggestions() const { return m_shownSuggestions; }
  ScriptElementLayout effectiveLayout() const;

  // The layout of the type in the profile; a type the profile has none for sits at the margin, left
  // aligned, as typed.
  static ScriptElementLayout layoutOf(ScriptElementType type, const ScriptProfileRules& rules);
  // The block's text, in capitals when its layout asks for them.
  static QString displayText(const ScriptBlock& block, const ScriptProfileRules& rules);
  // Names that start with the typed text (case aside) without being equal to it, in list order.
  static QStringList completions(ScriptElementType type, const QString& text, const QStringList& characterNames,
                                 const QStringList& locationNames);
  // The colour of the element text on the page, under `theme`.
  static QColor textColor(const Theme& theme);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _applyLayout();
  void _applyText(const QString& text);
  void _refreshLabelRow();
  void _refreshCompletions();
  void _fitHeight();
  void _requestKeyboardFocus();
  bool _submitsAtEnd(const QKeyEvent* event) const;

  std::shared_ptr<state::Ref> m_ref;
  Inputs m_inputs;
  Callbacks m_callbacks;
  QWidget* m_labelRow = nullptr;
  QLabel* m_label = nullptr;
  QToolButton* m_typeButton = nullptr;
  QTextEdit* m_text = nullptr;
  QWidget* m_chips = nullptr;
  QStringList m_shownSuggestions;
  bool m_applying = false;
};

}  // namespace qv
