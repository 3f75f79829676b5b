#pragma once

// The edit model of the Cover Designer: the composition being edited, the selected element and the
// undo history. Every view of the designer changes the cover through it and rebuilds on changed().
// Continuous edits (a drag, typing in a field) send steps without a checkpoint and commitGesture() at
// their end, which makes the whole gesture one undo step; discrete edits checkpoint each change.

#include "export/cover/cover_composition.h"
#include "studio/components/canvas/layout_history.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

struct IllustrationAsset;

// Gives the elements of `surface` the orders 0, 1, 2 ... in their present order (equal orders keep
// their list order); every element keeps its place in the list.
void renumberCoverSurface(std::vector<CoverElement>& elements, CoverSurface surface);

class CoverComposerController : public QObject {
  Q_OBJECT

 public:
  // Validates `start` (its ArgumentError propagates); nothing is selected, the history is empty.
  // `newId` gives a fresh random UUID for each element the designer adds.
  CoverComposerController(const CoverComposition& start, bool isUntouchedStarter, std::function<QString()> newId,
                          QObject* parent = nullptr);

  const CoverComposition& composition() const { return m_composition; }
  const std::optional<QString>& selectedElementId() const { return m_selectedId; }
  // True while the composition is still the starter design the dialog put on a blank new cover.
  bool isUntouchedStarter() const { return m_isUntouchedStarter; }
  bool gesturePending() const { return m_gestureBaseline.has_value(); }

  // The first element with that id in list order; none for no id or when no element has it.
  std::optional<CoverElement> element(const std::optional<QString>& id) const;
  std::optional<CoverElement> selectedElement() const { return element(m_selectedId); }
  // The layers of one surface, bottom first.
  std::vector<CoverElement> elementsFor(CoverSurface surface) const;

  // Selects the element (none clears the selection); an id no element has is ignored.
  void selectElement(const std::optional<QString>& id);
  // Replaces the element with the same id, unchecked until the cover is applied. Moving it to another
  // surface renumbers the old surface and then the new one, so the moved element comes last there
  // unless its order says otherwise. An unknown id or an unchanged element changes nothing.
  void updateElement(const CoverElement& element, bool checkpoint = true);
  // Replaces the whole composition once it validates (otherwise the ArgumentError propagates and
  // nothing changes); a selected element that no longer exists is deselected.
  void updateComposition(const CoverComposition& next, bool checkpoint = true);
  // Removes the selected element as one undo step, numbers its surface's layers from 0 again and
  // clears the selection; nothing without a selection.
  void removeSelected();
  // A new text layer, or one showing the asset, on top of the surface, selected. Artwork on the spine
  // is refused with an ArgumentError naming "surface".
  void addText(CoverSurface surface);
  void addImage(CoverSurface surface, const IllustrationAsset& asset);
  // A copy of the selected layer directly above it, nudged down and right within the surface, and
  // selected. A layer larger than its surface has no place for a copy: nothing happens.
  void duplicateSelected();
  // Moves a layer `delta` places up (+) or down (-) its surface's stack and selects it; a layer that
  // cannot go further changes nothing.
  void moveElement(const QString& id, int delta);
  // Locks or unlocks a layer as one undo step and selects it.
  void toggleLock(const QString& id);
  // Puts a template's composition in as one undo step, even when it equals the present one, and
  // clears the selection; an invalid one throws its ArgumentError and changes nothing.
  void applyTemplate(const CoverComposition& composition);
  // Turns a pending gesture into one undo step back to where it started.
  void commitGesture();

  // Undo commits a pending gesture first, so the gesture is what it takes back.
  void undo();
  void redo();
  bool canUndo() const { return m_history.canUndo() || gesturePending(); }
  bool canRedo() const { return m_history.canRedo(); }

 signals:
  // The composition or the selection changed.
  void changed();

 private:
  // `differs`: the caller already knows `next` is not the current composition (a drag step), so the
  // whole-composition comparison is skipped.
  void mutate(CoverComposition next, bool checkpoint, bool differs = false);
  void restore(CoverComposition composition);
  void dropVanishedSelection();
  // Stores the surface's layers in the given stacking order, after every other surface's layers.
  void replaceOrderedSurface(CoverSurface surface, std::vector<CoverElement> ordered);

  CoverComposition m_composition;
  LayoutHistory<CoverComposition> m_history;
  std::optional<CoverComposition> m_gestureBaseline;
  std::optional<QString> m_selectedId;
  bool m_isUntouchedStarter = false;
  std::function<QString()> m_newId;
};

}  // namespace qv
