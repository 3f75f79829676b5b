#pragma once

#include "export/screenplay/script_document.h"
#include "studio/components/canvas/undo_stack.h"

#include <optional>

namespace qv {

class Clock;
class ScriptProfileRules;

// The editing state of one open screenplay: the document, the focused element and up to 100 undo
// steps. A plain value holder that notifies nobody: whoever calls an operation refreshes its views.
// Every operation accepts ids naming no element and positions out of range by doing nothing.
class ScriptEditorController {
 public:
  static constexpr std::size_t kMaxUndoSteps = 100;

  // Focuses the first element. `clock` mints the ids of added elements and must outlive the controller.
  ScriptEditorController(ScriptDocument document, const Clock& clock);

  const ScriptDocument& document() const { return m_document; }
  const ScriptProfileRules& rules() const { return *m_rules; }
  const std::optional<QString>& focusedBlockId() const { return m_focusedBlockId; }
  // -1 without focus.
  int focusedIndex() const;
  bool canUndo() const { return m_history.canUndo(); }
  bool canRedo() const { return m_history.canRedo(); }
  std::size_t undoDepth() const { return m_history.undoDepth(); }

  void focusBlock(const QString& id);
  // Wraps from the last element to the first and back; without focus it counts from the first.
  void moveFocus(int delta);
  void replaceText(const QString& id, const QString& text);
  void changeType(const QString& id, ScriptElementType type);
  void cycleTypeForward();
  void cycleTypeBackward();
  // Replaces the element with this id by `block` (normally a copy of it with new metadata).
  void updateBlock(const QString& id, const ScriptBlock& block);
  // A new element of the type that follows this one's, right after it, focused.
  void insertNewBlockAfter(const QString& id);
  // A new empty element at `index` clamped to 0..size, focused.
  void insertBlockAt(int index, ScriptElementType type);
  void duplicateBlock(const QString& id);
  void removeBlock(const QString& id);
  void moveBlock(const QString& id, int delta);
  // Moves the scene opened by `id` (with every element up to the next opener) so that it becomes scene
  // `toIndex`. Elements before the first opener never move.
  void moveScene(const QString& id, int toIndex);
  void undo();
  void redo();

 private:
  struct EditorSnapshot {
    ScriptDocument document;
    std::optional<QString> focusedBlockId;
  };

  int _indexOf(const QString& id) const;
  // `formed` when no element has it, else the first free of formed-2, formed-3, …
  QString _uniqueId(const QString& formed) const;
  EditorSnapshot _snapshot() const;
  void _restore(const EditorSnapshot& snapshot);
  void _checkpoint();
  void _replaceBlocks(std::vector<ScriptBlock> blocks);

  const Clock& m_clock;
  ScriptDocument m_document;
  const ScriptProfileRules* m_rules;
  std::optional<QString> m_focusedBlockId;
  UndoStack<EditorSnapshot> m_history{kMaxUndoSteps};
};

}  // namespace qv
