/*
 * Edits a cover composition, with selection and undo. Edits build a new composition and hand it to
 * mutate(), which ignores an equal one, records what undo needs, swaps it in and emits changed().
 * Edits without a checkpoint form a gesture: the composition before the first of them waits in
 * m_gestureStart until commitGesture() puts it in the history, so a whole drag is one undo step.
 */
#include "studio/components/cover_designer/cover_composer_controller.h"

#include <algorithm>

namespace qv {

// Numbers one surface's elements from 0 without gaps, keeping their stacking. Indices are sorted,
// not elements, so the list's own order stays; equal sort orders go by list position. Orders 5, 2,
// 5 become 1, 0, 2.
void renumberCoverSurface(std::vector<CoverElement>& elements, CoverSurface surface) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (coverElementBase(elements[i]).surface == surface) places.push_back(i);
  }
  std::vector<std::size_t> stacked = places;
  std::stable_sort(stacked.begin(), stacked.end(), [&](std::size_t a, std::size_t b) {
    return coverElementBase(elements[a]).sortOrder < coverElementBase(elements[b]).sortOrder;
  });
  for (std::size_t order = 0; order < stacked.size(); ++order) {
    std::visit([&](auto& e) { e.sortOrder = std::int64_t(order); }, elements[stacked[order]]);
  }
}

CoverComposerController::CoverComposerController(const CoverComposition& start, bool untouchedTemplate,
                                                 std::function<QString()> newId, QObject* parent)
    : QObject(parent),
      m_composition(start.validated()),
      m_untouchedTemplate(untouchedTemplate),
      m_newId(std::move(newId)) {}

std::optional<CoverElement> CoverComposerController::element(const std::optional<QString>& id) const {
  if (!id) return std::nullopt;
  for (const CoverElement& e : m_composition.elements) {
    if (coverElementBase(e).id == *id) return e;
  }
  return std::nullopt;
}

void CoverComposerController::selectElement(const std::optional<QString>& id) {
  // An unknown id leaves the selection as it was; an empty one clears it.
  if (id && !element(id)) return;
  if (id == m_selectedId) return;
  m_selectedId = id;
  emit changed();
}

void CoverComposerController::updateElement(const CoverElement& changed, bool checkpoint) {
  const QString& id = coverElementBase(changed).id;
  std::vector<CoverElement> elements = m_composition.elements;
  const auto old = std::find_if(elements.begin(), elements.end(),
                                [&](const CoverElement& e) { return coverElementBase(e).id == id; });
  if (old == elements.end() || *old == changed) return;
  const CoverSurface from = coverElementBase(*old).surface;
  const CoverSurface to = coverElementBase(changed).surface;
  *old = changed;
  // A move leaves a gap on the old surface and may repeat a sort order on the new one, so both are
  // renumbered.
  if (from != to) {
    renumberCoverSurface(elements, from);
    renumberCoverSurface(elements, to);
  }
  mutate(m_composition.copyWith({.elements = std::move(elements)}), checkpoint);
}

void CoverComposerController::updateComposition(const CoverComposition& next, bool checkpoint) {
  // The held composition was validated too, so validating before the comparison keeps a mere
  // normalisation from counting as an edit.
  CoverComposition validated = next.validated();
  if (validated == m_composition) return;
  mutate(std::move(validated), checkpoint);
}

void CoverComposerController::removeSelected() {
  const std::optional<CoverElement> selected = selectedElement();
  if (!selected) return;
  const CoverSurface surface = coverElementBase(*selected).surface;
  std::vector<CoverElement> elements;
  for (const CoverElement& e : m_composition.elements) {
    if (coverElementBase(e).id != *m_selectedId) elements.push_back(e);
  }
  // Closes the gap: of orders 0, 1, 2, removing the middle one leaves 0, 1.
  renumberCoverSurface(elements, surface);
  CoverComposition next = m_composition;
  next.elements = std::move(elements);
  mutate(std::move(next), true);  // the selection goes with its element
}

void CoverComposerController::commitGesture() {
  if (!m_gestureStart) return;
  m_history.checkpoint(*m_gestureStart);
  m_gestureStart.reset();
  emit changed();
}

void CoverComposerController::undo() {
  // An open gesture becomes a history entry first, so undo goes back to the state before it began.
  commitGesture();
  if (std::optional<CoverComposition> previous = m_history.undo(m_composition)) restore(std::move(*previous));
}

void CoverComposerController::redo() {
  if (std::optional<CoverComposition> next = m_history.redo(m_composition)) restore(std::move(*next));
}

void CoverComposerController::mutate(CoverComposition next, bool checkpoint) {
  if (next == m_composition) return;
  // Stays false from here on, even when undo brings the starting composition back.
  m_untouchedTemplate = false;
  if (checkpoint) {
    // The open gesture goes in first to keep the history in order. After a drag from A to B, a
    // checkpointed edit to C records A, then B.
    commitGesture();
    m_history.checkpoint(m_composition);
  } else if (!m_gestureStart) {
    m_gestureStart = m_composition;
  }
  m_composition = std::move(next);
  dropVanishedSelection();  // before listeners look at the selection
  emit changed();
}

// Bypasses mutate(), as a step through the history must not record a checkpoint of its own.
void CoverComposerController::restore(CoverComposition composition) {
  m_composition = std::move(composition);
  m_untouchedTemplate = false;
  dropVanishedSelection();
  emit changed();
}

// An undo or an edit can take the selected element away, and the selection must not name one that
// no longer exists.
void CoverComposerController::dropVanishedSelection() {
  if (m_selectedId && !element(m_selectedId)) m_selectedId.reset();
}

}  // namespace qv
