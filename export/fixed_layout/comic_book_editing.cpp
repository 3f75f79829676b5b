/*
 * Edits comic records by working on copies: elements are restacked, moved between panels and page,
 * given new reading orders, repointed to another asset or duplicated along with their page. Stored
 * records keep geometry and payload as JSON text, so operations that change a frame go through the
 * decoded element data, while asset searches parse the payload alone. Element frames are relative
 * to their owner, either a panel or the page, so a change of owner has to convert the frame as
 * well. Operations that remove or detach elements finish by renumbering through a shared helper,
 * which leaves sort and reading orders without gaps.
 */
#include "export/fixed_layout/comic_book_editing.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_book_layout.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace qv {

using namespace comic_layout;

namespace comic_book_editing {
namespace {

// Paint order; equal sort orders by id. The bytes of two ids order as their lower-case texts do.
void sortByPaintOrder(std::vector<ComicElement>& elements, bool byIdToo) {
  // With byIdToo off, elements of equal sort order compare as equal, and the stable sort then
  // leaves them in the order they came in.
  std::stable_sort(elements.begin(), elements.end(), [byIdToo](const ComicElement& a, const ComicElement& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return byIdToo && a.id < b.id;
  });
}

// Overwrites both orders with the paint position, so any separate reading order is lost. Sort
// orders 5, 2, 2 become 2, 0, 1: the two equal ones keep their incoming order.
void renumberSortAndReadingOrder(std::vector<ComicElement>& elements) {
  sortByPaintOrder(elements, false);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    elements[i].sortOrder = std::int64_t(i);
    elements[i].readingOrder = std::int64_t(i);
  }
}

// Compares the stored text exactly with the id's own text form. A payload whose assetId is missing
// or is not a string counts as not showing the asset.
bool showsAsset(const Json& payload, const QString& assetText) {
  const Json* asset = _mapValue(payload, "assetId");
  return asset != nullptr && asset->is_string() && jsonToQString(asset->get_ref<const std::string&>()) == assetText;
}

bool isArtwork(const ComicElement& element) { return element.type == QLatin1String("artwork"); }

}  // namespace
}  // namespace comic_book_editing

using namespace comic_book_editing;

NormalizedRect reparentFrame(const NormalizedRect& frame, const NormalizedRect& left, const NormalizedRect& joined) {
  // The step to page coordinates comes first, because both panel frames are given relative to the
  // page and share no other frame of reference.
  return frame.toParent(left).fromParent(joined);
}

std::vector<ComicElement> ComicBookEditing::moveElementLayer(const std::vector<ComicElement>& elements,
                                                             const Uuid& elementId, std::int64_t target) {
  std::vector<ComicElement> sorted = elements;
  sortByPaintOrder(sorted, true);
  const auto found =
      std::find_if(sorted.begin(), sorted.end(), [&](const ComicElement& e) { return e.id == elementId; });
  if (found == sorted.end()) return sorted;
  // The element is moved out before the erase, which invalidates the iterator and destroys what it
  // points to.
  ComicElement moved = std::move(*found);
  sorted.erase(found);
  // The target is a position in the list without the moved element, so the size after the erase is
  // a valid target and means the top layer. Moving A to 2 in A, B, C, D leaves B, C, D and then
  // gives B, C, A, D.
  const auto at = std::clamp<std::int64_t>(target, 0, std::int64_t(sorted.size()));
  sorted.insert(sorted.begin() + at, std::move(moved));
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i].sortOrder = std::int64_t(i);
  return sorted;
}

ComicElementData ComicBookEditing::reparentElementOwner(const ComicElementData& element, const ComicPanelData* from,
                                                        const ComicPanelData* to) {
  // Owners are compared by id, not by pointer, so two copies of the same panel count as one owner.
  // The page is represented by no id.
  const std::optional<QString> fromId = from ? std::optional<QString>(from->id) : std::nullopt;
  const std::optional<QString> toId = to ? std::optional<QString>(to->id) : std::nullopt;
  if (fromId == toId) return element;
  NormalizedRect frame = element.frame;
  // Equal owners have already returned, so at most one side is the page here and the other pointer
  // can be dereferenced.
  if (from == nullptr) {
    frame = frame.fromParent(to->frame);
  } else if (to == nullptr) {
    frame = frame.toParent(from->frame);
  } else {
    frame = reparentFrame(frame, from->frame, to->frame);
  }
  // Going to the page is expressed by a flag of its own and joining a panel by its id; exactly one
  // of the two is set.
  ComicElementData::Changes changes;
  changes.frame = frame;
  if (to == nullptr) {
    changes.clearPanelId = true;
  } else {
    changes.panelId = to->id;
  }
  return element.copyWith(changes);
}

ComicBookPage ComicBookEditing::applyReadingOrder(const ComicBookPage& page, const ComicPageData& pageData) {
  // Page data holds ids as text while records hold binary ids, so the maps are keyed by text and
  // the record ids are converted for each lookup.
  QHash<QString, std::int64_t> panelOrders;
  for (const ComicPanelData& panel : pageData.panels) panelOrders.insert(panel.id, panel.readingOrder);
  QHash<QString, std::int64_t> elementOrders;
  for (const ComicElementData& element : pageData.elements) elementOrders.insert(element.id, element.readingOrder);
  // Elements inside panels are entered after those directly on the page, so for an id found in
  // both places the panel's entry wins.
  for (const ComicPanelData& panel : pageData.panels) {
    for (const ComicElementData& element : panel.elements) elementOrders.insert(element.id, element.readingOrder);
  }

  ComicBookPage copy = page;
  if (copy.panels) {
    for (ComicPanel& panel : *copy.panels) {
      const auto it = panelOrders.constFind(panel.id.toString());
      if (it != panelOrders.constEnd()) panel.readingOrder = *it;
    }
  }
  if (copy.elements) {
    for (ComicElement& element : *copy.elements) {
      const auto it = elementOrders.constFind(element.id.toString());
      if (it != elementOrders.constEnd()) element.readingOrder = *it;
    }
  }
  return copy;
}

ComicElementOrders ComicBookEditing::nextElementOrders(const std::vector<ComicElement>& elements) {
  // Starting at -1 makes an empty page give 0 and 0. The two maxima are independent: a highest
  // reading order of 4 and a highest sort order of 2 give 5 and 3.
  std::int64_t reading = -1;
  std::int64_t sort = -1;
  for (const ComicElement& element : elements) {
    reading = std::max(reading, element.readingOrder);
    sort = std::max(sort, element.sortOrder);
  }
  return {reading + 1, sort + 1};
}

int ComicBookEditing::countAssetReferences(const std::vector<ComicBookSpread>& spreads, const Uuid& assetId) {
  const QString assetText = assetId.toString();
  int count = 0;
  for (const ComicBookSpread& spread : spreads) {
    if (!spread.pages) continue;
    for (const ComicBookPage& page : *spread.pages) {
      if (!page.elements) continue;
      for (const ComicElement& element : *page.elements) {
        // The type is tested before the payload is parsed, so an unreadable payload on another
        // kind of element does not stop the count. An asset shown by two elements counts twice.
        if (!isArtwork(element)) continue;
        if (showsAsset(_jsonObject(element.payloadJson, QStringLiteral("payload")), assetText)) ++count;
      }
    }
  }
  return count;
}

std::vector<ComicBookSpread> ComicBookEditing::replaceAssetReferences(const std::vector<ComicBookSpread>& spreads,
                                                                      const Uuid& assetId,
                                                                      const std::optional<Uuid>& replacement) {
  const QString assetText = assetId.toString();
  std::vector<ComicBookSpread> result = spreads;
  for (ComicBookSpread& spread : result) {
    if (!spread.pages) continue;
    for (ComicBookPage& page : *spread.pages) {
      std::vector<ComicElement> kept;
      if (page.elements) {
        kept.reserve(page.elements->size());
        for (const ComicElement& element : *page.elements) {
          // Parsing comes before the type test, so here a malformed payload throws for elements of
          // every type. Only the local copy has been changed by then.
          Json payload = _jsonObject(element.payloadJson, QStringLiteral("payload"));
          if (!isArtwork(element) || !showsAsset(payload, assetText)) {
            // Unaffected elements keep their payload text exactly as stored; only repointed ones
            // are encoded again.
            kept.push_back(element);
            continue;
          }
          if (!replacement) continue;
          // Assigning an existing key keeps its place among the payload's keys.
          payload["assetId"] = replacement->toString();
          ComicElement changed = element;
          changed.payloadJson = QString::fromUtf8(dumpJson(payload));
          kept.push_back(std::move(changed));
        }
      }
      // Runs for pages without the asset too, so their orders are also renumbered. A page that had
      // no element list comes out with an empty one.
      renumberSortAndReadingOrder(kept);
      page.elements = std::move(kept);
    }
  }
  return result;
}

std::vector<ComicElement> ComicBookEditing::detachPanelElements(const std::vector<ComicElement>& elements,
                                                                const NormalizedRect& panelFrame,
                                                                const Uuid& panelId) {
  std::vector<ComicElement> result;
  result.reserve(elements.size());
  for (const ComicElement& element : elements) {
    // An element without a panel also differs from the given id, so those already on the page pass
    // through with their frame untouched.
    if (element.panelId != panelId) {
      result.push_back(element);
      continue;
    }
    const ComicElementData data = ComicElementData::fromRecord(element);
    ComicElementData::Changes changes;
    changes.frame = data.frame.toParent(panelFrame);
    changes.clearPanelId = true;
    const ComicElementData detached = data.copyWith(changes);
    // The record is built afresh and its panel id is never set, which puts the element on the
    // page. Both timestamps are carried over from the source.
    ComicElement record;
    record.id = element.id;
    record.pageId = element.pageId;
    record.type = element.type;
    record.sortOrder = element.sortOrder;
    record.readingOrder = element.readingOrder;
    record.geometryJson = detached.geometryText();
    record.payloadJson = detached.payloadText();
    record.createdAt = element.createdAt;
    record.updatedAt = element.updatedAt;
    result.push_back(std::move(record));
  }
  // Detached elements kept their old sort orders and list places, so where one ties with a page
  // element, the earlier in the input is painted first.
  renumberSortAndReadingOrder(result);
  return result;
}

ComicBookPage ComicBookEditing::duplicatePage(const ComicBookPage& page, std::int64_t sortOrder,
                                              const Uuid& spreadId, const Clock& clock) {
  // Read once, so the page, its panels and its elements all share the same creation time.
  const Timestamp now = clock.now();
  ComicBookPage copy;
  copy.id = Uuid::mint();
  copy.spreadId = spreadId;
  copy.sortOrder = sortOrder;
  copy.backgroundColor = page.backgroundColor;
  copy.createdAt = now;

  // Maps each source panel id to the id of its copy. Panels must be copied before elements,
  // because the elements look up their new owner here.
  std::unordered_map<Uuid, Uuid> newPanelIds;
  if (page.panels) {
    std::vector<ComicPanel> panels;
    panels.reserve(page.panels->size());
    for (const ComicPanel& source : *page.panels) {
      ComicPanel panel;
      panel.id = Uuid::mint();
      panel.pageId = copy.id;
      panel.sortOrder = source.sortOrder;
      panel.readingOrder = source.readingOrder;
      panel.geometryJson = source.geometryJson;
      panel.styleJson = source.styleJson;
      panel.createdAt = now;
      newPanelIds.emplace(source.id, panel.id);
      panels.push_back(std::move(panel));
    }
    copy.panels = std::move(panels);
  }
  if (page.elements) {
    std::vector<ComicElement> elements;
    elements.reserve(page.elements->size());
    for (const ComicElement& source : *page.elements) {
      ComicElement element;
      element.id = Uuid::mint();
      element.pageId = copy.id;
      if (source.panelId) {
        // The source's panel id is never carried over as it stands, since it would tie the copy to
        // a panel of the original page. An id with no match in the map leaves the copy without a
        // panel.
        const auto it = newPanelIds.find(*source.panelId);
        if (it != newPanelIds.end()) element.panelId = it->second;
      }
      element.type = source.type;
      element.sortOrder = source.sortOrder;
      element.readingOrder = source.readingOrder;
      element.geometryJson = source.geometryJson;
      element.payloadJson = source.payloadJson;
      element.createdAt = now;
      elements.push_back(std::move(element));
    }
    copy.elements = std::move(elements);
  }
  return copy;
}

}  // namespace qv
