/*
 * Examines a picture book before export and lists what would block or spoil it. The print check
 * walks the book in reading order with a Run, which carries the current position, the findings and
 * a cache of decoded pictures. The EPUB check starts from the print findings and adds those about
 * the whole book, and the accessibility audit filters that list down to alt text. The lenient JSON
 * readers at the top, which answer with an empty object or a fallback, are also used when the EPUB
 * model is built.
 */
#include "export/fixed_layout/picture_book_preflight.h"

#include "export/element_payload.h"
#include "export/fixed_layout/picture_book_element_data.h"
#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace picture_book_output {

// Malformed text and JSON of another kind both become an empty object, so callers can look up keys
// without a check of their own.
Json objectOf(const QString& text) {
  try {
    Json value = parseJson(text.toUtf8(), JsonOutOfRange::infinity);
    return value.is_object() ? value : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

// Hides the difference between an unreadable payload and an empty one. Where that difference
// matters, as in Run::isArtPlaceholder, the text has to be parsed directly.
Json payloadOf(const QString& text) {
  try {
    return decodeElementPayload(text);
  } catch (const std::exception&) {
    return Json::object();
  }
}

Json objectAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : Json::object();
}

// A number stored as text, such as "12", is not converted; it gives the fallback.
double numberAt(const Json& object, const char* key, double fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace picture_book_output

namespace picture_book_preflight {
namespace {

using namespace picture_book_output;

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The state of one walk through the book. It holds references to the sources and the cache, so
// both must outlive it, and the walk has to set spreadIndex and pageIndex before calling check,
// because add copies them into each finding.
struct Run {
  const PictureBookOutputSources& sources;
  ComicBookDecodedImages& decoded;
  std::vector<PictureBookPreflightIssue> issues;
  int spreadIndex = -1;
  int pageIndex = -1;

  // A failed decode is stored too, as a null image, so a corrupt picture placed twice is decoded
  // once. The reference points into the cache: use it before the next insertion.
  const QImage& imageOf(const QString& id, const QByteArray& bytes) {
    auto it = decoded.find(id);
    if (it == decoded.end()) it = decoded.insert(id, decodeComicBookImage(bytes));
    return *it;
  }

  // The elements of the current page the outputs show.
  int shown = 0;

  // An illustration frame that names no picture yet (as a laid-out page leaves its art). A payload
  // that cannot be read is no such frame: it names a picture that is lost.
  static bool isArtPlaceholder(const PictureBookPageElement& element) {
    if (element.type != QLatin1String("image")) return false;
    Json payload;
    try {
      // Parsed here and not through payloadOf, which would turn a failure into an empty object;
      // that has no "assetId" and would pass for a frame still waiting for its picture.
      payload = parseJson(element.payloadJson.toUtf8());
    } catch (const std::exception&) {
      return false;
    }
    if (!payload.is_object()) return false;
    const auto id = payload.find("assetId");
    // A missing, null or blank id makes a placeholder. An id of another kind, such as 7, does not,
    // and check goes on to the asset lookup with it.
    return id == payload.end() || id->is_null() || (id->is_string() && QString::fromStdString(id->get<std::string>()).trimmed().isEmpty());
  }

  // Covers both kinds the outputs leave out. A text block without a delta reads as "[]", which is
  // not the placeholder wording, so it still counts as shown.
  static bool isPlaceholder(const PictureBookPageElement& element) {
    if (isArtPlaceholder(element)) return true;
    if (element.type != QLatin1String("text")) return false;
    const Json payload = payloadOf(element.payloadJson);
    const auto delta = payload.find("delta");
    return isPictureBookTextPlaceholder(plainDelta(
        delta != payload.end() && delta->is_string() ? QString::fromStdString(delta->get<std::string>()) : QStringLiteral("[]")));
  }

  void add(const char* code, QString message, bool blocking, const Uuid& elementId) {
    issues.push_back({QString::fromLatin1(code), std::move(message), spreadIndex, pageIndex, blocking, elementId});
  }

  // Adds the findings for one element. The geometry test applies to every kind and does not end
  // the check; after it, text and images part ways. Only a missing or corrupt picture blocks the
  // export, the rest are warnings.
  void check(const PictureBookPageElement& element) {
    const PictureBookDocument& document = sources.document;
    if (!isPlaceholder(element)) ++shown;
    const Json geometry = objectOf(element.geometryJson);
    const double x = numberAt(geometry, "x", 0);
    const double y = numberAt(geometry, "y", 0);
    const double width = numberAt(geometry, "width", 0);
    const double height = numberAt(geometry, "height", 0);
    if (!ComicBookPreflight::_inside(x, y, width, height)) {
      add("invalid_geometry", QStringLiteral("An element extends beyond the printable page."), false, element.id);
    }
    if (element.type == QLatin1String("text")) {
      if (isPlaceholder(element)) {
        add("placeholder_text",
            QStringLiteral("This text block still reads “%1”: it is left out of the book.").arg(kPictureBookTextPlaceholder),
            false, element.id);
        // The block will not be in the book, so its place relative to the safe area no longer
        // matters.
        return;
      }
      // The margin as a fraction of the page, to match the frame's units: 36 points on a 576-point
      // trim is 0.0625, so text has to lie between 0.0625 and 0.9375 across.
      const double sx = document.safeMarginPt / document.trimWidthPt;
      const double sy = document.safeMarginPt / document.trimHeightPt;
      // Written as a negated "all inside" so that a NaN, for which every comparison is false, is
      // reported too. The frame is taken without its rotation.
      if (!(x >= sx && y >= sy && x + width <= 1 - sx && y + height <= 1 - sy)) {
        add("text_outside_safe_area", QStringLiteral("Text extends outside the configured safe area."), false,
            element.id);
      }
      return;
    }
    if (element.type != QLatin1String("image")) return;
    if (isArtPlaceholder(element)) {
      add("art_placeholder", QStringLiteral("This illustration frame has no picture yet: it is left out of the book."), false,
          element.id);
      return;
    }

    const Json payload = payloadOf(element.payloadJson);
    const auto idIt = payload.find("assetId");
    const QString assetId =
        idIt != payload.end() && idIt->is_string() ? QString::fromStdString(idIt->get<std::string>()) : QString();
    const auto asset = sources.assets.constFind(assetId);
    const auto bytes = sources.assetBytes.constFind(assetId);
    // Both the record and the downloaded bytes are needed; with either one lacking there is
    // nothing to draw.
    if (asset == sources.assets.constEnd() || bytes == sources.assetBytes.constEnd()) {
      add("missing_asset", QStringLiteral("The placed illustration is unavailable."), true, element.id);
      return;
    }
    const QString& mime = asset->mimeType;
    const bool knownKind = mime == QLatin1String("image/png") || mime == QLatin1String("image/jpeg") ||
                           mime == QLatin1String("image/webp");
    // The MIME test comes first, so a kind that is not accepted is reported without being decoded.
    if (!knownKind || imageOf(assetId, *bytes).isNull()) {
      add("corrupt_asset", asset->originalFileName + QStringLiteral(" is corrupt or unsupported."), true, element.id);
      return;
    }
    if (blank(asset->altText)) {
      add("missing_alt_text", asset->originalFileName + QStringLiteral(" has no alt text."), false, element.id);
    }
    const Json crop = objectAt(payload, "crop");
    // Held to 0.01..1, so a stored crop width of 0 counts as one hundredth of the picture.
    const double cropWidth = std::clamp(numberAt(crop, "width", 1), 0.01, 1.0);
    const double cropHeight = std::clamp(numberAt(crop, "height", 1), 0.01, 1.0);
    // The printed size in inches, at 72 points to the inch: half of a 576-point trim is 4 inches.
    const double printedWidth = width * document.trimWidthPt / 72;
    const double printedHeight = height * document.trimHeightPt / 72;
    // A frame without area has no resolution; this also keeps zero out of the divisions below.
    if (!(printedWidth > 0 && printedHeight > 0)) return;
    // The weaker direction decides. 1800 pixels cropped to 0.5 across 4 inches give 225 and 2400
    // uncropped pixels over 8 inches give 300, so the picture is reported at 225 DPI.
    const double resolution = std::min(double(asset->pixelWidth) * cropWidth / printedWidth,
                                       double(asset->pixelHeight) * cropHeight / printedHeight);
    if (resolution < 300) {
      add("low_resolution",
          asset->originalFileName + QStringLiteral(" is ") + QString::number(std::llround(resolution)) +
              QStringLiteral(" DPI at this size."),
          false, element.id);
    }
  }
};

void documentIssue(std::vector<PictureBookPreflightIssue>& issues, const char* code, const char* message,
                   bool blocking) {
  // Indexes of -1 and no element id mark a finding about the book as a whole.
  issues.push_back({QString::fromLatin1(code), QString::fromUtf8(message), -1, -1, blocking, std::nullopt});
}

int countOf(const std::vector<PictureBookPreflightIssue>& issues, QLatin1String code) {
  return int(std::count_if(issues.begin(), issues.end(),
                           [&](const PictureBookPreflightIssue& issue) { return issue.code == code; }));
}

}  // namespace
}  // namespace picture_book_preflight

using namespace picture_book_preflight;
using picture_book_output::inReadingOrder;

bool hasBlockingIssue(const std::vector<PictureBookPreflightIssue>& issues) {
  return std::any_of(issues.begin(), issues.end(), [](const PictureBookPreflightIssue& issue) { return issue.blocking; });
}

std::vector<PictureBookPreflightIssue> pictureBookPrintPreflight(const PictureBookOutputSources& sources,
                                                                 ComicBookDecodedImages* decoded) {
  ComicBookDecodedImages own;
  // Run keeps a reference to whichever map is chosen, so the local one has to be declared before
  // it.
  Run run{sources, decoded ? *decoded : own, {}};
  const std::vector<PictureBookSpread> spreads =
      inReadingOrder(std::optional<std::vector<PictureBookSpread>>(sources.spreads));
  int pageCounter = 0;
  for (std::size_t s = 0; s < spreads.size(); ++s) {
    run.spreadIndex = int(s);
    for (const PictureBookPage& page : inReadingOrder(spreads[s].pages)) {
      // Counts through the whole book and does not restart with a spread: a spread of two pages
      // and one of a single page give page indexes 0, 1 and 2.
      run.pageIndex = pageCounter++;
      // Starts again for each page; otherwise elements of an earlier page would hide a blank one.
      // A page holding only placeholders stays at 0 and is reported as blank.
      run.shown = 0;
      for (const PictureBookPageElement& element : inReadingOrder(page.elements)) run.check(element);
      // Printed, a page with nothing on it is an empty sheet in the middle of the book.
      if (run.shown == 0) {
        run.issues.push_back({QStringLiteral("blank_page"), QStringLiteral("This page is blank: it prints as an empty sheet."),
                              run.spreadIndex, run.pageIndex, false, std::nullopt});
      }
    }
  }
  return std::move(run.issues);
}

std::vector<PictureBookPreflightIssue> pictureBookEpubPreflight(const PictureBookOutputSources& sources,
                                                                ComicBookDecodedImages* decoded) {
  ComicBookDecodedImages own;
  ComicBookDecodedImages& images = decoded ? *decoded : own;
  // The page check fills the same map the cover test reads below, so a cover that is also placed
  // on a page is not decoded twice.
  std::vector<PictureBookPreflightIssue> issues = pictureBookPrintPreflight(sources, &images);
  const PictureBookDocument& document = sources.document;
  if (document.title.trimmed().isEmpty()) documentIssue(issues, "missing_title", "Title is required.", true);
  // Spreads alone are not enough: one whose page list is absent or empty does not count.
  const bool anyPage = std::any_of(sources.spreads.begin(), sources.spreads.end(), [](const PictureBookSpread& spread) {
    return spread.pages && !spread.pages->empty();
  });
  if (!anyPage) documentIssue(issues, "empty_document", "At least one picture-book page is required.", true);
  // A cover is optional, so a book without one ends here with no finding about it.
  if (!document.coverAssetId) return issues;
  const QString key = document.coverAssetId->toString();
  const auto asset = sources.assets.constFind(key);
  const auto bytes = sources.assetBytes.constFind(key);
  if (asset == sources.assets.constEnd() || bytes == sources.assetBytes.constEnd() || bytes->isEmpty()) {
    documentIssue(issues, "missing_cover_asset", "Digital cover source bytes are unavailable.", true);
    return issues;
  }
  // Decoded by content whatever the record's MIME type says.
  auto image = images.constFind(key);
  if (image == images.constEnd()) image = images.insert(key, decodeComicBookImage(*bytes));
  // A corrupt cover does not end the check, so its missing alt text can be reported alongside.
  if (image->isNull()) {
    documentIssue(issues, "corrupt_cover_asset", "Digital cover source is corrupt or unsupported.", true);
  }
  if (blank(asset->altText)) documentIssue(issues, "missing_cover_alt_text", "Digital cover needs alt text.", false);
  return issues;
}

// Counts placements, not pictures: one picture without alt text placed on two pages counts twice.
int PictureBookAccessibilityAuditResult::missingAltTextCount() const {
  return countOf(issues, QLatin1String("missing_alt_text"));
}

int PictureBookAccessibilityAuditResult::missingCoverAltTextCount() const {
  return countOf(issues, QLatin1String("missing_cover_alt_text"));
}

// Runs the full EPUB check, decoding included, and keeps two of its codes. A placed picture that
// is missing or corrupt leaves that check before its alt text is looked at, so it does not appear
// here.
PictureBookAccessibilityAuditResult PictureBookAccessibilityAudit::run(const PictureBookOutputSources& sources) {
  PictureBookAccessibilityAuditResult result;
  for (PictureBookPreflightIssue& issue : pictureBookEpubPreflight(sources)) {
    if (issue.code == QLatin1String("missing_alt_text") || issue.code == QLatin1String("missing_cover_alt_text")) {
      result.issues.push_back(std::move(issue));
    }
  }
  return result;
}

}  // namespace qv
