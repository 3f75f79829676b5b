/*
 * Turns a comic document into a fixed-layout EPUB archive or into one HTML page for preview.
 * generate() shares the document with worker threads, runs the preflight, loads the fonts and has
 * package() build the zip; previewHtml() does its work in the calling thread and puts pictures
 * inline as data URIs. Both prepare the pictures first and hand that table to the markup builders,
 * so file names agree wherever they are used. A page holds two layers: a drawn one in sort order,
 * hidden from assistive technology, and a visually hidden text one in reading order.
 */
#include "export/fixed_layout/comic_book_epub_generator.h"

#include "export/fixed_layout/comic_book_preflight.h"
#include "export/format/font_bytes_loader.h"
#include "export/image_bytes.h"
#include "export/worker_task.h"
#include "export/xml_text.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "platform/text/number_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace comic_epub {
namespace {

using G = ComicBookEpubGenerator;

// XHTML is parsed as XML, so an svg element has to carry this namespace itself; without it a
// reader would not treat the element as SVG.
const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
// The order is a contract with _stylesheet(), which pairs these names by position with its weight
// and style tables: regular, bold, italic, bold italic. Reordering one side alone would bind a
// face to the wrong file.
const char* const kFontFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                  "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};

// Leaves the html element open: the caller adds head and body and writes the closing tag. The
// cover, the navigation and the pages start with it, so the language and the epub prefix used by
// the navigation's epub:type are declared alike in them.
QString sharedHead(const ComicBookExportDocument& document) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"") +
         G::_xml(document.language) + QStringLiteral("\">\n");
}

// Takes sizes already formatted by _number(). Callers pass the same strings they write as the size
// of the main element or its view box, so the declared viewport and the page box cannot differ by
// rounding.
QString viewportLine(const QString& w, const QString& h) {
  return QStringLiteral("  <meta name=\"viewport\" content=\"width=") + w + QStringLiteral(",height=") + h +
         QStringLiteral("\" />\n");
}

// Sorts pointers rather than copies, so the result is valid only while the source vector lives and
// is not changed. The key is a pointer to member, which lets one function serve panels and
// elements for both sort order and reading order.
template <class T>
std::vector<const T*> sortedBy(const std::vector<T>& items, std::int64_t T::*key) {
  std::vector<const T*> sorted;
  for (const T& item : items) sorted.push_back(&item);
  // Stability matters for equal keys: items sharing an order value keep their order in the
  // document, so the output is the same on every run.
  std::stable_sort(sorted.begin(), sorted.end(), [key](const T* a, const T* b) { return a->*key < b->*key; });
  return sorted;
}

// Element geometry is stored as fractions of the owner's box, and ow and oh are that box in
// points: the panel for an element in a panel, the trim size for a free one. One point is written
// as one CSS pixel, so x = 0.25 in an owner 400 wide gives left:100px.
QString boxStyle(const ComicBookExportElement& element, double ow, double oh) {
  QStringList style{QStringLiteral("position:absolute"),
                    QStringLiteral("left:") + G::_number(element.x * ow) + QStringLiteral("px"),
                    QStringLiteral("top:") + G::_number(element.y * oh) + QStringLiteral("px"),
                    QStringLiteral("width:") + G::_number(element.width * ow) + QStringLiteral("px"),
                    QStringLiteral("height:") + G::_number(element.height * oh) + QStringLiteral("px"),
                    QStringLiteral("box-sizing:border-box")};
  if (element.rotationDegrees != 0) {
    style << QStringLiteral("transform:rotate(") + G::_number(element.rotationDegrees) + QStringLiteral("deg)");
  }
  return style.join(u';');
}

// Draws in a 100 by 100 view box that is stretched without keeping its proportions, so the fixed
// coordinates below act as percentages of the element's box, whatever its shape.
QString balloonSvg(const ComicBookExportElement& element) {
  const QString& shape = element.balloonShape;
  // An unknown shape name falls back to speech, so s is one of four values and the last branch
  // further down can only mean shout. It also goes unescaped into a class name, which works
  // because it comes from this fixed set.
  const QString s = shape == u"thought" || shape == u"whisper" || shape == u"shout" ? shape : QStringLiteral("speech");
  const QString f = G::_cssColor(element.fill);
  const QString k = G::_cssColor(element.outline);
  const QString l = G::_number(element.outlineWidth);
  // Without a stored tail the tip is at the middle of the bottom edge: 0.5 and 1 become 50 and 100
  // in view box units.
  const double tx = element.tailX.value_or(0.5);
  const double ty = element.tailY.value_or(1);
  const QString tX = formatDouble(tx * 100);
  const QString tY = formatDouble(ty * 100);
  QString paint = QStringLiteral(" fill=\"") + f + QStringLiteral("\" stroke=\"") + k +
                  QStringLiteral("\" stroke-width=\"") + l + u'"';
  // paint ends the tag it is appended to: the shapes below are opened without a closing bracket
  // and rely on the " />" added here. The dash pattern therefore has to go in before that ending.
  if (s == u"whisper") paint += QStringLiteral(" stroke-dasharray=\"5 4\"");
  paint += QStringLiteral(" />");
  QString shapes;
  if (s == u"speech") {
    // The tail is an open path from the ellipse to the tip and back. Filling closes it implicitly
    // while the stroke does not, so no outline is drawn across its base. It comes after the
    // ellipse so that its fill covers the ellipse's outline there.
    shapes = QStringLiteral("<ellipse cx=\"50\" cy=\"43\" rx=\"46\" ry=\"38\"") + paint +
             QStringLiteral("<path d=\"M 45 78 L ") + tX + u' ' + tY + QStringLiteral(" L 62 76\"") + paint;
  } else if (s == u"thought") {
    // The tail of a thought is two circles, a fixed larger one below the cloud and a smaller one
    // centred on the tail tip.
    shapes = QStringLiteral("<ellipse cx=\"50\" cy=\"43\" rx=\"45\" ry=\"35\"") + paint +
             QStringLiteral("<circle cx=\"58\" cy=\"82\" r=\"7\"") + paint + QStringLiteral("<circle cx=\"") + tX +
             QStringLiteral("\" cy=\"") + tY + QStringLiteral("\" r=\"4\"") + paint;
  } else if (s == u"whisper") {
    shapes = QStringLiteral("<ellipse cx=\"50\" cy=\"46\" rx=\"46\" ry=\"40\"") + paint +
             QStringLiteral("<path d=\"M 45 80 L ") + tX + u' ' + tY + QStringLiteral(" L 62 78\"") + paint;
  } else {
    // The burst has fixed points and does not use the tail position, which for this shape appears
    // only in the data-tail attribute.
    shapes = QStringLiteral(
                 "<polygon points=\"4,45 16,34 9,18 28,19 38,4 51,17 69,7 73,26 94,24 85,43 98,57 77,62 75,84 56,76 "
                 "42,96 31,76 10,82 15,62\"") +
             paint;
  }
  return QStringLiteral("        <svg class=\"balloon-shape ") + s + QStringLiteral("\" data-tail=\"") +
         G::_number(tx) + u' ' + G::_number(ty) + QStringLiteral("\" xmlns=\"") + kSvgNamespace +
         QStringLiteral("\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\">\n          ") + shapes +
         QStringLiteral("\n        </svg>\n");
}

// Builds everything that is not artwork: an outer div placed by box and, inside it, a lettering
// div that fills it. The lambdas share the escaped text and id; the type decides only the classes,
// the extra styles and, for a balloon, the shape drawn beneath the text.
QString letteringHtml(const ComicBookExportElement& element, const QString& box) {
  using Type = ComicBookExportElementType;
  const QString& align = element.alignment;
  // The alignment is written into a style attribute, so only four known keywords pass and other
  // text becomes center.
  const QString a = align == u"left" || align == u"right" || align == u"center" || align == u"justify"
                        ? align
                        : QStringLiteral("center");
  QString textStyle = QStringLiteral("font-size:") + G::_number(element.fontSize) + QStringLiteral("px;font-weight:") +
                      (element.bold ? QStringLiteral("700") : QStringLiteral("400")) +
                      QStringLiteral(";font-style:") +
                      (element.italic ? QStringLiteral("italic") : QStringLiteral("normal")) +
                      QStringLiteral(";text-align:") + a + QStringLiteral(";color:") + G::_cssColor(element.color);
  // Missing text becomes an empty string, so the element keeps its box, and a balloon its shape,
  // even with nothing lettered in it. The text layer drops such an element instead.
  const QString text = G::_xml(element.text.value_or(QString()));
  const QString id = QStringLiteral("element-") + G::_attribute(element.id);
  const auto open = [&](const QString& cls) {
    return QStringLiteral("      <div class=\"") + cls + QStringLiteral("\" id=\"") + id + QStringLiteral("\" style=\"") +
           box + QStringLiteral("\">\n");
  };
  const auto inner = [&](const QString& cls, const QString& style) {
    return QStringLiteral("        <div class=\"") + cls + QStringLiteral("\" style=\"") + style +
           QStringLiteral("\">") + text + QStringLiteral("</div>\n");
  };
  const QString close = QStringLiteral("      </div>");
  switch (element.type) {
    case Type::caption:
      return open(QStringLiteral("comic-element")) +
             inner(QStringLiteral("lettering caption"), textStyle + QStringLiteral(";background:") +
                                                            G::_cssColor(element.fill) + QStringLiteral(";border:") +
                                                            G::_number(element.outlineWidth) +
                                                            QStringLiteral("px solid ") + G::_cssColor(element.outline)) +
             close;
    case Type::soundEffect: {
      const QString c = G::_number(element.outlineWidth) + QStringLiteral("px");
      const QString k = G::_cssColor(element.outline);
      const QString minus = u'-' + c;
      // The outline of a sound effect is imitated with eight copies of the text, shifted by the
      // outline width to the four sides and the four corners. A width of 2 gives "-2px 0", "2px
      // 0", "0 -2px" and so on up to "2px 2px", each followed by the outline colour.
      const QStringList shadows{minus + QStringLiteral(" 0 ") + k,        c + QStringLiteral(" 0 ") + k,
                                QStringLiteral("0 ") + minus + u' ' + k,  QStringLiteral("0 ") + c + u' ' + k,
                                minus + u' ' + minus + u' ' + k,          c + u' ' + minus + u' ' + k,
                                minus + u' ' + c + u' ' + k,              c + u' ' + c + u' ' + k};
      return open(QStringLiteral("comic-element")) +
             inner(QStringLiteral("lettering sound-effect"),
                   textStyle + QStringLiteral(";text-shadow:") + shadows.join(u',')) +
             close;
    }
    case Type::balloon:
      // The shape is written before the text because both fill the same box and the later sibling
      // is painted on top.
      return open(QStringLiteral("comic-element balloon-frame")) + balloonSvg(element) +
             inner(QStringLiteral("lettering balloon-text"), textStyle) + close;
    default:
      return open(QStringLiteral("comic-element")) + inner(QStringLiteral("lettering page-text"), textStyle) + close;
  }
}

// The element's markup without a final line end; empty for artwork without a packaged picture.
QString elementHtml(const ComicBookExportElement& element, double ow, double oh, const ComicBookEpubAssets& images,
                    FramedPictureFit fit) {
  // The box is computed for artwork and lettering alike; ow and oh must be the size of the
  // container the markup is put into, or the fractions are scaled against the wrong box.
  const QString box = boxStyle(element, ow, oh);
  if (element.type != ComicBookExportElementType::artwork) return letteringHtml(element, box);
  const ComicBookEpubAsset* image = element.assetId ? images.find(*element.assetId) : nullptr;
  // An empty result tells the callers to write nothing for this element, not even a line break.
  if (!image) return {};
  // The view box is the crop the print PDF and the preview cut; "slice" covers the frame as they do,
  // "none" stretches the crop over it.
  const NormalizedCrop crop = exportedCrop(element);
  const double cx = crop.x;
  const double cy = crop.y;
  const double cw = crop.width;
  const double ch = crop.height;
  const double pw = double(image->pixelWidth);
  const double ph = double(image->pixelHeight);
  // The image is placed at the origin in its full pixel size and the view box picks out the crop.
  // A crop at 0.25, 0 with size 0.5 by 1 on a picture of 1000 by 800 pixels gives the view box
  // "250 0 500 800". The path starts with "../" because pages lie one folder below the images'
  // parent, and previewHtml() searches for exactly this escaped path.
  return QStringLiteral("      <div class=\"comic-element artwork\" id=\"element-") + G::_attribute(element.id) +
         QStringLiteral("\" data-crop=\"") + G::_number(element.cropX) + u' ' + G::_number(element.cropY) + u' ' +
         G::_number(cw) + u' ' + G::_number(ch) + QStringLiteral("\" style=\"") + box +
         QStringLiteral(";overflow:hidden\">\n        <svg class=\"artwork-crop\" xmlns=\"") + kSvgNamespace +
         QStringLiteral("\" viewBox=\"") + G::_number(cx * pw) + u' ' + G::_number(cy * ph) + u' ' +
         G::_number(pw * cw) + u' ' + G::_number(ph * ch) +
         QStringLiteral("\" preserveAspectRatio=\"") +
         (fit == FramedPictureFit::stretch ? QStringLiteral("none") : QStringLiteral("xMidYMid slice")) +
         QStringLiteral("\">\n          <image href=\"../images/") +
         G::_xml(image->fileName) + QStringLiteral("\" x=\"0\" y=\"0\" width=\"") +
         QString::number(image->pixelWidth) + QStringLiteral("\" height=\"") + QString::number(image->pixelHeight) +
         QStringLiteral("\" />\n        </svg>\n      </div>");
}

QString panelHtml(const ComicBookExportDocument& document, const ComicBookExportPanel& panel,
                  const std::vector<const ComicBookExportElement*>& elements, const ComicBookEpubAssets& images) {
  const double pw = panel.width * document.trimWidthPt;
  const double ph = panel.height * document.trimHeightPt;
  QStringList style{QStringLiteral("position:absolute"),
                    QStringLiteral("left:") + G::_number(panel.x * document.trimWidthPt) + QStringLiteral("px"),
                    QStringLiteral("top:") + G::_number(panel.y * document.trimHeightPt) + QStringLiteral("px"),
                    QStringLiteral("width:") + G::_number(pw) + QStringLiteral("px"),
                    QStringLiteral("height:") + G::_number(ph) + QStringLiteral("px"),
                    QStringLiteral("box-sizing:border-box"),
                    QStringLiteral("overflow:") + (panel.clipContent ? QStringLiteral("hidden") : QStringLiteral("visible")),
                    QStringLiteral("border:") + G::_number(panel.borderWidth) + QStringLiteral("px solid ") +
                        G::_cssColor(panel.borderColor),
                    QStringLiteral("border-radius:") + G::_number(panel.cornerRadius) + QStringLiteral("px")};
  // Without a background colour nothing is written, so the panel stays transparent and the page
  // colour shows through.
  if (panel.backgroundColor) style << QStringLiteral("background:") + G::_cssColor(*panel.backgroundColor);
  if (panel.rotationDegrees != 0) {
    style << QStringLiteral("transform:rotate(") + G::_number(panel.rotationDegrees) + QStringLiteral("deg)");
  }
  QString out = QStringLiteral("      <div class=\"comic-panel\" id=\"panel-") + G::_attribute(panel.id) +
                QStringLiteral("\" data-gutter=\"") + G::_number(panel.gutter) + QStringLiteral("\" style=\"") +
                style.join(u';') + QStringLiteral("\">\n");
  for (const ComicBookExportElement* element : elements) {
    // An element without a panel id also compares unequal here, so free elements are skipped and
    // left to _pageXhtml().
    if (element->panelId != panel.id) continue;
    const QString markup = elementHtml(*element, pw, ph, images, document.pictureFit);
    if (!markup.isEmpty()) out += markup + u'\n';
  }
  return out + QStringLiteral("      </div>");
}

// Gives the paragraph that stands for an element in the text layer, or nothing when there is
// nothing to read. Artwork is represented by its picture's alternative text and so stays silent
// without one; other types use their own lettering.
std::optional<QString> semanticElement(const ComicBookExportElement& element, const ComicBookEpubAssets& images) {
  using Type = ComicBookExportElementType;
  QString text;
  QString cls;
  if (element.type == Type::artwork) {
    const ComicBookEpubAsset* image = element.assetId ? images.find(*element.assetId) : nullptr;
    if (!image || !image->altText) return std::nullopt;
    text = image->altText->trimmed();
    cls = QStringLiteral("art-description");
  } else {
    text = element.text.value_or(QString()).trimmed();
    cls = element.type == Type::balloon       ? QStringLiteral("balloon-text")
          : element.type == Type::caption     ? QStringLiteral("caption-text")
          : element.type == Type::soundEffect ? QStringLiteral("sound-effect-text")
                                              : QStringLiteral("page-text");
  }
  // Checked after trimming, so text or a description made only of white space counts as missing.
  if (text.isEmpty()) return std::nullopt;
  return QStringLiteral("        <p class=\"") + cls + QStringLiteral("\" data-element-id=\"") +
         G::_attribute(element.id) + QStringLiteral("\">") + G::_xml(text) + QStringLiteral("</p>\n");
}

// Builds the layer for assistive technology. Elements outside panels come first, then the panels
// in reading order, so a free element is read before panel text even if its reading order value is
// higher.
QString semanticHtml(const ComicBookExportPage& page, int index, const ComicBookEpubAssets& images) {
  const QString n = QString::number(index + 1);
  QString out = QStringLiteral("    <section class=\"semantic-page\" aria-label=\"Page ") + n + QStringLiteral("\">\n");
  const auto byReading = sortedBy(page.elements, &ComicBookExportElement::readingOrder);
  for (const ComicBookExportElement* element : byReading) {
    if (element->panelId) continue;
    if (auto p = semanticElement(*element, images)) out += *p;
  }
  int j = 0;
  for (const ComicBookExportPanel* panel : sortedBy(page.panels, &ComicBookExportPanel::readingOrder)) {
    // Counted before the check for empty panels, so a label gives the panel's place on the page.
    // If the second of three panels has no text, the labels are "Panel 1" and "Panel 3".
    ++j;
    QString paragraphs;
    for (const ComicBookExportElement* element : byReading) {
      if (element->panelId != panel->id) continue;
      if (auto p = semanticElement(*element, images)) paragraphs += *p;
    }
    if (paragraphs.isEmpty()) continue;
    out += QStringLiteral("      <section class=\"semantic-panel\" aria-label=\"Panel ") + QString::number(j) +
           QStringLiteral("\">\n") + paragraphs + QStringLiteral("      </section>\n");
  }
  return out + QStringLiteral("    </section>");
}

// Declarations are passed without their semicolons, which are added here.
QString rule(const QString& selector, const QStringList& declarations) {
  QString out = selector + QStringLiteral(" {\n");
  for (const QString& declaration : declarations) out += QStringLiteral("  ") + declaration + QStringLiteral(";\n");
  return out + QStringLiteral("}\n");
}

QString previewRule(const QString& selector, const QStringList& declarations) {
  return selector + QStringLiteral(" { ") + declarations.join(QStringLiteral("; ")) + QStringLiteral("; }\n");
}

// The media type is one of those set by _prepareAssets(). Base64 turns three bytes into four
// characters, so inlining makes a picture about a third larger; previewHtml() therefore calls this
// only for pictures that are used.
QString dataUri(const ComicBookEpubAsset& image) {
  return QStringLiteral("data:") + image.mediaType + QStringLiteral(";base64,") +
         QString::fromLatin1(image.bytes.toBase64());
}

bool hasCover(const ComicBookExportDocument& document) { return document.coverAssetId.has_value(); }

}  // namespace
}  // namespace comic_epub

// m_index maps an asset id to a position in m_entries, which keeps the order of insertion and so
// sets the order of pictures in the manifest and the archive. A repeated id replaces the entry in
// place: the later picture wins but keeps the earlier position.
void ComicBookEpubAssets::insert(const QString& assetId, ComicBookEpubAsset asset) {
  const auto it = m_index.constFind(assetId);
  if (it != m_index.constEnd()) {
    m_entries[*it].second = std::move(asset);
    return;
  }
  // The size is read before the entry is appended, so it is the position the new entry is about to
  // take. Swapping these two lines would make the index point one past it.
  m_index.insert(assetId, m_entries.size());
  m_entries.emplace_back(assetId, std::move(asset));
}

// The pointer refers into the table's own storage, so look entries up only after the table is
// complete. The callers here do so: they hold the result of _prepareAssets() as const.
const ComicBookEpubAsset* ComicBookEpubAssets::find(const QString& assetId) const {
  const auto it = m_index.constFind(assetId);
  return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
}

bool ComicBookEpubAssets::hasFileName(const QString& fileName) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const auto& entry) { return entry.second.fileName == fileName; });
}

// Takes a zero-based index and counts from one: 0 gives page-0001 and 11 gives page-0012. Four
// digits are a minimum, so index 9999 gives page-10000. Archive entries, manifest ids, spine
// references and navigation links use this name and have to match.
QString comicBookEpubPageName(int index) {
  return QStringLiteral("page-") + QStringLiteral("%1").arg(index + 1, 4, 10, QLatin1Char('0'));
}

// For text content and attribute values alike, which is why the apostrophe is escaped too.
// Characters that XML does not permit cannot be written as references either, so they are removed
// before the rest is escaped.
QString ComicBookEpubGenerator::_xml(const QString& text) {
  return escapeXmlText(withoutXmlIllegalCharacters(text), XmlApostrophe::escaped);
}

// Reduces free text to lowercase ASCII letters, digits, hyphens and underscores. " Page 1: Hero! "
// is trimmed, each run of other characters becomes one hyphen, giving "Page-1-Hero-", then the
// hyphen at the end goes and the result is "page-1-hero". If nothing is left, the fallback is
// returned as it is. Different inputs can give the same result, so a caller that needs unique
// names has to see to that itself.
QString ComicBookEpubGenerator::_safeId(const QString& text, const QString& fallback) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
  static const QRegularExpression edges(QStringLiteral("^-+|-+$"));
  QString id = text.trimmed();
  id.replace(others, QStringLiteral("-"));
  id.remove(edges);
  id = id.toLower();
  return id.isEmpty() ? fallback : id;
}

QString ComicBookEpubGenerator::_attribute(const QString& id) { return _xml(_safeId(id, QStringLiteral("item"))); }

// Formats numbers for CSS and SVG, with a dot as separator and at most three decimals: 12.5 stays
// 12.5, 12.3456 becomes 12.346 and 100 stays 100. NaN and infinity become 0, because neither is a
// valid length there.
QString ComicBookEpubGenerator::_number(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  QString text;
  if (value == std::round(value)) {
    text = QString::number(value, 'f', 0);
  } else {
    // Three decimals always leave a dot in the text, so removing zeros stops there at the latest
    // and cannot eat into the whole part: 0.0001 goes from "0.000" to "0." and then to "0".
    text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  // Negative zero, and small negatives such as -0.0001 that round to it, would otherwise come out
  // as "-0".
  return text == u"-0" ? QStringLiteral("0") : text;
}

// Colours go into style and SVG attributes without escaping, so text in another form is replaced
// by black. That includes names such as red and the short form #fff; eight digits pass with their
// alpha part.
QString ComicBookEpubGenerator::_cssColor(const QString& text) {
  static const QRegularExpression color(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
  return color.match(text).hasMatch() ? text : QStringLiteral("#000000");
}

// Uses the calendar day in UTC, so the result does not depend on the machine's time zone. A moment
// late in the evening west of Greenwich can therefore fall on the following day.
QString ComicBookEpubGenerator::_date(Timestamp date) {
  const QDate day = date.toDateTime().toUTC().date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Decides which pictures exist for the rest of the export: an asset without bytes, or one that
// cannot be converted, gets no entry, and find() then returns null for it. PNG and JPEG data is
// kept byte for byte, recognised from its content and not from a declared type; other formats are
// converted to PNG.
ComicBookEpubAssets ComicBookEpubGenerator::_prepareAssets(const std::vector<ComicBookExportAsset>& assets) {
  ComicBookEpubAssets prepared;
  int n = 0;
  for (const ComicBookExportAsset& asset : assets) {
    // Counts skipped assets as well, so an id reflects the position in the document: if the second
    // of three is skipped, the others are image-1 and image-3.
    ++n;
    if (!asset.bytes || asset.bytes->isEmpty()) continue;
    QByteArray bytes;
    QString mediaType;
    QString extension;
    switch (sniffImageBytes(*asset.bytes)) {
      case ImageBytesKind::png:
        bytes = *asset.bytes, mediaType = QStringLiteral("image/png"), extension = QStringLiteral("png");
        break;
      case ImageBytesKind::jpeg:
        bytes = *asset.bytes, mediaType = QStringLiteral("image/jpeg"), extension = QStringLiteral("jpg");
        break;
      case ImageBytesKind::other: {
        std::optional<QByteArray> png = imageBytesAsPng(*asset.bytes);
        // Inside the switch this continues the loop over the assets, so no entry is made for a
        // picture that could not be converted.
        if (!png) continue;
        bytes = std::move(*png), mediaType = QStringLiteral("image/png"), extension = QStringLiteral("png");
        break;
      }
    }
    // The fallback carries the asset's number, so ids without any usable character still give
    // distinct base names.
    const QString base = _safeId(asset.id, QStringLiteral("asset-") + QString::number(n));
    QString fileName = base + u'.' + extension;
    // Cleaned ids can coincide, and two archive entries must not share a name. "Hero" and "hero"
    // as PNG become hero.png and hero-2.png, while hero.jpg may stand beside hero.png because the
    // extension is part of the comparison.
    for (int suffix = 2; prepared.hasFileName(fileName); ++suffix) {
      fileName = base + u'-' + QString::number(suffix) + u'.' + extension;
    }
    // The values follow the field order of ComicBookEpubAsset. Width and height come last and next
    // to each other, so exchanging them could go unnoticed by the compiler.
    prepared.insert(asset.id, {QStringLiteral("image-") + QString::number(n), fileName, mediaType, std::move(bytes),
                               asset.altText, asset.pixelWidth, asset.pixelHeight});
  }
  return prepared;
}

// Loads the files one after another, in the order of kFontFiles, which also sets the font numbers
// in the manifest. The loader is taken by value, so the coroutine keeps it alive while it is
// suspended.
QCoro::Task<std::vector<ComicBookEpubFont>> ComicBookEpubGenerator::_loadFonts(std::shared_ptr<FontBytesLoader> fonts) {
  std::vector<ComicBookEpubFont> loaded;
  for (const char* file : comic_epub::kFontFiles) {
    const QString name = QString::fromLatin1(file);
    QByteArray bytes = co_await fonts->load(name);  // awaited on its own: not inside a braced list
    loaded.push_back({name, std::move(bytes)});
  }
  co_return loaded;
}

// A reader starts here to find the package document, so the full path has to equal the entry name
// that package() gives to package.opf.
QString ComicBookEpubGenerator::_containerXml() {
  return QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\" />\n"
      "  </rootfiles>\n"
      "</container>\n");
}

// Shared by the packaged cover and the preview. The reference is a relative path for the first and
// a data URI for the second, and only the preview passes an id, as the target of its link.
QString ComicBookEpubGenerator::_coverMain(const ComicBookExportDocument& document, const ComicBookEpubAsset& cover,
                                           const QString& reference, const std::optional<QString>& id) {
  const QString w = _number(document.trimWidthPt);
  const QString h = _number(document.trimHeightPt);
  // A missing or blank description falls back to the title followed by " cover", so the label is
  // not left empty. The same label serves the main element, the svg and its title.
  const QString alt = cover.altText ? cover.altText->trimmed() : QString();
  const QString label = _xml(alt.isEmpty() ? document.title + QStringLiteral(" cover") : alt);
  QString out = QStringLiteral("  <main ");
  if (id) out += QStringLiteral("id=\"") + _attribute(*id) + QStringLiteral("\" ");
  out += QStringLiteral("class=\"comic-page cover-page\" aria-label=\"") + label + QStringLiteral("\" style=\"width:") +
         w + QStringLiteral("px;height:") + h + QStringLiteral("px\">\n");
  out += QStringLiteral("    <svg class=\"page-viewport\" xmlns=\"") + comic_epub::kSvgNamespace +
         QStringLiteral("\" viewBox=\"0 0 ") + w + u' ' + h + QStringLiteral("\" role=\"img\" aria-label=\"") + label +
         QStringLiteral("\">\n");
  out += QStringLiteral("      <title>") + label + QStringLiteral("</title>\n");
  // "slice" scales the picture until it covers the whole page and cuts off what projects, centred,
  // so a cover with other proportions leaves no empty strips.
  out += QStringLiteral("      <image href=\"") + _xml(reference) + QStringLiteral("\" x=\"0\" y=\"0\" width=\"") + w +
         QStringLiteral("\" height=\"") + h + QStringLiteral("\" preserveAspectRatio=\"xMidYMid slice\" />\n");
  return out + QStringLiteral("    </svg>\n  </main>");
}

// The cover lies directly in the EPUB folder, so its paths to styles and images have no "../",
// unlike those in _pageXhtml(), whose files are one folder deeper.
QString ComicBookEpubGenerator::_coverXhtml(const ComicBookExportDocument& document, const ComicBookEpubAsset& cover) {
  const QString w = _number(document.trimWidthPt);
  const QString h = _number(document.trimHeightPt);
  return comic_epub::sharedHead(document) + QStringLiteral("<head>\n  <meta charset=\"UTF-8\" />\n") +
         comic_epub::viewportLine(w, h) + QStringLiteral("  <title>") + _xml(document.title) +
         QStringLiteral(" — Cover</title>\n") +
         QStringLiteral("  <link rel=\"stylesheet\" type=\"text/css\" href=\"styles/comic.css\" />\n</head>\n<body>\n") +
         _coverMain(document, cover, QStringLiteral("images/") + cover.fileName) +
         QStringLiteral("\n</body>\n</html>\n");
}

// Writes the table of contents with one entry per page, in document order. The landmarks list is
// added only for a document with a cover, since the cover is its single entry.
QString ComicBookEpubGenerator::_navigation(const ComicBookExportDocument& document) {
  const QString t = _xml(document.title);
  QString out = comic_epub::sharedHead(document) + QStringLiteral("<head><title>") + t +
                QStringLiteral(" navigation</title></head>\n<body>\n") +
                QStringLiteral("  <nav epub:type=\"toc\" id=\"toc\" aria-label=\"Contents\">\n    <h1>") + t +
                QStringLiteral("</h1>\n    <ol>\n");
  for (int i = 0; i < int(document.pages.size()); ++i) {
    out += QStringLiteral("      <li><a href=\"pages/") + comicBookEpubPageName(i) + QStringLiteral(".xhtml\">Page ") +
           QString::number(i + 1) + QStringLiteral("</a></li>\n");
  }
  out += QStringLiteral("    </ol>\n  </nav>\n");
  if (comic_epub::hasCover(document)) {
    out += QStringLiteral(
        "  <nav epub:type=\"landmarks\" aria-label=\"Landmarks\">\n    <ol>\n"
        "      <li><a href=\"cover.xhtml\" epub:type=\"cover\">Cover</a></li>\n    </ol>\n  </nav>\n");
  } else {
    out += u'\n';
  }
  return out + QStringLiteral("</body>\n</html>\n");
}

// Writes the metadata, the manifest of files and the spine, which is the reading sequence. Spine
// references must repeat manifest ids exactly; the prefixes page-, image- and font- keep the
// generated ids apart from each other and from nav, style and cover-page.
QString ComicBookEpubGenerator::_package(const ComicBookExportDocument& document, const ComicBookEpubAssets& images,
                                         const std::vector<ComicBookEpubFont>& fonts, Timestamp modified) {
  // The name may carry attributes, so the closing tag uses only the part before the first space:
  // dc:identifier id="book-id" is closed as dc:identifier. The text is inserted as it is, so
  // callers escape it first; the same holds for meta below.
  const auto element = [](const QString& name, const QString& text) {
    return QStringLiteral("    <") + name + u'>' + text + QStringLiteral("</") + name.section(u' ', 0, 0) +
           QStringLiteral(">\n");
  };
  const auto meta = [](const char* property, const QString& text) {
    return QStringLiteral("    <meta property=\"") + QLatin1String(property) + QStringLiteral("\">") + text +
           QStringLiteral("</meta>\n");
  };
  QString out = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\" "
      "prefix=\"rendition: http://www.idpf.org/vocab/rendition/# schema: http://schema.org/\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
  // A blank ISBN counts as none, and the document's own id then becomes the identifier. The id
  // book-id written with it is what unique-identifier in the package element points to.
  const QString isbn = document.isbn.value_or(QString()).trimmed();
  out += element(QStringLiteral("dc:identifier id=\"book-id\""),
                 _xml(isbn.isEmpty() ? document.id : QStringLiteral("urn:isbn:") + isbn));
  out += element(QStringLiteral("dc:title"), _xml(document.title));
  out += element(QStringLiteral("dc:language"), _xml(document.language));
  const QString creator = document.creator.value_or(QString()).trimmed();
  if (!creator.isEmpty()) out += element(QStringLiteral("dc:creator"), _xml(creator));
  const QString publisher = document.publisher.value_or(QString()).trimmed();
  if (!publisher.isEmpty()) out += element(QStringLiteral("dc:publisher"), _xml(publisher));
  if (document.publicationDate) out += element(QStringLiteral("dc:date"), _date(*document.publicationDate));
  // The Z is appended as plain text and claims UTC, so the conversion with toUTC() has to come
  // before formatting.
  out += meta("dcterms:modified",
              modified.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + u'Z');
  out += meta("rendition:layout", QStringLiteral("pre-paginated"));
  out += meta("rendition:orientation", QStringLiteral("auto"));
  out += meta("rendition:spread", QStringLiteral("auto"));
  out += meta("schema:accessMode", QStringLiteral("visual"));
  out += meta("schema:accessMode", QStringLiteral("textual"));
  // Alternative text is claimed only when every picture shown has it.
  const bool described = everyPlacedPictureDescribed(document);
  if (described) out += meta("schema:accessibilityFeature", QStringLiteral("alternativeText"));
  out += meta("schema:accessibilityFeature", QStringLiteral("readingOrder"));
  out += meta("schema:accessibilityFeature", QStringLiteral("structuralNavigation"));
  out += meta("schema:accessibilityHazard", QStringLiteral("none"));
  const QString summary = described
                              ? QStringLiteral("Fixed-layout comic with ordered text and alternative text for meaningful artwork.")
                              : QStringLiteral("Fixed-layout comic with ordered text.");
  // A summary supplied with the document replaces the default one, even if it is empty; only an
  // absent one is filled in.
  out += meta("schema:accessibilitySummary",
              document.accessibilitySummary ? _xml(*document.accessibilitySummary) : summary);
  out += QStringLiteral("  </metadata>\n  <manifest>\n");
  out += QStringLiteral(
      "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\" />\n"
      "    <item id=\"style\" href=\"styles/comic.css\" media-type=\"text/css\" />\n");
  const bool cover = comic_epub::hasCover(document);
  if (cover) {
    out += QStringLiteral(
        "    <item id=\"cover-page\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\" properties=\"svg\" />\n");
  }
  // The svg property applies to every page because _pageXhtml() always writes an inline svg
  // element, even on a page without artwork or balloons.
  for (int i = 0; i < int(document.pages.size()); ++i) {
    const QString name = comicBookEpubPageName(i);
    out += QStringLiteral("    <item id=\"") + name + QStringLiteral("\" href=\"pages/") + name +
           QStringLiteral(".xhtml\" media-type=\"application/xhtml+xml\" properties=\"svg\" />\n");
  }
  for (const auto& [assetId, image] : images.entries()) {
    out += QStringLiteral("    <item id=\"") + image.id + QStringLiteral("\" href=\"images/") + _xml(image.fileName) +
           QStringLiteral("\" media-type=\"") + image.mediaType + u'"';
    // Marks the picture itself as the cover image, which is separate from the cover page listed
    // above.
    if (cover && assetId == *document.coverAssetId) out += QStringLiteral(" properties=\"cover-image\"");
    out += QStringLiteral(" />\n");
  }
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    out += QStringLiteral("    <item id=\"font-") + QString::number(i + 1) + QStringLiteral("\" href=\"fonts/") +
           _xml(fonts[i].fileName) + QStringLiteral("\" media-type=\"application/vnd.ms-opentype\" />\n");
  }
  out += QStringLiteral("  </manifest>\n  <spine");
  // Left to right is the default, so the attribute is written only for the other direction.
  if (document.readingDirection == u"rightToLeft") out += QStringLiteral(" page-progression-direction=\"rtl\"");
  out += QStringLiteral(">\n");
  // linear="no" keeps the cover page out of the main reading sequence, so reading starts with the
  // first comic page while the cover can still be reached by its link.
  if (cover) out += QStringLiteral("    <itemref idref=\"cover-page\" linear=\"no\" />\n");
  for (int i = 0; i < int(document.pages.size()); ++i) {
    out += QStringLiteral("    <itemref idref=\"") + comicBookEpubPageName(i) + u'"';
    // Facing pages are paired as they are printed, a page of its own stands alone. The two sides are
    // in the package's own vocabulary; only the centre needs the rendition prefix.
    switch (document.pages[std::size_t(i)].spreadSide) {
      case ComicBookSpreadSide::left: out += QStringLiteral(" properties=\"page-spread-left\""); break;
      case ComicBookSpreadSide::right: out += QStringLiteral(" properties=\"page-spread-right\""); break;
      case ComicBookSpreadSide::center: out += QStringLiteral(" properties=\"rendition:page-spread-center\""); break;
      case ComicBookSpreadSide::unset: break;
    }
    out += QStringLiteral(" />\n");
  }
  return out + QStringLiteral("  </spine>\n</package>\n");
}

// Writes the drawn layer first and the text layer after it. The drawn one is marked aria-hidden so
// that lettering is not announced twice, once from the picture and once from the ordered text.
// previewHtml() cuts the main element out of this result, so its opening has to stay "<main " and
// there must be only one.
QString ComicBookEpubGenerator::_pageXhtml(const ComicBookExportDocument& document, const ComicBookExportPage& page,
                                           int index, const ComicBookEpubAssets& images) {
  using namespace comic_epub;
  const QString w = _number(document.trimWidthPt);
  const QString h = _number(document.trimHeightPt);
  const QString n = QString::number(index + 1);
  QString out = sharedHead(document) + QStringLiteral("<head>\n  <meta charset=\"UTF-8\" />\n") + viewportLine(w, h) +
                QStringLiteral("  <title>") + _xml(document.title) + QStringLiteral(" — Page ") + n +
                QStringLiteral("</title>\n") +
                QStringLiteral(
                    "  <link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/comic.css\" />\n</head>\n<body>\n") +
                QStringLiteral("  <main class=\"comic-page\" aria-label=\"Page ") + n +
                QStringLiteral("\" style=\"width:") + w + QStringLiteral("px;height:") + h +
                QStringLiteral("px;background:") + _cssColor(page.backgroundColor) + QStringLiteral("\">\n") +
                QStringLiteral("    <div class=\"page-visual\" aria-hidden=\"true\">\n") +
                QStringLiteral("      <svg class=\"page-viewport\" xmlns=\"") + kSvgNamespace +
                QStringLiteral("\" viewBox=\"0 0 ") + w + u' ' + h + QStringLiteral("\"></svg>\n");
  // Sort order governs painting here, while semanticHtml() sorts the same elements by reading
  // order. The list is sorted once and passed to each panel.
  const auto elements = sortedBy(page.elements, &ComicBookExportElement::sortOrder);
  for (const ComicBookExportPanel* panel : sortedBy(page.panels, &ComicBookExportPanel::sortOrder)) {
    out += panelHtml(document, *panel, elements, images) + u'\n';
  }
  // Free elements follow all the panels in the markup and so are painted over them; sort order
  // decides only among free elements. An element that has a panel id is drawn solely by the panel
  // with that id.
  for (const ComicBookExportElement* element : elements) {
    if (element->panelId) continue;
    const QString markup = elementHtml(*element, document.trimWidthPt, document.trimHeightPt, images, document.pictureFit);
    if (!markup.isEmpty()) out += markup + u'\n';
  }
  out += QStringLiteral("    </div>\n") + semanticHtml(page, index, images) +
         QStringLiteral("\n  </main>\n</body>\n</html>\n");
  return out;
}

// The packaged sheet asks for the font faces, the preview leaves them out because it is a single
// page with no font files beside it, and its lettering can then fall back to sans-serif.
QString ComicBookEpubGenerator::_stylesheet(bool withFonts) {
  using comic_epub::rule;
  QString out;
  if (withFonts) {
    // Both tables run parallel to kFontFiles: index 1 is 700 and normal, the bold file, and index
    // 2 is 400 and italic. The url is relative to the styles folder, hence "../fonts/".
    const char* const weights[] = {"400", "700", "400", "700"};
    const char* const styles[] = {"normal", "normal", "italic", "italic"};
    for (int i = 0; i < 4; ++i) {
      out += rule(QStringLiteral("@font-face"),
                  {QStringLiteral("font-family: \"Quorvanta Comic\""),
                   QStringLiteral("src: url(\"../fonts/") + QLatin1String(comic_epub::kFontFiles[i]) +
                       QStringLiteral("\")"),
                   QStringLiteral("font-weight: ") + QLatin1String(weights[i]),
                   QStringLiteral("font-style: ") + QLatin1String(styles[i])});
    }
  }
  out += rule(QStringLiteral("html, body"), {QStringLiteral("margin: 0"), QStringLiteral("padding: 0"),
                                             QStringLiteral("width: 100%"), QStringLiteral("height: 100%")});
  out += rule(QStringLiteral(".comic-page, .page-visual"),
              {QStringLiteral("display: block"), QStringLiteral("width: 100%"), QStringLiteral("height: 100%")});
  // The relative position makes the page the reference box for the absolutely placed layers,
  // panels and free elements; without it their coordinates would be taken from an outer box.
  out += rule(QStringLiteral(".comic-page"), {QStringLiteral("position: relative"), QStringLiteral("overflow: hidden")});
  out += rule(QStringLiteral(".page-visual, .page-viewport"),
              {QStringLiteral("position: absolute"), QStringLiteral("inset: 0")});
  out += rule(QStringLiteral(".balloon-shape, .lettering"),
              {QStringLiteral("position: absolute"), QStringLiteral("inset: 0"), QStringLiteral("width: 100%"),
               QStringLiteral("height: 100%"), QStringLiteral("box-sizing: border-box")});
  out += rule(QStringLiteral(".artwork-crop"),
              {QStringLiteral("display: block"), QStringLiteral("width: 100%"), QStringLiteral("height: 100%")});
  out += rule(QStringLiteral(".lettering"),
              {QStringLiteral("display: flex"), QStringLiteral("flex-direction: column"),
               QStringLiteral("justify-content: center"), QStringLiteral("padding: 5px"),
               QStringLiteral("overflow: hidden"), QStringLiteral("font-family: \"Quorvanta Comic\", sans-serif"),
               QStringLiteral("line-height: 1.1")});
  // Has to come after the .lettering rule: both selectors weigh the same, so the later one wins
  // and removes the 5px padding.
  out += rule(QStringLiteral(".sound-effect"), {QStringLiteral("padding: 0")});
  // Clips the text layer to nothing visible but keeps it in the document. Hiding it with display:
  // none would remove it from assistive technology as well.
  out += rule(QStringLiteral(".semantic-page"),
              {QStringLiteral("position: absolute"), QStringLiteral("width: 1px"), QStringLiteral("height: 1px"),
               QStringLiteral("padding: 0"), QStringLiteral("margin: -1px"), QStringLiteral("overflow: hidden"),
               QStringLiteral("clip: rect(0, 0, 0, 0)"), QStringLiteral("white-space: normal"),
               QStringLiteral("border: 0")});
  return out;
}

// Builds the whole archive in memory and runs no preflight of its own; generate() does that
// beforehand. The stylesheet names the four files of kFontFiles whatever list is passed, so the
// fonts handed in should carry those names.
QByteArray ComicBookEpubGenerator::package(const ComicBookExportDocument& document,
                                           const std::vector<ComicBookEpubFont>& fonts, Timestamp modified) {
  const ComicBookEpubAssets images = _prepareAssets(document.assets);
  ZipWriter zip;
  // The EPUB container format requires this entry to be the first in the archive and uncompressed,
  // so that the file type can be recognised from the leading bytes. The order of the later entries
  // is free.
  zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), ZipWriter::Compression::stored);
  zip.add(QStringLiteral("META-INF/container.xml"), _containerXml().toUtf8());
  zip.add(QStringLiteral("EPUB/styles/comic.css"), _stylesheet(true).toUtf8());
  // Every entry but the mimetype is deflated, the pictures too: the checkers some stores run on an upload
  // expect one method for all content entries.
  for (const auto& [assetId, image] : images.entries()) {
    zip.add(QStringLiteral("EPUB/images/") + image.fileName, image.bytes);
  }
  for (const ComicBookEpubFont& font : fonts) zip.add(QStringLiteral("EPUB/fonts/") + font.fileName, font.bytes);
  if (document.coverAssetId) {
    if (const ComicBookEpubAsset* cover = images.find(*document.coverAssetId)) {
      zip.add(QStringLiteral("EPUB/cover.xhtml"), _coverXhtml(document, *cover).toUtf8());
    }
  }
  for (int i = 0; i < int(document.pages.size()); ++i) {
    zip.add(QStringLiteral("EPUB/pages/") + comicBookEpubPageName(i) + QStringLiteral(".xhtml"),
            _pageXhtml(document, document.pages[std::size_t(i)], i, images).toUtf8());
  }
  zip.add(QStringLiteral("EPUB/nav.xhtml"), _navigation(document).toUtf8());
  zip.add(QStringLiteral("EPUB/package.opf"), _package(document, images, fonts, modified).toUtf8());
  QByteArray bytes = zip.finish();
  // A finished archive has at least the entries added above, so empty bytes can only mean that
  // writing failed; the error keeps an empty file from being passed on as a book.
  if (bytes.isEmpty()) throw Error(QStringLiteral("Failed to encode comic EPUB."));
  return bytes;
}

// Takes its arguments by value because a coroutine may resume after the caller's variables are
// gone. Errors raised on the way, including a blocked preflight, reach the caller when it awaits
// the task.
QCoro::Task<QByteArray> ComicBookEpubGenerator::generate(ComicBookExportDocument document,
                                                         std::shared_ptr<FontBytesLoader> fonts, Timestamp modified) {
  // Both worker jobs and the coroutine read the same document. Sharing it as const avoids a copy
  // per job and rules out changes between the check and the packing.
  auto shared = std::make_shared<const ComicBookExportDocument>(std::move(document));
  // The check decodes every picture: off the calling thread, as the packing is.
  QCoro::Task<bool> checking = onWorkerThread([shared] { return hasBlockingIssue(ComicBookEpubPreflight::run(*shared)); });
  // The check comes before the fonts are loaded, so a document with blocking issues ends here
  // without that work.
  if (co_await std::move(checking)) throw Error(QStringLiteral("Comic EPUB export has blocking preflight issues."));
  QCoro::Task<std::vector<ComicBookEpubFont>> loading = _loadFonts(std::move(fonts));
  auto loaded = std::make_shared<const std::vector<ComicBookEpubFont>>(co_await std::move(loading));
  QCoro::Task<QByteArray> packing = onWorkerThread([shared, loaded, modified] { return package(*shared, *loaded, modified); });
  co_return co_await std::move(packing);
}

// Shows the pages with the markup and the stylesheet rules of the book, but in one self-contained
// page with links to jump between them. It applies the same preflight as generate(), yet
// synchronously, so preparing and encoding large pictures holds up the calling thread.
QString ComicBookEpubGenerator::previewHtml(const ComicBookExportDocument& document) {
  using namespace comic_epub;
  if (hasBlockingIssue(ComicBookEpubPreflight::run(document))) {
    throw Error(QStringLiteral("Comic EPUB preview has blocking preflight issues."));
  }
  const ComicBookEpubAssets images = _prepareAssets(document.assets);
  QString links;
  QString sections;
  if (document.coverAssetId) {
    if (const ComicBookEpubAsset* cover = images.find(*document.coverAssetId)) {
      // The id passed here has to survive _attribute() unchanged for the link to "#preview-cover"
      // to find it, which holds because it is already lowercase with inner hyphens only.
      sections += QStringLiteral("<section class=\"preview-frame\" aria-label=\"Digital cover\">") +
                  _coverMain(document, *cover, dataUri(*cover), QStringLiteral("preview-cover")) +
                  QStringLiteral("</section>\n");
      links += QStringLiteral("<a href=\"#preview-cover\" aria-label=\"Show digital cover\">Cover</a>");
    }
  }
  for (int i = 0; i < int(document.pages.size()); ++i) {
    const QString n = QString::number(i + 1);
    QString page = _pageXhtml(document, document.pages[std::size_t(i)], i, images);
    for (const auto& [assetId, image] : images.entries()) {
      const QString reference = QStringLiteral("../images/") + _xml(image.fileName);
      // The test comes first because the data URI is built before replace() is called; without it
      // each picture would be encoded for every page, used or not. Inserted data cannot match a
      // later reference, since Base64 contains no dots.
      if (page.contains(reference)) page.replace(reference, dataUri(image));
    }
    // Cuts the page down to its main element. Titles and lettering are escaped, so neither marker
    // can come from the document's text, and the first match of each is the real tag.
    const qsizetype start = page.indexOf(QStringLiteral("<main "));
    const qsizetype end = start < 0 ? -1 : page.indexOf(QStringLiteral("</main>"), start);
    // 7 is the length of "</main>", so the closing tag is included in the part.
    QString part = start < 0 || end < 0 ? QString() : page.mid(start, end + 7 - start);
    // Replaces the six characters of "<main " with the same opening plus an id, the target of the
    // page link below: <main class=... becomes <main id="preview-page-1" class=... and the
    // remaining attributes stay.
    part.replace(0, 6, QStringLiteral("<main id=\"preview-page-") + n + QStringLiteral("\" "));
    sections += QStringLiteral("<section class=\"preview-frame\" aria-label=\"Page ") + n + QStringLiteral("\">") +
                part + QStringLiteral("</section>\n");
    links += QStringLiteral("<a href=\"#preview-page-") + n + QStringLiteral("\" aria-label=\"Show page ") + n +
             QStringLiteral("\">") + n + QStringLiteral("</a>");
  }
  QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"") + _xml(document.language) + QStringLiteral("\" dir=\"") +
                (document.readingDirection == u"rightToLeft" ? QStringLiteral("rtl") : QStringLiteral("ltr")) +
                QStringLiteral("\">\n<head>\n  <meta charset=\"UTF-8\" />\n") +
                QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width,initial-scale=1\" />\n") +
                QStringLiteral("  <title>") + _xml(document.title) + QStringLiteral(" preview</title>\n  <style>\n") +
                _stylesheet(false);
  // The preview's own rules follow the shared sheet, so where selectors weigh the same they take
  // precedence over it.
  out += previewRule(QStringLiteral("body"), {QStringLiteral("background: #202124"), QStringLiteral("overflow: auto")});
  out += previewRule(QStringLiteral(".preview-navigation"),
                     {QStringLiteral("position: sticky"), QStringLiteral("top: 0"), QStringLiteral("z-index: 10"),
                      QStringLiteral("display: flex"), QStringLiteral("gap: 8px"),
                      QStringLiteral("justify-content: center"), QStringLiteral("padding: 10px"),
                      QStringLiteral("background: #202124")});
  out += previewRule(QStringLiteral(".preview-navigation a"),
                     {QStringLiteral("color: #fff"), QStringLiteral("border: 1px solid #fff"),
                      QStringLiteral("border-radius: 999px"), QStringLiteral("min-width: 24px"),
                      QStringLiteral("padding: 4px"), QStringLiteral("text-align: center"),
                      QStringLiteral("text-decoration: none")});
  // min-width: max-content lets a frame grow with a page wider than the window, so it can be
  // reached by scrolling rather than being cut off by the centring.
  out += previewRule(QStringLiteral(".preview-frame"),
                     {QStringLiteral("display: flex"), QStringLiteral("justify-content: center"),
                      QStringLiteral("padding: 16px"), QStringLiteral("min-width: max-content")});
  // Keeps the flex container from shrinking the page. Panels and elements are placed in fixed
  // pixels, so a narrower page box would cut them off instead of scaling them.
  out += previewRule(QStringLiteral(".preview-frame .comic-page"),
                     {QStringLiteral("flex: none"), QStringLiteral("box-shadow: 0 10px 40px #000")});
  out += QStringLiteral("  </style>\n</head>\n<body>\n") +
         QStringLiteral("  <nav class=\"preview-navigation\" aria-label=\"Page navigation\">") + links +
         QStringLiteral("</nav>\n") + sections + QStringLiteral("\n</body>\n</html>\n");
  return out;
}

}  // namespace qv
