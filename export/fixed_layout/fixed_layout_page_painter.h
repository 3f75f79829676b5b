#pragma once

// The e-book's pages as the preview shows them, painted from the export document with the same boxes
// as the page markup: panels with their border, corner radius, fill and clipping; elements placed in
// their owner, turned clockwise about their centre; artwork cut to its crop and covering its box;
// lettering with 5 points of padding (none for sound effects), centred down the box; balloons drawn as
// their 100 x 100 shapes stretched over the box; sound effects with eight outline copies. One point is
// one unit of the painter. The hidden reading-order text is not painted. Every book kind uses it.

#include "export/fixed_layout/comic_book_epub_generator.h"

#include <QHash>
#include <QImage>

#include <memory>

class QPainter;

namespace qv {

class FixedLayoutPagePainter {
 public:
  // The pictures the e-book packages, decoded here (slow for a large book: make it off the UI thread);
  // artwork whose picture is not among them leaves nothing.
  FixedLayoutPagePainter(std::shared_ptr<const ComicBookExportDocument> document, const ComicBookEpubAssets& images);

  const ComicBookExportDocument& document() const { return *m_document; }

  // One page over (0, 0, trim width, trim height) of the painter.
  void paintPage(QPainter& painter, const ComicBookExportPage& page) const;
  // The digital cover covering the page, when the document has one among the pictures.
  bool hasCover() const;
  void paintCover(QPainter& painter) const;

 private:
  const QImage* imageOf(const QString& assetId) const;
  void paintElement(QPainter& painter, const ComicBookExportElement& element, double ownerWidth,
                    double ownerHeight) const;

  std::shared_ptr<const ComicBookExportDocument> m_document;
  QHash<QString, QImage> m_images;
};

}  // namespace qv
