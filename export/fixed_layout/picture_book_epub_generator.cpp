/*
 * Maps a picture book onto the comic-book export model and passes the result to
 * ComicBookEpubGenerator, for the package as well as the preview. Both entry points run the
 * preflight first and throw on a blocking finding, because the mapping itself does not complain:
 * unreadable geometry or payload values turn into defaults. _toExportDocument walks spreads, pages
 * and elements in reading order and calls _element for each image or text. The print PDF is built
 * from the same mapping, so a change to it shows in both outputs.
 */
#include "export/fixed_layout/picture_book_epub_generator.h"

#include "export/worker_task.h"

#include "export/element_payload.h"
#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/picture_book_element_data.h"
#include "export/fixed_layout/plain_delta.h"
#include "export/format/font_bytes_loader.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace picture_book_epub {
namespace {

using namespace picture_book_output;

// A missing key and a value that is not text both give none, which leaves the choice of a default
// to the caller.
std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The kind is tested before get<bool>, which throws on anything but a boolean. A stored 1 or
// "true" therefore counts as false.
bool exactlyTrue(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace
}  // namespace picture_book_epub

using namespace picture_book_epub;
using namespace picture_book_output;

// Reads each value on its own, so one bad key costs that key's value and not the element. Frame
// and crop numbers pass through as stored, without clamping.
ComicBookExportElement PictureBookEpubGenerator::_element(const PictureBookPageElement& element) {
  const Json geometry = objectOf(element.geometryJson);
  const Json payload = payloadOf(element.payloadJson);
  const Json style = objectAt(payload, "style");
  const Json crop = objectAt(payload, "crop");
  const bool image = element.type == QLatin1String("image");
  ComicBookExportElement out;
  out.id = element.id.toString();
  // Anything that is not an image becomes text here, so the caller has to drop other kinds
  // beforehand.
  out.type = image ? ComicBookExportElementType::artwork : ComicBookExportElementType::text;
  out.sortOrder = element.sortOrder;
  out.x = numberAt(geometry, "x", 0);
  out.y = numberAt(geometry, "y", 0);
  out.width = numberAt(geometry, "width", 0);
  out.height = numberAt(geometry, "height", 0);
  out.rotationDegrees = numberAt(geometry, "rotationDegrees", 0);
  out.assetId = textAt(payload, "assetId");
  // An image gets an empty text, not an absent one. A text block without a usable delta is read as
  // the empty list "[]".
  out.text = image ? QString() : plainDelta(textAt(payload, "delta").value_or(QStringLiteral("[]")));
  out.fontSize = numberAt(style, "fontSize", 18);
  // The balloon shape, fill, outline and outline width are constants that fill the shared model;
  // none of them is read from the payload.
  out.balloonShape = QStringLiteral("speech");
  out.bold = exactlyTrue(style, "bold");
  out.italic = exactlyTrue(style, "italic");
  out.alignment = textAt(payload, "alignment").value_or(QStringLiteral("left"));
  out.fill = QStringLiteral("#FFFFFF");
  out.outline = QStringLiteral("#000000");
  out.outlineWidth = 1.5;
  out.color = textAt(payload, "color").value_or(QStringLiteral("#000000"));
  // Without a stored crop the values become 0, 0, 1, 1, which is the whole picture.
  out.cropX = numberAt(crop, "x", 0);
  out.cropY = numberAt(crop, "y", 0);
  out.cropWidth = numberAt(crop, "width", 1);
  out.cropHeight = numberAt(crop, "height", 1);
  return out;
}

ComicBookExportDocument PictureBookEpubGenerator::_toExportDocument(const PictureBookOutputSources& sources,
                                                                    const std::optional<QString>& creator,
                                                                    const QString& language) {
  const PictureBookDocument& d = sources.document;
  ComicBookExportDocument out;
  out.id = d.id.toString();
  out.title = d.title;
  out.language = language;
  out.pictureFit = FramedPictureFit::stretch;
  out.creator = creator;
  out.publisher = d.publisher;
  out.isbn = d.isbn;
  out.publicationDate = d.publicationDate;
  if (d.coverAssetId) out.coverAssetId = d.coverAssetId->toString();
  out.trimWidthPt = d.trimWidthPt;
  out.trimHeightPt = d.trimHeightPt;
  out.bleedPt = d.bleedPt;
  out.safeMarginPt = d.safeMarginPt;
  out.readingDirection = QStringLiteral("leftToRight");
  // The spreads are a plain list while a spread's pages are optional; wrapping the list lets the
  // same ordering helper serve both.
  for (const PictureBookSpread& spread : inReadingOrder(std::optional<std::vector<PictureBookSpread>>(sources.spreads))) {
    const auto pages = inReadingOrder(spread.pages);
    // Sides are matched to pages by index, so they have to be worked out from the ordered page
    // list of this spread.
    const std::vector<ComicBookSpreadSide> sides = comicBookSpreadSides(pages.size(), false);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const PictureBookPage& page = pages[i];
      ComicBookExportPage exported;
      exported.id = page.id.toString();
      exported.spreadSide = sides[i];
      exported.backgroundColor = page.backgroundColor;
      for (const PictureBookPageElement& element : inReadingOrder(page.elements)) {
        // Has to come before _element, which would turn an unknown kind into a text block.
        if (element.type != QLatin1String("image") && element.type != QLatin1String("text")) continue;
        ComicBookExportElement mapped = _element(element);
        // Neither a text block still reading its placeholder nor a frame still waiting for its picture is printed.
        if (mapped.type == ComicBookExportElementType::text && isPictureBookTextPlaceholder(mapped.text.value_or(QString())))
          continue;
        if (isArtPlaceholder(mapped)) continue;
        // Counts the elements kept so far, so skipped ones leave no gap: of three elements with a
        // placeholder in the middle, the kept two get 0 and 1.
        mapped.readingOrder = std::int64_t(exported.elements.size());
        exported.elements.push_back(std::move(mapped));
      }
      // A page is added even when all its elements were skipped, which keeps the page count and
      // the sides of its neighbours.
      out.pages.push_back(std::move(exported));
    }
  }
  // The asset map has no order of its own; the id order keeps the package the same from run to run.
  QStringList ids = sources.assets.keys();
  std::sort(ids.begin(), ids.end());
  for (const QString& id : ids) {
    const IllustrationAsset& asset = sources.assets[id];
    ComicBookExportAsset exported{id, asset.pixelWidth, asset.pixelHeight, asset.altText, std::nullopt};
    const auto bytes = sources.assetBytes.constFind(id);
    if (bytes != sources.assetBytes.constEnd()) exported.bytes = *bytes;
    out.assets.push_back(std::move(exported));
  }
  // Has to follow the filling of pages and assets, since the answer is worked out from the
  // finished document.
  out.accessibilitySummary =
      everyPlacedPictureDescribed(out)
          ? QStringLiteral("Fixed-layout picture book with ordered text and alternative text for meaningful illustrations.")
          : QStringLiteral("Fixed-layout picture book with ordered text.");
  return out;
}

QCoro::Task<QByteArray> PictureBookEpubGenerator::generate(PictureBookOutputSources sources,
                                                           std::shared_ptr<FontBytesLoader> fonts, Timestamp modified) {
  // The worker and this coroutine share one copy of the sources. The lambda holds its own pointer,
  // so the data lives as long as the check needs it.
  auto shared = std::make_shared<const PictureBookOutputSources>(std::move(sources));
  // The check decodes every placed picture: off the calling thread.
  QCoro::Task<bool> checking = onWorkerThread([shared] { return hasBlockingIssue(preflight(*shared)); });
  if (co_await std::move(checking)) {
    throw Error(QStringLiteral("Picture-book EPUB export has blocking preflight issues."));
  }
  // Reached only after the check has passed, so a blocked book is never mapped or handed to the
  // writer.
  ComicBookExportDocument document = _toExportDocument(*shared, shared->document.creator, shared->document.language);
  co_return co_await ComicBookEpubGenerator::generate(std::move(document), std::move(fonts), modified);
}

QString PictureBookEpubGenerator::previewHtml(const PictureBookOutputSources& sources) {
  // Unlike generate, this runs the check and its picture decoding on the calling thread.
  if (hasBlockingIssue(preflight(sources))) {
    throw Error(QStringLiteral("Picture-book EPUB preview has blocking preflight issues."));
  }
  return ComicBookEpubGenerator::previewHtml(
      _toExportDocument(sources, sources.document.creator, sources.document.language));
}

}  // namespace qv
