/*
 * Turns a comic or picture book, with its spreads and illustrations, into the one plain document
 * that preflight and the PDF generator read. Both public functions pass through the same adapter
 * and differ only in how they set the reading direction. Geometry is not stored but calculated
 * from the current fields on each call, so a document changed through copyWith gives matching
 * dimensions without any refresh.
 */
#include "export/cover/cover_render_document.h"

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "export/cover/print_cover_spec.h"

#include <algorithm>

namespace qv {

namespace cover_render_document {
namespace {

template <typename Spread>
std::int64_t pageCountOf(const std::vector<Spread>& spreads) {
  // Spreads of 2 pages, no page list and 1 page count as 3; a spread without a list adds nothing.
  std::int64_t count = 0;
  for (const Spread& spread : spreads) count += spread.pages ? std::int64_t(spread.pages->size()) : 0;
  return count;
}

// A template, because the two book types are unrelated but share the field names read here.
// Missing bytes are not a failure at this stage.
template <typename Document, typename Spread>
std::optional<CoverRenderDocument> adapt(const Document& document, const std::vector<Spread>& spreads,
                                         PrintCoverReadingDirection direction,
                                         const std::vector<IllustrationAsset>& assets,
                                         const QHash<QString, QByteArray>& bytesById) {
  const auto value = FixedLayoutPrintCoverValue::fromJsonString(document.printCoverJson);
  // Without a usable cover value there is nothing to render, and the caller gets an empty result.
  if (!value) return std::nullopt;
  CoverRenderDocument out;
  out.id = document.id.toString();
  out.title = document.title;
  out.creator = document.creator;
  out.isbn = document.isbn;
  out.trimWidthPt = document.trimWidthPt;
  out.trimHeightPt = document.trimHeightPt;
  out.pageCount = pageCountOf(spreads);
  out.readingDirection = direction;
  out.composition = value->composition;
  // Only artwork that the composition refers to is taken over, which keeps the illustrations of
  // the inside pages out of the document.
  const std::vector<QString> used = out.composition.assetIds();
  for (const IllustrationAsset& asset : assets) {
    const QString id = asset.id.toString();
    if (std::find(used.begin(), used.end(), id) == used.end()) continue;
    const auto bytes = bytesById.constFind(id);
    // An asset whose bytes were not supplied is still listed, with its alt text and no bytes;
    // preflight then reports it as missing artwork.
    out.assets.push_back({id, asset.altText, bytes == bytesById.constEnd() ? std::nullopt : std::optional(*bytes)});
  }
  return out;
}

}  // namespace
}  // namespace cover_render_document

PrintCoverGeometry CoverRenderDocument::geometry() const {
  // The paper, bleed and margin settings come from the composition, while size, page count and
  // direction are the document's own.
  PrintCoverSpec spec;
  spec.paperPreset = composition.paperPreset;
  spec.customCaliperPtPerPage = composition.customCaliperPtPerPage;
  spec.bleedPt = composition.bleedPt;
  spec.safeMarginPt = composition.safeMarginPt;
  return PrintCoverGeometry::calculate(trimWidthPt, trimHeightPt, pageCount, readingDirection, spec);
}

// Only the spine needs the geometry, so the width of front or back can be read even when the
// geometry cannot be calculated.
double CoverRenderDocument::surfaceWidthPt(CoverSurface surface) const {
  return surface == CoverSurface::spine ? geometry().spineWidthPt : trimWidthPt;
}

// The changes go into a copy and this document stays as it is. A field added to the class needs a
// line here as well, or a change to it would be dropped silently.
CoverRenderDocument CoverRenderDocument::copyWith(const Changes& c) const {
  CoverRenderDocument d = *this;
  applyChange(d.id, c.id);
  applyChange(d.title, c.title);
  applyChange(d.creator, c.creator);
  applyChange(d.isbn, c.isbn);
  applyChange(d.trimWidthPt, c.trimWidthPt);
  applyChange(d.trimHeightPt, c.trimHeightPt);
  applyChange(d.pageCount, c.pageCount);
  applyChange(d.readingDirection, c.readingDirection);
  applyChange(d.composition, c.composition);
  applyChange(d.assets, c.assets);
  return d;
}

std::optional<CoverRenderDocument> comicBookCoverRenderDocument(const ComicBookDocument& document,
                                                                const std::vector<ComicBookSpread>& spreads,
                                                                const std::vector<IllustrationAsset>& assets,
                                                                const QHash<QString, QByteArray>& bytesById) {
  // Only this exact text selects right to left; an empty or unknown value is read as left to
  // right.
  const auto direction = document.readingDirection == QLatin1StringView("rightToLeft")
                             ? PrintCoverReadingDirection::rightToLeft
                             : PrintCoverReadingDirection::leftToRight;
  return cover_render_document::adapt(document, spreads, direction, assets, bytesById);
}

// The direction is fixed here, as nothing is read from the picture book to decide it.
std::optional<CoverRenderDocument> pictureBookCoverRenderDocument(const PictureBookDocument& document,
                                                                  const std::vector<PictureBookSpread>& spreads,
                                                                  const std::vector<IllustrationAsset>& assets,
                                                                  const QHash<QString, QByteArray>& bytesById) {
  return cover_render_document::adapt(document, spreads, PrintCoverReadingDirection::leftToRight, assets,
                                      bytesById);
}

}  // namespace qv
