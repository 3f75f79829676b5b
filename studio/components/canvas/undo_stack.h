#pragma once

// The undo history of an editor that keeps whole snapshots of what it edits (a canvas's content, a
// script's blocks). Before each change the editor records the snapshot it had; undo hands back the
// one to restore. Changes carrying the same non-zero gesture id as the step before them join that
// step, so a drag or a run of nudges of one press is undone at once. The clean mark remembers the
// step that matches what was last saved: the editor has unsaved changes whenever it is not there.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace qv {

template <class Snapshot>
class UndoStack {
 public:
  explicit UndoStack(std::size_t limit = 100) : m_limit(limit > 0 ? limit : 1) {}

  // Records `before`, the state ahead of a change, as a new step, or, when `gesture` is non-zero and
  // the same as the last recorded step's, keeps that step (which already holds the state before the
  // gesture began). Clears what could be redone.
  void record(Snapshot before, std::uint64_t gesture = 0) {
    const bool joins = gesture != 0 && gesture == m_lastGesture && !m_undo.empty() && m_redo.empty();
    if (m_clean && *m_clean > m_undo.size()) m_clean.reset();  // the saved state was undone and is now lost
    m_redo.clear();
    m_lastGesture = gesture;
    if (joins) {
      if (m_clean == m_undo.size()) m_clean.reset();  // the saved state lay inside the gesture
      return;
    }
    m_undo.push_back(std::move(before));
    if (m_undo.size() > m_limit) {
      m_undo.pop_front();
      if (m_clean) m_clean = *m_clean == 0 ? std::nullopt : std::optional<std::size_t>(*m_clean - 1);
    }
  }
  // Ends the present gesture: the next record starts a step of its own whatever its id.
  void endGesture() { m_lastGesture = 0; }

  bool canUndo() const { return !m_undo.empty(); }
  bool canRedo() const { return !m_redo.empty(); }
  std::size_t undoDepth() const { return m_undo.size(); }
  std::size_t redoDepth() const { return m_redo.size(); }

  // The state to restore, with `current` kept for redo; nothing when there is nothing to undo.
  std::optional<Snapshot> undo(Snapshot current) {
    if (m_undo.empty()) return std::nullopt;
    m_lastGesture = 0;
    m_redo.push_back(std::move(current));
    Snapshot previous = std::move(m_undo.back());
    m_undo.pop_back();
    return previous;
  }
  std::optional<Snapshot> redo(Snapshot current) {
    if (m_redo.empty()) return std::nullopt;
    m_lastGesture = 0;
    m_undo.push_back(std::move(current));
    Snapshot next = std::move(m_redo.back());
    m_redo.pop_back();
    return next;
  }

  // The present state is what was saved.
  void markClean() { m_clean = m_undo.size(); }
  // The present state matches the last markClean (after undoing and redoing back to it, too).
  bool isClean() const { return m_clean == m_undo.size(); }
  void clear() {
    m_undo.clear();
    m_redo.clear();
    m_clean.reset();
    m_lastGesture = 0;
  }

 private:
  std::size_t m_limit;
  std::deque<Snapshot> m_undo, m_redo;
  // The undo depth at which the saved state stands; none once that state can no longer be reached.
  std::optional<std::size_t> m_clean = std::size_t(0);
  std::uint64_t m_lastGesture = 0;
};

}  // namespace qv
