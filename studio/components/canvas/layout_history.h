#pragma once

// The undo history of the fixed-layout editors (the cover designer, comic and picture-book pages):
// the kit's undo stack over whole layout values, fifty steps deep, one step per checkpoint. The owner
// gives the copy operation: every value that enters or leaves the stacks goes through it, so neither
// the stacks nor the editor ever share a mutable value. Immutable values pass the identity (a plain
// copy), which is the default.

#include "studio/components/canvas/undo_stack.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace qv {

template <typename T>
class LayoutHistory : private UndoStack<T> {
 public:
  static constexpr std::size_t kLimit = 50;
  using Clone = std::function<T(const T&)>;

  explicit LayoutHistory(Clone clone = {}) : UndoStack<T>(kLimit), m_clone(std::move(clone)) {}

  // Keeps a copy of `current` as the newest undo step and forgets what could be redone. Beyond the
  // limit the single oldest step goes.
  void checkpoint(const T& current) { this->record(copy(current)); }
  // A copy of the value to show after one undo step, with a copy of `current` kept for redo; none,
  // and nothing changed, when there is nothing to undo.
  std::optional<T> undo(const T& current) {
    if (!canUndo()) return std::nullopt;
    std::optional<T> previous = UndoStack<T>::undo(copy(current));
    return copy(*previous);
  }
  // The same the other way. The step `current` becomes is kept whatever the limit: only a
  // checkpoint trims the undo steps.
  std::optional<T> redo(const T& current) {
    if (!canRedo()) return std::nullopt;
    std::optional<T> next = UndoStack<T>::redo(copy(current));
    return copy(*next);
  }

  using UndoStack<T>::canUndo;
  using UndoStack<T>::canRedo;
  using UndoStack<T>::undoDepth;
  using UndoStack<T>::redoDepth;
  using UndoStack<T>::clear;
  using UndoStack<T>::markClean;
  using UndoStack<T>::isClean;

 private:
  T copy(const T& value) const { return m_clone ? m_clone(value) : value; }

  Clone m_clone;
};

}  // namespace qv
