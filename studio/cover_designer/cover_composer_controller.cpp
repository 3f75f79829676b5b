/*
 * Holds the cover composition with its selection and undo history, and announces changes through
 * changed(). Adding, copying, reordering, updating and removing build a new state and hand it to
 * mutate(), which records history, swaps the state and drops a selection whose element is gone.
 * Steps sent without a checkpoint share one baseline until commitGesture() turns them into a
 * single undo step. Templates, undo and redo replace the composition without mutate(), so each of
 * those paths clears the untouched-starter flag and settles the selection itself.
 */
#include "studio/cover_designer/cover_composer_controller.h"

#include "client/protocol/definitions/illustration_asset.h"
#include "platform/core/errors.h"

#include <algorithm>

namespace qv {

// Rewrites the sort orders of one surface as 0, 1, 2 and so on, without moving elements in the
// list. Orders 5, 2, 9 become 1, 0, 2.
void renumberCoverSurface(std::vector<CoverElement>& elements, CoverSurface surface) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (coverElementBase(elements[i]).surface == surface) places.push_back(i);
  }
  std::vector<std::size_t> stacked = places;
  // Sorts list positions, not elements. The stable sort lets elements with equal orders keep their
  // list order.
  std::stable_sort(stacked.begin(), stacked.end(), [&](std::size_t a, std::size_t b) {
    return coverElementBase(elements[a]).sortOrder < coverElementBase(elements[b]).sortOrder;
  });
  for (std::size_t order = 0; order < stacked.size(); ++order) {
    std::visit([&](auto& e) { e.sortOrder = std::int64_t(order); }, elements[stacked[order]]);
  }
}

// The newId function must be callable, because addText(), addImage() and duplicateSelected() take
// their ids from it.
CoverComposerController::CoverComposerController(const CoverComposition& start, bool isUntouchedStarter,
                                                 std::function<QString()> newId, QObject* parent)
    : QObject(parent),
      m_composition(start.validated()),
      m_isUntouchedStarter(isUntouchedStarter),
      m_newId(std::move(newId)) {}

// Returns a copy, so a caller can change it freely; nothing takes effect until it goes back
// through updateElement().
std::optional<CoverElement> CoverComposerController::element(const std::optional<QString>& id) const {
  if (!id) return std::nullopt;
  for (const CoverElement& e : m_composition.elements) {
    if (coverElementBase(e).id == *id) return e;
  }
  return std::nullopt;
}

// Copies of one surface's elements, lowest sortOrder first, with list order deciding between
// equals.
std::vector<CoverElement> CoverComposerController::elementsFor(CoverSurface surface) const {
  std::vector<CoverElement> out;
  for (const CoverElement& e : m_composition.elements) {
    if (coverElementBase(e).surface == surface) out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const CoverElement& a, const CoverElement& b) {
    return coverElementBase(a).sortOrder < coverElementBase(b).sortOrder;
  });
  return out;
}

namespace {

// Keeps the concrete element type, so the caller can go on to fill in its own fields. With orders
// 0 to 2 in use, the count passed in is 3, the next free order.
template <typename Element>
Element onTop(Element e, const QString& id, CoverSurface surface, std::size_t order) {
  e.id = id;
  e.surface = surface;
  e.sortOrder = std::int64_t(order);
  return e;
}

}  // namespace

void CoverComposerController::addText(CoverSurface surface) {
  CoverTextElement text = onTop(CoverTextElement{}, m_newId(), surface, elementsFor(surface).size());
  text.text = QStringLiteral("Text");
  text.fontSizePt = 24;
  // On the spine the box is tall and the text gets a quarter turn, so the canvas lays its lines
  // out along the height.
  const bool spine = surface == CoverSurface::spine;
  text.x = spine ? 0.05 : 0.1;
  text.y = 0.1;
  text.width = spine ? 0.9 : 0.8;
  text.height = spine ? 0.8 : 0.2;
  text.rotationDegrees = spine ? 90 : 0;
  std::vector<CoverElement> elements = m_composition.elements;
  elements.push_back(text);
  // Set before mutate(), so listeners to its signal find the new element already selected. The id
  // is in the new list, so the selection survives the check there.
  m_selectedId = text.id;
  mutate(m_composition.copyWith({.elements = std::move(elements)}), true);
}

void CoverComposerController::addImage(CoverSurface surface, const IllustrationAsset& asset) {
  // Thrown before an id is taken or anything is changed.
  if (surface == CoverSurface::spine) {
    throw ArgumentError::forField(QStringLiteral("surface"), QStringLiteral("spine"),
                                  QStringLiteral("Spine image elements are not supported."));
  }
  CoverImageElement image = onTop(CoverImageElement{}, m_newId(), surface, elementsFor(surface).size());
  image.assetId = asset.id.toString();
  image.altTextOverride = asset.altText;
  image.x = 0.1;
  image.y = 0.1;
  image.width = 0.8;
  image.height = 0.8;
  std::vector<CoverElement> elements = m_composition.elements;
  elements.push_back(image);
  m_selectedId = image.id;
  mutate(m_composition.copyWith({.elements = std::move(elements)}), true);
}

// The copy goes directly after its original in the surface's order and becomes the selection.
void CoverComposerController::duplicateSelected() {
  const std::optional<CoverElement> selected = selectedElement();
  if (!selected) return;
  const CoverElementBase& base = coverElementBase(*selected);
  if (base.width > 1 || base.height > 1) return;  // no place on the surface for a shifted copy
  std::vector<CoverElement> list = elementsFor(base.surface);
  const auto at = std::find_if(list.begin(), list.end(),
                               [&](const CoverElement& e) { return coverElementBase(e).id == base.id; });
  CoverElement copy = *selected;
  const QString id = m_newId();
  std::visit(
      [&](auto& e) {
        e.id = id;
        // Shifts the copy but keeps it on the surface: x = 0.1 with width 0.8 becomes 0.12, while
        // x = 0.19 stops at 0.2. A size above 1 would put the upper bound below 0, which
        // std::clamp does not allow; the check above rules that out.
        e.x = std::clamp(e.x + 0.02, 0.0, 1 - e.width);
        e.y = std::clamp(e.y + 0.02, 0.0, 1 - e.height);
      },
      copy);
  list.insert(at + 1, std::move(copy));
  m_selectedId = id;
  replaceOrderedSurface(base.surface, std::move(list));
}

void CoverComposerController::moveElement(const QString& id, int delta) {
  const std::optional<CoverElement> moving = element(id);
  if (!moving || delta == 0) return;
  const CoverSurface surface = coverElementBase(*moving).surface;
  std::vector<CoverElement> list = elementsFor(surface);
  const auto from = std::find_if(list.begin(), list.end(),
                                 [&](const CoverElement& e) { return coverElementBase(e).id == id; }) -
                    list.begin();
  // Stops at either end: in a list of four, place 2 moved by 5 becomes 3. A layer already at the
  // end does not move, and no undo step is made.
  const auto to = std::clamp<std::ptrdiff_t>(from + delta, 0, std::ptrdiff_t(list.size()) - 1);
  if (from == to) return;
  CoverElement layer = list[std::size_t(from)];
  // After the erase, inserting at the target index puts the layer at that final place in both
  // directions. Moving A from 0 to 2 in A B C D gives B C D, then B C A D.
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(layer));
  m_selectedId = id;
  replaceOrderedSurface(surface, std::move(list));
}

void CoverComposerController::toggleLock(const QString& id) {
  std::optional<CoverElement> layer = element(id);
  if (!layer) return;
  // The flag flips, so updateElement() sees a difference and signals, which also announces the
  // selection set here.
  std::visit([](auto& e) { e.locked = !e.locked; }, *layer);
  m_selectedId = id;
  updateElement(*layer, true);
}

void CoverComposerController::applyTemplate(const CoverComposition& composition) {
  // Closes an open drag first, so the drag and the template become two undo steps in that order.
  commitGesture();
  CoverComposition next = composition.validated();
  m_history.checkpoint(m_composition);
  m_composition = std::move(next);
  m_selectedId.reset();
  m_isUntouchedStarter = false;
  emit changed();
}

// The given order becomes the sort order from 0 up. The surface's elements move to the end of the
// list, while those of other surfaces keep their relative order.
void CoverComposerController::replaceOrderedSurface(CoverSurface surface, std::vector<CoverElement> ordered) {
  std::vector<CoverElement> elements;
  for (const CoverElement& e : m_composition.elements) {
    if (coverElementBase(e).surface != surface) elements.push_back(e);
  }
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    std::visit([&](auto& e) { e.sortOrder = std::int64_t(i); }, ordered[i]);
    elements.push_back(std::move(ordered[i]));
  }
  mutate(m_composition.copyWith({.elements = std::move(elements)}), true);
}

// An unknown id is ignored and an empty one clears the selection. Choosing the current one sends
// no signal, which saves listeners a rebuild.
void CoverComposerController::selectElement(const std::optional<QString>& id) {
  if (id && !element(id)) return;
  if (id == m_selectedId) return;
  m_selectedId = id;
  emit changed();
}

void CoverComposerController::updateElement(const CoverElement& changed, bool checkpoint) {
  const QString& id = coverElementBase(changed).id;
  const auto sameId = [&](const CoverElement& e) { return coverElementBase(e).id == id; };
  const auto current = std::find_if(m_composition.elements.begin(), m_composition.elements.end(), sameId);
  // An unknown id or an unchanged element ends here, so it leaves neither an undo step nor a
  // signal.
  if (current == m_composition.elements.end() || *current == changed) return;
  // One copy of the composition per step: a drag sends hundreds of these.
  CoverComposition next = m_composition;
  // Carries the position over to the copy, since an iterator into one vector cannot be used on
  // another.
  const auto old = next.elements.begin() + (current - m_composition.elements.begin());
  // Read by value before the element is overwritten; afterwards its old surface would be lost.
  const CoverSurface from = coverElementBase(*old).surface;
  const CoverSurface to = coverElementBase(changed).surface;
  *old = changed;
  // A change of surface leaves a gap on one and may cause a double order on the other, so both are
  // renumbered.
  if (from != to) {
    renumberCoverSurface(next.elements, from);
    renumberCoverSurface(next.elements, to);
  }
  // Only the one layer differs, and it was compared above.
  mutate(std::move(next), checkpoint, /*differs=*/true);
}

void CoverComposerController::updateComposition(const CoverComposition& next, bool checkpoint) {
  CoverComposition validated = next.validated();
  // Compared after validation, so input that validates to the current state makes no undo step.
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
  // Closes the gap: with the middle of 0, 1, 2 removed, the remaining two become 0 and 1.
  renumberCoverSurface(elements, surface);
  CoverComposition next = m_composition;
  next.elements = std::move(elements);
  mutate(std::move(next), true);  // the selection goes with its element
}

// Records the state from before the first step, so one undo takes back the whole drag. The signal
// goes out although the composition is the same, because the history has changed.
void CoverComposerController::commitGesture() {
  if (!m_gestureBaseline) return;
  m_history.checkpoint(*m_gestureBaseline);
  m_gestureBaseline.reset();
  emit changed();
}

void CoverComposerController::undo() {
  // An undo in mid-drag thus takes back the drag as a whole.
  commitGesture();
  if (std::optional<CoverComposition> previous = m_history.undo(m_composition)) restore(std::move(*previous));
}

void CoverComposerController::redo() {
  if (std::optional<CoverComposition> next = m_history.redo(m_composition)) restore(std::move(*next));
}

// With a checkpoint, the current state is recorded for undo. Without one, it is kept as the
// baseline if no gesture is open, so 200 drag steps store one baseline. A caller that passes
// differs as true has made the comparison itself.
void CoverComposerController::mutate(CoverComposition next, bool checkpoint, bool differs) {
  if (!differs && next == m_composition) return;
  m_isUntouchedStarter = false;
  if (checkpoint) {
    // An open gesture goes into the history before this edit, which keeps undo steps in the order
    // they happened.
    commitGesture();
    m_history.checkpoint(m_composition);
  } else if (!m_gestureBaseline) {
    m_gestureBaseline = m_composition;
  }
  m_composition = std::move(next);
  dropVanishedSelection();  // before listeners look at the selection
  emit changed();
}

// Takes no checkpoint, because the history has supplied the state. Going back to the starter still
// counts as touched.
void CoverComposerController::restore(CoverComposition composition) {
  m_composition = std::move(composition);
  m_isUntouchedStarter = false;
  dropVanishedSelection();
  emit changed();
}

// Run after the composition is replaced, so the selected id refers to an element that exists.
void CoverComposerController::dropVanishedSelection() {
  if (m_selectedId && !element(m_selectedId)) m_selectedId.reset();
}

}  // namespace qv
