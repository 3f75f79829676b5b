/*
 * Keeps two stacks of inverse changes for undo and redo, with the newest step at the back. The
 * newest step of each stack applies to the current document, and each older one to the document
 * left by the step above it. The caller applies the change that undo or redo returns.
 */
#include "platform/richtext/delta_history.h"

namespace qv {

namespace {

void transformStack(std::vector<Delta>& stack, Delta change) {
  // Goes from newest to oldest, because change must be carried past each step before it fits the
  // document the older one expects. The opposite priorities make both sides agree on the order of
  // inserts at one position.
  for (auto i = qsizetype(stack.size()) - 1; i >= 0; --i) {
    // Both transforms need the step as it was before rewriting.
    const Delta old = stack[size_t(i)];
    stack[size_t(i)] = change.transform(old, true);
    change = old.transform(change, false);
    if (stack[size_t(i)].isEmpty()) stack.erase(stack.begin() + i);
  }
}

}  // namespace

void DeltaHistory::record(const Delta& change, const Delta& before, bool merge) {
  if (change.isEmpty()) return;
  Delta undoChange = change.invert(before);
  // Redo steps apply to a document that this change has replaced.
  m_redo.clear();
  if (merge && !m_undo.empty()) {
    // The newer change is undone first. After typing "a" and then "b", [retain 1, delete 1]
    // composed with [delete 1] gives [delete 2].
    m_undo.back() = undoChange.compose(m_undo.back());
    return;
  }
  m_undo.push_back(std::move(undoChange));
  if (int(m_undo.size()) > m_maxDepth) m_undo.erase(m_undo.begin());
}

void DeltaHistory::transform(const Delta& change) {
  transformStack(m_undo, change);
  transformStack(m_redo, change);
}

std::optional<Delta> DeltaHistory::undo(const Delta& current) {
  if (m_undo.empty()) return std::nullopt;
  Delta step = std::move(m_undo.back());
  m_undo.pop_back();
  // Inverted against the document before the step is applied, so current must not include it yet.
  m_redo.push_back(step.invert(current));
  return step;
}

std::optional<Delta> DeltaHistory::redo(const Delta& current) {
  if (m_redo.empty()) return std::nullopt;
  Delta step = std::move(m_redo.back());
  m_redo.pop_back();
  m_undo.push_back(step.invert(current));
  return step;
}

void DeltaHistory::clear() {
  m_undo.clear();
  m_redo.clear();
}

}  // namespace qv
