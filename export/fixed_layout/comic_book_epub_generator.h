#pragma once

// A fixed-layout book as an EPUB 3 publication with pre-paginated rendition: one XHTML page per export
// page at the trim size in CSS pixels (one pixel per point), an optional digital cover page outside the
// linear reading order, the pictures, the four lettering faces, the navigation and the package document
// with its accessibility metadata; and the one self-contained HTML page that previews it. Every page
// is drawn twice: positioned boxes for the eye (hidden from assistive technology) and plain paragraphs
// in reading order (hidden from sight). Every book kind reaches it through its own export document.

#include "export/fixed_layout/comic_book_export_document.h"
#include "platform/core/timestamp.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

// One packaged picture: PNG and JPEG bytes as they came, anything else re-encoded as PNG.
struct ComicBookEpubAsset {
  QString id;  // "image-" and the asset's 1-based place in the document's list
  QString fileName;
  QString mediaType;
  QByteArray bytes;
  std::optional<QString> altText{};
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
};

// Prepared pictures by export asset id, in the order they were first stored.
class ComicBookEpubAssets {
 public:
  // A second picture under the same id replaces the first in its place.
  void insert(const QString& assetId, ComicBookEpubAsset asset);
  const ComicBookEpubAsset* find(const QString& assetId) const;
  const std::vector<std::pair<QString, ComicBookEpubAsset>>& entries() const { return m_entries; }
  bool hasFileName(const QString& fileName) const;

 private:
  std::vector<std::pair<QString, ComicBookEpubAsset>> m_entries;
  QHash<QString, std::size_t> m_index;
};

struct ComicBookEpubFont {
  QString fileName;
  QByteArray bytes;
};

class ComicBookEpubGenerator {
 public:
  ComicBookEpubGenerator() = delete;

  // The EPUB's bytes, packed off the calling thread once the fonts are loaded; `modified` is written as
  // the package's modification time. Throws Error "Comic EPUB export has blocking preflight issues."
  // when the EPUB preflight finds an error, and the loader's error for a font it cannot give.
  static QCoro::Task<QByteArray> generate(ComicBookExportDocument document, std::shared_ptr<FontBytesLoader> fonts,
                                          Timestamp modified);
  // The packing step alone, for a document that passed the preflight.
  static QByteArray package(const ComicBookExportDocument& document, const std::vector<ComicBookEpubFont>& fonts,
                            Timestamp modified);

  // One HTML page with the cover and every page one below the other, pictures inlined as data URIs.
  // Throws Error "Comic EPUB preview has blocking preflight issues." on a preflight error.
  static QString previewHtml(const ComicBookExportDocument& document);

  // The steps, for the preview and the tests.
  static ComicBookEpubAssets _prepareAssets(const std::vector<ComicBookExportAsset>& assets);
  static QCoro::Task<std::vector<ComicBookEpubFont>> _loadFonts(std::shared_ptr<FontBytesLoader> fonts);
  static QString _containerXml();
  static QString _coverXhtml(const ComicBookExportDocument& document, const ComicBookEpubAsset& cover);
  static QString _coverMain(const ComicBookExportDocument& document, const ComicBookEpubAsset& cover,
                            const QString& reference, const std::optional<QString>& id = std::nullopt);
  static QString _navigation(const ComicBookExportDocument& document);
  static QString _package(const ComicBookExportDocument& document, const ComicBookEpubAssets& images,
                          const std::vector<ComicBookEpubFont>& fonts, Timestamp modified);
  static QString _pageXhtml(const ComicBookExportDocument& document, const ComicBookExportPage& page, int index,
                            const ComicBookEpubAssets& images);
  static QString _stylesheet(bool withFonts);

  // The text helpers of every file.
  static QString _xml(const QString& text);
  static QString _safeId(const QString& text, const QString& fallback);
  static QString _attribute(const QString& id);
  static QString _number(double value);
  static QString _cssColor(const QString& text);
  static QString _date(Timestamp date);
};

// The page base name of the page with 0-based `index`: "page-0001".
QString comicBookEpubPageName(int index);

}  // namespace qv
