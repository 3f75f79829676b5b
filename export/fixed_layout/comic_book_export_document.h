#pragma once

// The one description of a finished fixed-layout book that every output reads (the print PDF, the
// EPUB, their preflights and the EPUB preview): pages of one size in points, each with optional panels
// and a list of elements placed by frames that are fractions of their owner box (the panel named by
// `panelId`, else the page's trim box), and beside the pages the images with their encoded bytes.
// Plain values; one adapter per book kind fills them (the comic one is declared here).

#include "export/fixed_layout/normalized_rect.h"
#include "platform/core/timestamp.h"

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

// In this order: the writers branch on it.
enum class ComicBookExportElementType { artwork, balloon, caption, soundEffect, text };

// The three outputs the comic studio offers, in menu order.
enum class ComicBookExportFormat { pdf, epub, printCoverPdf };

struct ComicBookExportPanel {
  QString id;
  std::int64_t sortOrder = 0;
  std::int64_t readingOrder = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double borderWidth = 2;
  double gutter = 8;
  double rotationDegrees = 0;
  QString borderColor = QStringLiteral("#000000");
  double cornerRadius = 0;
  bool clipContent = true;
  std::optional<QString> backgroundColor{};
};

struct ComicBookExportElement {
  QString id;
  std::optional<QString> panelId{};
  ComicBookExportElementType type = ComicBookExportElementType::text;
  std::int64_t sortOrder = 0;
  std::int64_t readingOrder = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::optional<QString> assetId{};
  std::optional<QString> text{};
  // The balloon's tail tip in fractions of the element's own box; readers take 0.5 and 1 when absent.
  std::optional<double> tailX{};
  std::optional<double> tailY{};
  double fontSize = 18;
  QString balloonShape = QStringLiteral("speech");
  double rotationDegrees = 0;
  bool bold = false;
  bool italic = false;
  QString alignment = QStringLiteral("center");
  QString fill = QStringLiteral("#FFFFFF");
  QString outline = QStringLiteral("#000000");
  double outlineWidth = 1.5;
  QString color = QStringLiteral("#000000");
  double cropX = 0;
  double cropY = 0;
  double cropWidth = 1;
  double cropHeight = 1;
};

// Where a page stands when a reader shows two pages side by side: on the left or the right of its
// spread, alone in the middle, or wherever the reader puts it.
enum class ComicBookSpreadSide { unset, left, right, center };

// The sides of a spread's pages in reading order: a single page stands alone, two facing pages
// pair up (the first on the left, or on the right when read from right to left); the pages of
// longer spreads are left to the reader.
std::vector<ComicBookSpreadSide> comicBookSpreadSides(std::size_t pageCount, bool rightToLeft);

struct ComicBookExportPage {
  QString id;
  QString backgroundColor;
  std::vector<ComicBookExportPanel> panels;
  // Every element of the page, those inside panels included.
  std::vector<ComicBookExportElement> elements;
  ComicBookSpreadSide spreadSide = ComicBookSpreadSide::unset;
};

// The crop the writers draw an artwork element with, clamped as the editor's canvas and the shared
// placement clamp it (NormalizedCrop::clamp: the size first, then the corner, so that a crop reaching
// past the picture's edge keeps its size); a value that is not a number counts as unset.
NormalizedCrop exportedCrop(const ComicBookExportElement& element);

// Whether the element is artwork still to be drawn: a frame that names no picture (no asset id, or a
// blank one, as a laid-out page leaves its art). Such a frame prints nothing; a picture named but not
// at hand is another matter.
bool isArtPlaceholder(const ComicBookExportElement& element);

struct ComicBookExportAsset {
  QString id;
  std::int64_t pixelWidth = 0;   // as recorded on the asset
  std::int64_t pixelHeight = 0;
  std::optional<QString> altText{};
  std::optional<QByteArray> bytes{};  // absent when the download failed or was not made
};

struct ComicBookExportDocument {
  QString id;
  QString title;
  QString language;
  std::optional<QString> creator{};
  std::optional<QString> publisher{};
  std::optional<QString> isbn{};
  std::optional<Timestamp> publicationDate{};
  std::optional<QString> coverAssetId{};
  // Absent: the EPUB writer's comic summary.
  std::optional<QString> accessibilitySummary{};
  double trimWidthPt = 0;
  double trimHeightPt = 0;
  double bleedPt = 0;
  double safeMarginPt = 0;
  QString readingDirection = QStringLiteral("leftToRight");  // readers test only for "rightToLeft"
  // How every placed picture fills its frame, in the print PDF, the e-book and its preview alike, as
  // the book's own canvas shows it: a comic's crop covers its frame, a picture book's is stretched.
  FramedPictureFit pictureFit = FramedPictureFit::cover;
  std::vector<ComicBookExportPage> pages;
  std::vector<ComicBookExportAsset> assets;
};

// Whether every picture placed on a page that the book carries (its asset has bytes) has alternative
// text that is not blank: only then may the e-book claim alternative text for its artwork.
bool everyPlacedPictureDescribed(const ComicBookExportDocument& document);

// The comic book as export model: spreads, then pages, by their sort order (panels and elements keep
// their stored order); every given asset with its downloaded bytes, if any. Frames are copied as they
// are, unclamped, for the preflight to judge. Throws the decoder's FormatError for a panel geometry or
// style or an element geometry that is no JSON, and TypeError for a text or flag value of another JSON
// kind; an element payload that is no JSON reads as empty.
ComicBookExportDocument buildComicBookExportDocument(const QHash<QString, QByteArray>& assetBytes,
                                                     const std::vector<IllustrationAsset>& assets,
                                                     const ComicBookDocument& document,
                                                     const std::vector<ComicBookSpread>& spreads);

}  // namespace qv
