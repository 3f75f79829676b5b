#pragma once

// The undo history of the fixed-layout editors (the cover designer, comic and picture-book pages):
// the kit's undo stack over whole layout values, fifty steps deep, one step per checkpoint. A layout
// value is immutable, so the copy a checkpoint keeps is the step.

#include "studio/components/canvas/undo_stack.h"

#include <cstddef>

namespace qv {

template <typename T>
class LayoutHistory : public UndoStack<T> {
 public:
  static constexpr std::size_t kLimit = 50;

  LayoutHistory() : UndoStack<T>(kLimit) {}

  // Keeps `current` as the newest undo step (the oldest goes beyond the limit) and forgets what could
  // be redone.
  void checkpoint(const T& current) { this->record(current); }
};

}  // namespace qv
