/*
 * Checks a render document in fixed passes and gathers the findings in one list instead of
 * stopping at the first. Run holds what the passes share: the validated composition, an index of
 * assets by id, the decoded image sizes and the list itself. An invalid composition ends the check
 * at once, since the later passes rely on validated values. A failed geometry does not: the
 * spine's width is then unknown, and the checks that need it are skipped. The PDF generator stops
 * on errors and lets warnings pass.
 */
#include "export/cover/cover_preflight.h"

#include "export/cover/cover_render_document.h"
#include "export/cover/cover_templates.h"
#include "platform/json/json.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace cover_preflight {
namespace {

constexpr double kMinimumDpi = 300;
constexpr std::int64_t kRecommendedPageCount = 24;
constexpr std::int64_t kSpineTextPageCount = 80;

// The pixel size of each asset's image, decoded once per run; none for bytes that do not decode.
class DecodedSizes {
 public:
  // The asset must have bytes, since they are dereferenced here; checkImage makes sure of that
  // first. A failed decode is stored as well, so broken artwork used by several elements is not
  // read again.
  std::optional<QSize> sizeOf(const PrintCoverAsset& asset) {
    const auto it = m_sizes.constFind(asset.id);
    if (it != m_sizes.constEnd()) return *it;
    const std::optional<QSize> size = decode(*asset.bytes);
    m_sizes.insert(asset.id, size);
    return size;
  }

 private:
  static std::optional<QSize> decode(const QByteArray& bytes) {
    try {
      QBuffer buffer;
      // The data has to be set while the buffer is closed, as QBuffer refuses it once open.
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);  // recognises the format from the content
      // The whole picture is read, not just the size in its header, because a header can be intact
      // while the pixels after it fail to decode.
      const QImage image = reader.read();
      if (image.isNull()) return std::nullopt;
      return image.size();
    } catch (const std::exception&) {
      return std::nullopt;  // a decoder that throws has met bytes it cannot read
    }
  }

  QHash<QString, std::optional<QSize>> m_sizes;
};

// The two references and the asset pointers own nothing, so the document and the validated
// composition must outlive the Run.
struct Run {
  const CoverRenderDocument& document;
  const CoverComposition& composition;
  std::vector<CoverCompositionIssue> issues;
  QHash<QString, const PrintCoverAsset*> assets;
  DecodedSizes decoded;

  // Leaving out the surface marks a finding as one about the whole cover; as an error it then
  // blocks the export of each single surface too. Messages are read as UTF-8 because one of them
  // contains curly quotes.
  void report(const char* code, PrintCoverIssueSeverity severity, const char* message,
              std::optional<CoverSurface> surface = std::nullopt, std::optional<QString> elementId = std::nullopt) {
    issues.push_back({QString::fromLatin1(code), severity, QString::fromUtf8(message), document.id, surface,
                      std::move(elementId)});
  }

  // Shared by surface artwork, which passes no element id, and image elements. Missing or broken
  // artwork returns early, so it yields one error and no further remarks on resolution or alt
  // text.
  void checkImage(const QString& assetId, const PrintCoverCrop& crop, CoverSurface surface,
                  const std::optional<QString>& elementId, const std::optional<QString>& altText, double placedWidth,
                  double placedHeight) {
    const PrintCoverAsset* asset = assets.value(assetId);
    if (!asset || !asset->bytes || asset->bytes->isEmpty()) {
      report("missing_image_asset", PrintCoverIssueSeverity::error, "Cover artwork is unavailable.", surface,
             elementId);
      return;
    }
    const std::optional<QSize> pixels = decoded.sizeOf(*asset);
    if (!pixels) {
      report("corrupt_image_asset", PrintCoverIssueSeverity::error, "Cover artwork is corrupt or unsupported.",
             surface, elementId);
      return;
    }
    // A placed size of zero stands for an unknown spine width and skips the resolution check,
    // which would otherwise divide by zero.
    if (placedWidth > 0 && placedHeight > 0) {
      // Points become inches at 72 to the inch. A picture 1500 pixels wide, cropped to half and
      // placed 216 points wide, gives 750 pixels over 3 inches, or 250 DPI, and is reported.
      // Exactly 300 passes, and one weak direction is enough for the warning.
      const double dpiAcross = pixels->width() * crop.width / (placedWidth / 72);
      const double dpiDown = pixels->height() * crop.height / (placedHeight / 72);
      if (dpiAcross < kMinimumDpi || dpiDown < kMinimumDpi) {
        report("low_image_resolution", PrintCoverIssueSeverity::warning, "Cover artwork is below 300 effective DPI.",
               surface, elementId);
      }
    }
    if (!altText || altText->trimmed().isEmpty()) {
      report("missing_image_alt_text", PrintCoverIssueSeverity::warning, "Meaningful cover artwork needs alt text.",
             surface, elementId);
    }
  }
};

// A rough fit without font metrics: each character 0.55 of the size wide plus the letter spacing, each
// line the size times the line height tall. A paragraph wraps at spaces to the frame's width, as the cover
// is drawn, so only a word wider than the frame, or more lines than its height holds, overflow. A final
// line feed starts one more (empty) line.
bool textOverflows(const CoverTextElement& text, double availableWidth, double availableHeight) {
  // At size 20 without spacing a character counts as 11 wide, so a frame of 100 holds 9. "The long
  // road" puts "The long" (8 characters, 88) on the first line and "road" on the second, because
  // 13 characters would need 143. At line height 1.2 the two lines need a height of 48.
  const double perCharacter = 0.55 * text.fontSizePt + text.letterSpacingPt;
  const auto widthOf = [&](qsizetype characters) { return double(characters) * perCharacter; };
  double lines = 0;
  for (const QString& paragraph : text.text.split(u'\n')) {
    qsizetype current = -1;  // characters on the line being filled; -1 before its first word
    // The line is counted before any word is seen, so an empty paragraph still takes up height.
    lines += 1;
    // Empty parts are skipped, so several spaces in a row count as one.
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      if (widthOf(word.size()) > availableWidth) return true;
      if (current < 0) {
        current = word.size();
      } else if (widthOf(current + 1 + word.size()) <= availableWidth) {
        current += 1 + word.size();
      } else {
        lines += 1;
        current = word.size();
      }
    }
  }
  return lines * text.fontSizePt * text.lineHeight > availableHeight;
}

}  // namespace
}  // namespace cover_preflight

Json CoverCompositionIssue::toJson() const {
  Json out = Json::object();
  out["code"] = code.toStdString();
  out["severity"] = std::string(enumName(severity));
  out["message"] = message.toStdString();
  out["ownerId"] = ownerId.toStdString();
  out["surface"] = surface ? Json(std::string(enumName(*surface))) : Json(nullptr);
  out["elementId"] = elementId ? Json(elementId->toStdString()) : Json(nullptr);
  return out;
}

std::vector<CoverCompositionIssue> CoverCompositionPreflight::run(const CoverRenderDocument& document) {
  using namespace cover_preflight;
  using Severity = PrintCoverIssueSeverity;

  CoverComposition composition;
  // The exception becomes a finding, so callers get a list in this case too.
  try {
    composition = document.composition.validated();
  } catch (const std::exception&) {
    return {{QStringLiteral("invalid_composition"), Severity::error,
             QStringLiteral("The cover composition is invalid."), document.id, std::nullopt, std::nullopt}};
  }
  Run run{document, composition, {}, {}, {}};

  // No pages is an error, 1 to 23 pages give a warning, and 24 or more give nothing.
  if (document.pageCount < 1) {
    run.report("no_interior_pages", Severity::error, "Add at least one interior page before exporting a print cover.");
  } else if (document.pageCount < kRecommendedPageCount) {
    run.report("low_page_count", Severity::warning, "Most paperback printers require at least 24 interior pages.");
  }

  // The spine's width comes from the geometry; without one its elements' sizes are not checked.
  std::optional<double> spineWidth;
  try {
    // The geometry may throw or give unusable numbers; both leave spineWidth empty and lead to the
    // same error below. A spine width of zero is accepted.
    const PrintCoverGeometry g = document.copyWith({.composition = composition}).geometry();
    if (std::isfinite(g.fullWidthPt) && std::isfinite(g.fullHeightPt) && std::isfinite(g.spineWidthPt) &&
        g.fullWidthPt > 0 && g.fullHeightPt > 0 && g.spineWidthPt >= 0) {
      spineWidth = g.spineWidthPt;
    }
  } catch (const std::exception&) {
  }
  if (!spineWidth) run.report("invalid_cover_geometry", Severity::error, "Print-cover dimensions are invalid.");
  // Front and back take their width from the trim size, so their checks go on even when the
  // geometry failed.
  const auto widthOf = [&](CoverSurface surface) -> std::optional<double> {
    return surface == CoverSurface::spine ? spineWidth : std::optional(document.trimWidthPt);
  };

  for (const PrintCoverAsset& asset : document.assets) {
    // The index points into the document's own list, and the first asset with a given id is kept.
    if (!run.assets.contains(asset.id)) run.assets.insert(asset.id, &asset);
  }

  const double height = document.trimHeightPt;
  for (CoverSurface surface : enumValues<CoverSurface>()) {
    const CoverSurfaceSpec& spec = composition.surfaceSpec(surface);
    const bool hasElements = std::any_of(composition.elements.begin(), composition.elements.end(),
                                         [surface](const CoverElement& e) { return coverElementBase(e).surface == surface; });
    // An empty spine passes without a remark; only front and back are reported.
    if (!spec.assetId && !hasElements) {
      if (surface == CoverSurface::front) {
        run.report("empty_front_surface", Severity::warning, "The front cover contains only its background color.",
                   surface);
      } else if (surface == CoverSurface::back) {
        run.report("empty_back_surface", Severity::warning, "The back cover contains only its background color.",
                   surface);
      }
    }
    if (!spec.assetId) continue;
    const PrintCoverAsset* asset = run.assets.value(*spec.assetId);
    // The asset may be null here; checkImage looks it up again and reports it. An unknown spine
    // width is passed as 0.
    run.checkImage(*spec.assetId, spec.crop, surface, std::nullopt, asset ? asset->altText : std::nullopt,
                   widthOf(surface).value_or(0), height);
    // Surface artwork fills its surface to the edges, so this warning follows without measuring.
    run.report("image_crosses_safe_area", Severity::warning, "Full-surface artwork crosses the safe-area boundary.",
               surface);
  }

  const double margin = composition.safeMarginPt;
  for (const CoverElement& element : composition.elements) {
    const CoverElementBase& e = coverElementBase(element);
    const std::optional<double> width = widthOf(e.surface);
    const auto* text = std::get_if<CoverTextElement>(&element);
    if (width) {
      const double w = *width;
      // Fractions are turned into points before they meet the margin. With a width of 432 and a
      // margin of 18, x = 0.04 gives 17.28 and is reported, while 0.05 gives 21.6 and passes; the
      // right edge may reach 414.
      if (e.x * w < margin || e.y * height < margin || (e.x + e.width) * w > w - margin ||
          (e.y + e.height) * height > height - margin) {
        run.report(text ? "text_crosses_safe_area" : "image_crosses_safe_area", Severity::warning,
                   "The element crosses the safe-area boundary.", e.surface, e.id);
      }
    }
    if (const auto* image = std::get_if<CoverImageElement>(&element)) {
      const PrintCoverAsset* asset = run.assets.value(image->assetId);
      // An override that is present takes precedence even when blank, and checkImage then reports
      // the alt text as missing.
      const std::optional<QString> altText =
          image->altTextOverride ? image->altTextOverride : (asset ? asset->altText : std::nullopt);
      run.checkImage(image->assetId, image->crop, e.surface, e.id, altText, image->width * width.value_or(0),
                     image->height * height);
      // The checks below dereference the text pointer, so image elements must leave the loop here.
      continue;
    }
    if (width) {
      double across = e.width * *width;
      double down = e.height * height;
      // This mirrors drawElement: a frame of 20 x 300 with a quarter turn is measured as 300 wide
      // and 20 high, the way its text is laid out.
      if (isCoverQuarterTurn(e.rotationDegrees)) std::swap(across, down);
      if (textOverflows(*text, across, down)) {
        // Unlike crossing the safe area, overflowing text is an error and stops the export.
        run.report("text_overflow", Severity::error, "Text does not fit inside its frame.", e.surface, e.id);
      }
    }
    // The whole text has to equal the placeholder, so a description that merely contains the
    // phrase is not reported.
    if (text->text.trimmed() == CoverTemplates::kDescriptionPlaceholder) {
      run.report("placeholder_text", Severity::warning,
                 "The text still reads “Add your book description”: write the description or remove the layer.",
                 e.surface, e.id);
    }
    if (e.surface == CoverSurface::spine && composition.paperPreset != PrintCoverPaperPreset::custom &&
        document.pageCount < kSpineTextPageCount) {
      run.report("kdp_spine_text_page_count", Severity::warning,
                 "KDP does not print spine text on books below 80 pages.", CoverSurface::spine, e.id);
    }
  }

  // The counts are compared only in manual mode and only after an automatic count has been stored;
  // without one there is nothing to compare with.
  if (const auto& pagination = composition.prosePagination;
      pagination && pagination->mode == CoverPageCountMode::manual && pagination->lastCalculated &&
      pagination->lastCalculated->pageCount != pagination->manualPageCount) {
    run.report("manual_page_count_mismatch", Severity::warning,
               "The manual page count differs from current automatic pagination.");
  }

  // An ISBN of spaces counts as missing.
  if (composition.showBarcodeGuide && (!document.isbn || document.isbn->trimmed().isEmpty())) {
    run.report("missing_barcode_isbn", Severity::warning,
               "The barcode guide is enabled, but the publication has no ISBN.", CoverSurface::back);
  }
  // The move is needed because the list is a member of a local object, which a plain return would
  // copy.
  return std::move(run.issues);
}

}  // namespace qv
