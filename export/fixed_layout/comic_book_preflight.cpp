/*
 * Goes through an export document and collects errors and warnings without changing it or stopping
 * at the first finding. The page check walks each page's panels, elements and artwork, and decodes
 * a picture at most once into a map that the caller can pass in and reuse. The EPUB check runs
 * that pass first, then adds what concerns the book as a whole: title, language, pages and cover.
 * hasBlockingIssue tells callers whether errors are among the findings.
 */
#include "export/fixed_layout/comic_book_preflight.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qv {

namespace comic_preflight {
namespace {

// Enough for a 300-dpi spread of the largest trims; a picture claiming more is treated as unreadable.
constexpr int kDecodeLimitMb = 512;

// Sorted, the numbers must be exactly 0, 1, 2 and so on: {2, 0, 1} passes, while {1, 2, 3} and {0,
// 0, 1} fail. An empty list passes. The list is taken by value, so sorting it does not disturb the
// caller's.
bool contiguous(std::vector<std::int64_t> orders) {
  std::sort(orders.begin(), orders.end());
  for (std::size_t j = 0; j < orders.size(); ++j) {
    if (orders[j] != std::int64_t(j)) return false;
  }
  return true;
}

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

struct Run {
  const ComicBookExportDocument& document;
  // Either the caller's map or a local one in ComicBookPreflight::run; it must outlive this
  // object.
  ComicBookDecodedImages& decoded;
  std::vector<ComicBookIssue> issues;
  QHash<QString, const ComicBookExportAsset*> assets;

  void report(ComicBookIssueSeverity severity, const char* message, const QString& pageId) {
    issues.push_back({severity, QString::fromUtf8(message), pageId});
  }
  void error(const char* message, const QString& pageId) { report(ComicBookIssueSeverity::error, message, pageId); }
  void warning(const char* message, const QString& pageId) {
    report(ComicBookIssueSeverity::warning, message, pageId);
  }

  // Call only for an asset that has bytes. A failed decode is stored as a null image, so a corrupt
  // picture used by several elements is tried once. A later insertion into the map can invalidate
  // the returned reference.
  const QImage& imageOf(const ComicBookExportAsset& asset) {
    auto it = decoded.find(asset.id);
    if (it == decoded.end()) it = decoded.insert(asset.id, decodeComicBookImage(*asset.bytes));
    return *it;
  }

  void checkPage(const ComicBookExportPage& page) {
    QHash<QString, const ComicBookExportPanel*> panels;
    std::vector<std::int64_t> panelOrders;
    for (const ComicBookExportPanel& panel : page.panels) {
      panels.insert(panel.id, &panel);
      panelOrders.push_back(panel.readingOrder);
    }
    if (!contiguous(panelOrders)) error("Panel reading order must be contiguous.", page.id);
    for (const ComicBookExportPanel& panel : page.panels) {
      if (!ComicBookPreflight::_inside(panel.x, panel.y, panel.width, panel.height)) {
        error("Panel is outside the page.", page.id);
      }
      if (panel.borderWidth <= 0 || panel.borderWidth > 12) warning("Panel border width is unusual.", page.id);
      if (panel.gutter < 0 || panel.gutter > 36) warning("Panel gutter is invalid.", page.id);
    }
    // One numbering runs through all the page's elements, those in panels and those directly on
    // the page together.
    std::vector<std::int64_t> elementOrders;
    for (const ComicBookExportElement& element : page.elements) elementOrders.push_back(element.readingOrder);
    if (!contiguous(elementOrders)) error("Element reading order must be contiguous.", page.id);
    for (const ComicBookExportElement& element : page.elements) {
      // An element that names an unknown panel gets no further checks, because they need the
      // owner's size. A null panel passed on therefore means the element sits directly on the
      // page.
      const ComicBookExportPanel* panel = element.panelId ? panels.value(*element.panelId) : nullptr;
      if (element.panelId && !panel) {
        error("Element panel is missing.", page.id);
        continue;
      }
      checkElement(page, element, panel);
    }
  }

  void checkElement(const ComicBookExportPage& page, const ComicBookExportElement& element,
                    const ComicBookExportPanel* panel) {
    using Type = ComicBookExportElementType;
    if (!ComicBookPreflight::_inside(element.x, element.y, element.width, element.height)) {
      warning("Element leaves its owner bounds.", page.id);
    }
    if (element.type != Type::artwork && document.safeMarginPt > 0) {
      // The margin is measured from the page's edge, so a panel element's frame is first turned
      // into page fractions: x = 0.25 in a panel at 0.5 with width 0.4 lies at 0.5 + 0.4 * 0.25 =
      // 0.6.
      double left = element.x, top = element.y, width = element.width, height = element.height;
      if (panel) {
        left = panel->x + panel->width * element.x;
        top = panel->y + panel->height * element.y;
        width = element.width * panel->width;
        height = element.height * panel->height;
      }
      // The margin as a fraction of the trim: 18 points on a width of 432 is about 0.042.
      const double sx = document.safeMarginPt / document.trimWidthPt;
      const double sy = document.safeMarginPt / document.trimHeightPt;
      if (left < sx || top < sy || left + width > 1 - sx || top + height > 1 - sy) {
        warning("Lettering extends outside the print-safe area.", page.id);
      }
    }
    if (element.type == Type::artwork) checkArtwork(page, element, panel);
    if (element.type == Type::balloon) {
      // The tip is worked out in fractions of the owner, with the same default as the drawing: the
      // middle of the balloon's bottom edge.
      const double tipX = element.x + element.tailX.value_or(0.5) * element.width;
      const double tipY = element.y + element.tailY.value_or(1) * element.height;
      if (tipX < 0 || tipX > 1 || tipY < 0 || tipY > 1) warning("Balloon tail leaves its panel.", page.id);
    }
    if (element.type != Type::artwork) {
      const double length = element.text ? double(element.text->size()) : 0;
      // A frame filling its owner is allowed 300 characters, so one of 0.5 x 0.2 is allowed 30.
      // Only when this passes is a balloon measured in detail, so it gets at most one of the two
      // warnings.
      if (length > element.width * element.height * 300) {
        warning("Text may overflow its frame.", page.id);
      } else if (element.type == Type::balloon && balloonOverflows(element, panel)) {
        // The share of the frame says little once the letters are large or the balloon sits in a
        // small panel: the balloon's lines are measured at their size as well.
        warning("Balloon text does not fit inside its balloon.", page.id);
      }
    }
  }

  // The balloon's text wrapped at its size inside the balloon, which the writer insets by 5 points on
  // every side: more lines than its height holds. Without font metrics: each character 0.55 of the
  // size wide, each line 1.2 of it high; a word longer than a line breaks across lines.
  bool balloonOverflows(const ComicBookExportElement& element, const ComicBookExportPanel* panel) const {
    const QString text = element.text.value_or(QString());
    const double size = element.fontSize;
    if (text.trimmed().isEmpty() || !std::isfinite(size) || size <= 0) return false;
    const double ownerWidth = (panel ? panel->width : 1) * document.trimWidthPt;
    const double ownerHeight = (panel ? panel->height : 1) * document.trimHeightPt;
    const double width = element.width * ownerWidth - 10;
    const double height = element.height * ownerHeight - 10;
    if (!std::isfinite(width) || !std::isfinite(height)) return false;
    if (width <= 0 || height <= 0) return true;
    // A width of 100 points at size 10 holds floor(100 / 5.5) = 18 characters. Returning below
    // when not even one fits also keeps the later divisions from dividing by zero.
    const qsizetype perLine = qsizetype(std::floor(width / (0.55 * size)));
    if (perLine < 1) return true;
    qsizetype lines = 0;
    for (const QString& paragraph : text.split(u'\n')) {
      qsizetype used = 0;
      // Counted before any word is placed, so an empty paragraph still takes up a line.
      ++lines;
      for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        // A word that follows another on the line also needs one character for the space.
        const qsizetype need = used == 0 ? word.size() : used + 1 + word.size();
        if (need <= perLine) {
          used = need;
          continue;
        }
        if (used > 0) ++lines;
        // A word wider than the line fills whole lines and leaves its rest on the last.
        lines += (word.size() - 1) / perLine;
        used = word.size() - ((word.size() - 1) / perLine) * perLine;
      }
    }
    return double(lines) * size * 1.2 > height;
  }

  void checkArtwork(const ComicBookExportPage& page, const ComicBookExportElement& element,
                    const ComicBookExportPanel* panel) {
    // This test has to come first: the lookup below dereferences the asset id without checking it.
    if (isArtPlaceholder(element)) {
      // The frame waits for its picture: the page prints without it, its panel and lettering as they are.
      warning("Artwork placeholder has no picture yet: it is left out of the book.", page.id);
      return;
    }
    const ComicBookExportAsset* asset = assets.value(*element.assetId);
    if (!asset) {
      error("Artwork asset is missing.", page.id);
      return;
    }
    if (asset->bytes && !asset->bytes->isEmpty()) {
      // A corrupt picture is reported, but its alt text and resolution are still checked, so one
      // run shows all its problems.
      if (imageOf(*asset).isNull()) error("Artwork source is corrupt or unsupported.", page.id);
    } else {
      error("Artwork source bytes are unavailable.", page.id);
    }
    if (blank(asset->altText)) warning("Artwork needs alt text.", page.id);
    const double ownerWidth = panel ? panel->width : 1;
    const double ownerHeight = panel ? panel->height : 1;
    // The pixels the shown crop holds, clamped as every renderer clamps it.
    const NormalizedCrop crop = exportedCrop(element);
    // The printed size in inches, at 72 points to the inch.
    const double printedWidth = ownerWidth * element.width * document.trimWidthPt / 72;
    const double printedHeight = ownerHeight * element.height * document.trimHeightPt / 72;
    double dpi = 0;
    if (printedWidth > 0 && printedHeight > 0) {
      // The weaker direction decides. 1200 pixels across 4 inches give 300 dpi, and a crop showing
      // half of that width gives 150, which just passes. A frame without a printed size keeps 0
      // and gets the warning.
      dpi = std::min(double(asset->pixelWidth) * crop.width / printedWidth,
                     double(asset->pixelHeight) * crop.height / printedHeight);
    }
    if (dpi < 150) warning("Artwork is below 150 DPI.", page.id);
  }
};

// Checks only the shape of a tag, not whether the language exists: "en" and "zh-Hant-TW" match,
// "e" and "en_US" do not. The pattern is built on the first call and kept.
const QRegularExpression& languageTag() {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*$"));
  return pattern;
}

}  // namespace
}  // namespace comic_preflight

bool hasBlockingIssue(const std::vector<ComicBookIssue>& issues) {
  return std::any_of(issues.begin(), issues.end(),
                     [](const ComicBookIssue& issue) { return issue.severity == ComicBookIssueSeverity::error; });
}

// Each failure comes back as a null image, so callers need only test isNull.
QImage decodeComicBookImage(const QByteArray& bytes) {
  try {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);  // the format is recognised from the content
    // The limit must be set before the read. It is a static setting of QImageReader, so it also
    // governs other readers in the process.
    reader.setAllocationLimit(comic_preflight::kDecodeLimitMb);
    return reader.read();
  } catch (const std::exception&) {
    return {};  // a decoder that throws has met bytes it cannot read
  }
}

// Touching the far edge counts as inside, as with x = 0.5 and width 0.5; a width or height of 0
// does not.
bool ComicBookPreflight::_inside(double x, double y, double width, double height) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && x >= 0 && y >= 0 &&
         width > 0 && height > 0 && x + width <= 1 && y + height <= 1;
}

std::vector<ComicBookIssue> ComicBookPreflight::run(const ComicBookExportDocument& document,
                                                    ComicBookDecodedImages* decoded) {
  // Stands in when the caller passes no map. It is declared before run, which keeps a reference to
  // it.
  ComicBookDecodedImages own;
  comic_preflight::Run run{document, decoded ? *decoded : own, {}, {}};
  for (const ComicBookExportAsset& asset : document.assets) run.assets.insert(asset.id, &asset);
  for (const ComicBookExportPage& page : document.pages) run.checkPage(page);
  // A member of a local object is not moved from on return by itself; without std::move the list
  // would be copied.
  return std::move(run.issues);
}

std::vector<ComicBookIssue> ComicBookEpubPreflight::run(const ComicBookExportDocument& document) {
  ComicBookDecodedImages decoded;
  std::vector<ComicBookIssue> issues = ComicBookPreflight::run(document, &decoded);
  const auto add = [&](const char* message, ComicBookIssueSeverity severity = ComicBookIssueSeverity::error) {
    // These issues concern the whole book, so they carry no page id.
    issues.push_back({severity, QString::fromUtf8(message), std::nullopt});
  };
  if (document.title.trimmed().isEmpty()) add("Title is required.");
  if (!comic_preflight::languageTag().match(document.language.trimmed()).hasMatch()) {
    add("Language must be a valid BCP 47 tag.");
  }
  if (document.pages.empty()) add("At least one comic page is required.");
  // A cover is optional; the checks below apply only when one is chosen.
  if (!document.coverAssetId) return issues;
  const auto cover = std::find_if(document.assets.begin(), document.assets.end(),
                                  [&](const ComicBookExportAsset& asset) { return asset.id == *document.coverAssetId; });
  if (cover == document.assets.end() || !cover->bytes || cover->bytes->isEmpty()) {
    add("Digital cover source bytes are unavailable.");
    return issues;
  }
  // A cover that also appears as artwork on a page has already been decoded by the pass above; any
  // other is decoded here.
  const auto known = decoded.constFind(cover->id);
  const QImage image = known != decoded.constEnd() ? *known : decodeComicBookImage(*cover->bytes);
  if (image.isNull()) add("Digital cover source is corrupt or unsupported.");
  if (comic_preflight::blank(cover->altText)) add("Digital cover needs alt text.", ComicBookIssueSeverity::warning);
  return issues;
}

}  // namespace qv
