#pragma once

// What preflight and the cover output draw from, free of any book record: the publication facts a cover
// needs, the trim size, the interior page count, the reading direction, the composition and the image
// bytes of the assets it uses. The comic and picture-book adapters build one from their documents.

#include "export/cover/cover_composition.h"
#include "export/cover/print_cover_geometry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct ComicBookDocument;
struct ComicBookSpread;
struct IllustrationAsset;
struct PictureBookDocument;
struct PictureBookSpread;

struct PrintCoverAsset {
  QString id;
  std::optional<QString> altText{};   // the asset's own alternative text
  std::optional<QByteArray> bytes{};  // the image file; none when the caller did not get it

  bool operator==(const PrintCoverAsset&) const = default;
};

struct CoverRenderDocument {
  QString id;  // the book or document the cover belongs to
  QString title;
  std::optional<QString> creator{};
  std::optional<QString> isbn{};
  double trimWidthPt = 0;  // one cover panel
  double trimHeightPt = 0;
  std::int64_t pageCount = 0;  // interior pages; they set the spine width
  PrintCoverReadingDirection readingDirection = PrintCoverReadingDirection::leftToRight;
  CoverComposition composition{};
  std::vector<PrintCoverAsset> assets{};  // the assets the composition references

  bool operator==(const CoverRenderDocument&) const = default;

  // The wrap for the composition's paper, caliper, bleed and safe margin, computed on each call; throws
  // what PrintCoverGeometry::calculate throws.
  PrintCoverGeometry geometry() const;
  // The width of the box element frames are fractions of: the trim width on the front and the back, the
  // spine width on the spine (which needs the geometry, and throws with it).
  double surfaceWidthPt(CoverSurface surface) const;

  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> title{};
    Clearable<QString> creator{};
    Clearable<QString> isbn{};
    std::optional<double> trimWidthPt{};
    std::optional<double> trimHeightPt{};
    std::optional<std::int64_t> pageCount{};
    std::optional<PrintCoverReadingDirection> readingDirection{};
    std::optional<CoverComposition> composition{};
    std::optional<std::vector<PrintCoverAsset>> assets{};
  };
  CoverRenderDocument copyWith(const Changes& changes) const;
};

// The cover of a comic book: none when its print-cover text is absent or blank; a text that does not
// read throws the reader's error. The page count is the sum of the spreads' pages; the wrap reads right
// to left only for the reading direction "rightToLeft". Of `assets`, those the composition uses are
// kept in the given order, each with the bytes under its id in `bytesById` (none when missing there).
std::optional<CoverRenderDocument> comicBookCoverRenderDocument(const ComicBookDocument& document,
                                                                const std::vector<ComicBookSpread>& spreads,
                                                                const std::vector<IllustrationAsset>& assets,
                                                                const QHash<QString, QByteArray>& bytesById);
// The same for a picture book, which always reads left to right.
std::optional<CoverRenderDocument> pictureBookCoverRenderDocument(const PictureBookDocument& document,
                                                                  const std::vector<PictureBookSpread>& spreads,
                                                                  const std::vector<IllustrationAsset>& assets,
                                                                  const QHash<QString, QByteArray>& bytesById);

}  // namespace qv
