#pragma once

// Pure editing operations on a comic book's stored records. Each takes records and returns new ones;
// none changes its inputs, so a caller whose operation throws keeps its old state.

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"
#include "export/fixed_layout/normalized_rect.h"
#include "platform/core/uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

class Clock;
struct ComicBookPage;
struct ComicBookSpread;
struct ComicElement;
struct ComicPageData;

// The orders a newly inserted element takes: one past the largest on the page, never below 0.
struct ComicElementOrders {
  std::int64_t readingOrder = 0;
  std::int64_t sortOrder = 0;
  bool operator==(const ComicElementOrders&) const = default;
};

// A frame relative to the panel left, expressed relative to the panel joined (through the page).
NormalizedRect reparentFrame(const NormalizedRect& frame, const NormalizedRect& left, const NormalizedRect& joined);

class ComicBookEditing {
 public:
  ComicBookEditing() = delete;

  // The elements in paint order (sortOrder, then id) with the given one moved to `target` (clamped to
  // the list) and sortOrder renumbered 0, 1, 2 ...; reading orders stay. An unknown id gives the
  // sorted list with its sort orders unchanged.
  static std::vector<ComicElement> moveElementLayer(const std::vector<ComicElement>& elements, const Uuid& elementId,
                                                    std::int64_t target);

  // The element moved to another owner (a panel, or the page for none) without moving on the page;
  // the frame is clamped into the new owner. The same owner gives an unchanged copy.
  static ComicElementData reparentElementOwner(const ComicElementData& element, const ComicPanelData* from,
                                               const ComicPanelData* to);

  // A copy of the page whose panels and elements carry the reading orders of `pageData` (a later entry
  // for the same id wins); ids it does not know keep theirs, and nothing else changes.
  static ComicBookPage applyReadingOrder(const ComicBookPage& page, const ComicPageData& pageData);

  // Counts every element of the page, those in panels too.
  static ComicElementOrders nextElementOrders(const std::vector<ComicElement>& elements);

  // Artwork elements showing the asset. Throws FormatError for an artwork payload that is not a JSON
  // object.
  static int countAssetReferences(const std::vector<ComicBookSpread>& spreads, const Uuid& assetId);

  // Points the artwork showing `assetId` at the replacement, or removes it when there is none; every
  // page's elements come out in paint order with sortOrder = readingOrder = position. Throws
  // FormatError when any element's payload is not a JSON object.
  static std::vector<ComicBookSpread> replaceAssetReferences(const std::vector<ComicBookSpread>& spreads,
                                                             const Uuid& assetId,
                                                             const std::optional<Uuid>& replacement);

  // Moves the panel's elements onto the page where they stand (payloads re-encoded), then renumbers
  // every element sortOrder = readingOrder = paint position. Throws an element's read failure.
  static std::vector<ComicElement> detachPanelElements(const std::vector<ComicElement>& elements,
                                                       const NormalizedRect& panelFrame, const Uuid& panelId);

  // A copy of the page for `spreadId` with new ids for the page, its panels and elements (elements
  // follow the copies of their panels), created at the clock's now; geometry, style and payload texts
  // are copied as they stand.
  static ComicBookPage duplicatePage(const ComicBookPage& page, std::int64_t sortOrder, const Uuid& spreadId,
                                     const Clock& clock);
};

}  // namespace qv
