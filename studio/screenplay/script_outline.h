#pragma once

#include "export/screenplay/script_document.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}
struct Theme;
class OutlineSceneRow;

// The numbered scene openers (scene headings, acts, scenes) of a script. Changes nothing itself: a
// tapped row and the move buttons go to the host, which moves the editor's focus or the scene
// (ScriptEditorController::moveScene) and hands the panel the new script.
class ScriptOutline : public QWidget {
  Q_OBJECT
 public:
  using SelectCallback = std::function<void(const QString& blockId)>;
  // The opener's id and the row the scene should become (0-based among the rows).
  using MoveCallback = std::function<void(const QString& blockId, int toIndex)>;

  ScriptOutline(std::shared_ptr<state::Ref> ref, ScriptDocument document, std::optional<QString> selectedBlockId,
                SelectCallback onSelect, MoveCallback onMove, QWidget* parent = nullptr);

  // Shows another script or selection; the rows are built again.
  void setDocument(ScriptDocument document, std::optional<QString> selectedBlockId);

  QList<OutlineSceneRow*> rows() const;
  // "Scene headings appear here." when the script has no opener, else hidden.
  QLabel* emptyLabel() const { return m_empty; }

 private:
  void rebuild();

  std::shared_ptr<state::Ref> m_ref;
  ScriptDocument m_document;
  std::optional<QString> m_selected;
  SelectCallback m_onSelect;
  MoveCallback m_onMove;
  QLabel* m_empty = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_rowsBox = nullptr;
  QVBoxLayout* m_rows = nullptr;
};

// One row: the number, the opener's text and the two move buttons.
class OutlineSceneRow : public QFrame {
  Q_OBJECT
 public:
  OutlineSceneRow(const Theme& theme, const ScriptBlock& block, int index, int count, bool selected,
                  ScriptOutline::SelectCallback onSelect, ScriptOutline::MoveCallback onMove, QWidget* parent = nullptr);

  const QString& blockId() const { return m_blockId; }
  bool isSelected() const { return m_selected; }
  QLabel* numberLabel() const { return m_number; }
  QLabel* textLabel() const { return m_text; }
  QToolButton* upButton() const { return m_up; }
  QToolButton* downButton() const { return m_down; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_blockId;
  bool m_selected;
  ScriptOutline::SelectCallback m_onSelect;
  QLabel* m_number = nullptr;
  QLabel* m_text = nullptr;
  QToolButton* m_up = nullptr;
  QToolButton* m_down = nullptr;
};

}  // namespace qv
