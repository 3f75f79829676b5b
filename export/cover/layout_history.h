#pragma once

// Undo and redo over whole values of a layout (a cover composition, a comic or picture-book
// document): each step keeps the value as it was. Values are immutable, so a copy is the step.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

template <typename T>
class LayoutHistory {
 public:
  static constexpr std::size_t kLimit = 50;

  // Keeps `current` as the newest undo step (the oldest goes beyond the limit) and forgets what could
  // be redone.
  void checkpoint(const T& current) {
    m_undo.push_back(current);
    if (m_undo.size() > kLimit) m_undo.erase(m_undo.begin());
    m_redo.clear();
  }
  // The newest undo step, `current` becoming the newest redo step; none when there is nothing to undo.
  std::optional<T> undo(const T& current) {
    if (m_undo.empty()) return std::nullopt;
    m_redo.push_back(current);
    T previous = std::move(m_undo.back());
    m_undo.pop_back();
    return previous;
  }
  // The mirror of undo; the undo stack is not trimmed here.
  std::optional<T> redo(const T& current) {
    if (m_redo.empty()) return std::nullopt;
    m_undo.push_back(current);
    T next = std::move(m_redo.back());
    m_redo.pop_back();
    return next;
  }
  bool canUndo() const { return !m_undo.empty(); }
  bool canRedo() const { return !m_redo.empty(); }
  std::size_t undoDepth() const { return m_undo.size(); }
  void clear() {
    m_undo.clear();
    m_redo.clear();
  }

 private:
  std::vector<T> m_undo;
  std::vector<T> m_redo;
};

}  // namespace qv
