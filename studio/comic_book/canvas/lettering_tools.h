#pragma once

// The lettering tools of the comic studio: one line of the script (dialogue, a caption or a sound
// effect) placed as a new lettering element of the chosen kind, and a placeholder of each kind with
// one click. The whole typed text, trimmed, becomes the element's text; the studio places it.

#include "export/fixed_layout/comic_element_data.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace qv {

struct LetteringToolsCallbacks {
  // A placeholder element: its kind, and neither asset nor script text.
  std::function<void(ComicElementType, const std::optional<QString>& assetId, const std::optional<QString>& scriptText)>
      insert{};
  // A line of the script placed as an element of the kind.
  std::function<void(ComicElementType, const QString& text)> placeScriptLine{};
};

class LetteringTools : public QScrollArea {
  Q_OBJECT

 public:
  explicit LetteringTools(LetteringToolsCallbacks callbacks, QWidget* parent = nullptr);

  QPlainTextEdit* scriptField() const { return m_script; }
  QComboBox* typeChoice() const { return m_type; }
  QPushButton* placeButton() const { return m_place; }
  // A placeholder button by its label ("Speech balloon", "Caption", "Sound effect", "Page text").
  QPushButton* placeholderButton(const QString& label) const;
  ComicElementType letteringType() const { return m_chosen; }

 private:
  LetteringToolsCallbacks m_callbacks;
  ComicElementType m_chosen = ComicElementType::balloon;
  QPlainTextEdit* m_script;
  QComboBox* m_type;
  QPushButton* m_place;
};

}  // namespace qv
