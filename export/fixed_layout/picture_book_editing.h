#pragma once

// Editing operations on a picture book's layout tree (spreads, their pages, the pages' elements).
// Each takes records and returns new ones; inputs are never changed and nothing talks to the server.

#include "client/protocol/definitions/picture_book_page_element.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "export/fixed_layout/normalized_rect.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

class PictureBookEditing {
 public:
  // A copy whose geometry holds the clamped frame and the rotation (a non-finite one becomes 0, no
  // range limit), written as {"x", "y", "width", "height", "rotationDegrees"}; the payload is not read.
  static PictureBookPageElement setFrame(const PictureBookPageElement& element, const NormalizedRect& frame,
                                         double rotationDegrees);
  // A copy whose payload "crop" holds the clamped crop, the other keys kept in their place. Throws
  // ArgumentError ("Must be an image.") for another kind and FormatError for a payload that is not an
  // object.
  static PictureBookPageElement setCrop(const PictureBookPageElement& element, const NormalizedCrop& crop);

  // The style values to change; what is not given stays.
  struct TextStyle {
    std::optional<double> fontSize{};  // non-finite: 18; then 4..200
    std::optional<bool> bold{};
    std::optional<bool> italic{};
    std::optional<QString> color{};      // taken only as "#" and six hexadecimal digits
    std::optional<QString> alignment{};  // taken only as "left", "center", "right" or "justify"
  };
  // A copy whose text payload carries the given values; "style" is written back in every case.
  // Throws ArgumentError ("Must be text.") for another kind and FormatError for a payload that is not
  // an object.
  static PictureBookPageElement setTextStyle(const PictureBookPageElement& element, const TextStyle& style);

  // The spreads in ascending sortOrder without the page: a spread left without pages (or that had
  // none) is dropped, every kept spread gets sortOrder = its position and the layout its page count
  // calls for ("single", "facing", "custom" for three or more), and its pages are numbered 0, 1, 2...
  // in list order. An unknown page id removes nothing, but the rest still happens.
  static std::vector<PictureBookSpread> removePage(const std::vector<PictureBookSpread>& spreads,
                                                   const Uuid& pageId);

  // The page's elements in layer order (sortOrder, ties by id text) renumbered 0, 1, 2..., with a new
  // "image" element on top showing the whole asset in the middle 80% of the page.
  static std::vector<PictureBookPageElement> insertIllustration(
      const Uuid& assetId, const Timestamp& time, const Uuid& elementId,
      const std::vector<PictureBookPageElement>& elements, const Uuid& pageId);

  // How many image elements of the book show the asset. Malformed payloads count as none.
  static int countAssetReferences(const std::vector<PictureBookSpread>& spreads, const Uuid& assetId);

  // Every placement of the asset pointed at the replacement (crop and other payload keys kept), or
  // removed when there is none. Only element lists change; each is renumbered 0, 1, 2... in layer
  // order. Spreads and pages keep their order, sortOrder and layout.
  static std::vector<PictureBookSpread> replaceAssetReferences(const std::vector<PictureBookSpread>& spreads,
                                                               const Uuid& assetId,
                                                               const std::optional<Uuid>& replacementId);

  // One page's elements with the placements of `oldAssetId` replaced (or dropped when `newAssetId` is
  // none), renumbered in layer order.
  static std::vector<PictureBookPageElement> _replacePageAssetReferences(
      const std::vector<PictureBookPageElement>& elements, const std::optional<QString>& newAssetId,
      const QString& oldAssetId);

  // The "assetId" text of an image element's payload; none for other elements, a payload that is not
  // a JSON object, or an id that is not text.
  static std::optional<QString> _assetIdFor(const PictureBookPageElement& element);

  // The decoded JSON object of a stored text. Malformed text, or JSON other than an object, fails with
  // a FormatError: the label followed by " must be a JSON object.".
  static Json _jsonObject(const QString& text, const QString& label);

 private:
  static QString _layoutFor(std::size_t pageCount);
  static void _renumberLayers(std::vector<PictureBookPageElement>& elements);
};

}  // namespace qv
