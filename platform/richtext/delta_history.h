#pragma once

#include "platform/richtext/delta.h"

#include <optional>
#include <vector>

namespace qv {

// Undo and redo of Delta changes. Each step stores the change that takes the document back; steps are
// rewritten over changes that are not undoable (silent rewrites), so undo never breaks what they did.
// It stays apart from the studio's snapshot UndoStack because its steps are inverse changes, not
// snapshots: merging composes two changes into one, and remote or silent edits move every stored step
// (`transform`), which a snapshot history cannot do.
class DeltaHistory {
 public:
  explicit DeltaHistory(int maxDepth = 100) : m_maxDepth(maxDepth) {}

  // Records `change` applied to `before`; with merge it joins the newest step (typing a word).
  void record(const Delta& change, const Delta& before, bool merge);
  // Moves every stored step past `change`, which happened after them and is not undoable.
  void transform(const Delta& change);
  // The change that undoes the newest step of the document `current`; the step moves to redo.
  std::optional<Delta> undo(const Delta& current);
  std::optional<Delta> redo(const Delta& current);

  bool canUndo() const { return !m_undo.empty(); }
  bool canRedo() const { return !m_redo.empty(); }
  void clear();

 private:
  int m_maxDepth;
  std::vector<Delta> m_undo;
  std::vector<Delta> m_redo;
};

}  // namespace qv
