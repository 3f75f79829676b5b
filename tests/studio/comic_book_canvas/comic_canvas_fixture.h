/*
 * Builds linked comic records from the page down: panels copy their page's id, elements copy the
 * page's and perhaps a panel's, and comicState wraps the finished pages in one spread. Nothing is
 * attached on the way, so a test must put panels and elements into the page's own lists before
 * handing it over.
 */
#pragma once

// Small comic books for the canvas tests: a square trim so a canvas 448 pixels high shows pages of
// 400 x 400, panels and elements given by their frames.

#include "studio/comic_book/canvas/comic_canvas_scene.h"

#include <QString>

namespace qv::test {

inline const Timestamp kComicMade = Timestamp::fromMillis(1'700'000'000'000);

// Fractions of the parent's box, the page or an element's panel: x 0.25 and width 0.5 on a
// 400-pixel page span 100 to 300. Numbers keep six significant digits.
inline QString comicGeometry(double x, double y, double w, double h, double rotation = 0) {
  return QStringLiteral(R"({"x":%1,"y":%2,"width":%3,"height":%4,"rotationDegrees":%5})")
      .arg(x)
      .arg(y)
      .arg(w)
      .arg(h)
      .arg(rotation);
}

inline ComicBookDocument comicDocument(double trimWidth = 400, double trimHeight = 400) {
  return ComicBookDocument{.projectId = Uuid(),
                           .title = QStringLiteral("The Lantern Keepers"),
                           .trimWidthPt = trimWidth,
                           .trimHeightPt = trimHeight,
                           .createdAt = kComicMade};
}

inline ComicBookPage comicPage(std::int64_t sortOrder) {
  // Both lists are engaged though empty, so tests can push_back through page.panels-> straight
  // away.
  return ComicBookPage{.spreadId = Uuid(), .sortOrder = sortOrder, .createdAt = kComicMade, .panels = std::vector<ComicPanel>{},
                       .elements = std::vector<ComicElement>{}};
}

inline ComicPanel comicPanel(const ComicBookPage& page, std::int64_t sortOrder, const QString& geometry,
                             const QString& style = QStringLiteral("{}")) {
  return ComicPanel{.pageId = page.id,
                    .sortOrder = sortOrder,
                    .readingOrder = sortOrder,
                    .geometryJson = geometry,
                    .styleJson = style,
                    .createdAt = kComicMade};
}

// A null panel leaves panelId unset, placing the element on the page itself. All elements share
// order 0.
inline ComicElement comicElement(const ComicBookPage& page, const ComicPanel* panel, const char* type,
                                 const QString& geometry, const char* payload = "{}") {
  return ComicElement{.pageId = page.id,
                      .panelId = panel ? std::optional<Uuid>(panel->id) : std::nullopt,
                      .type = QString::fromLatin1(type),
                      .sortOrder = 0,
                      .readingOrder = 0,
                      .geometryJson = geometry,
                      .payloadJson = QString::fromUtf8(payload),
                      .createdAt = kComicMade};
}

// Pages keep the order given, unsorted; selection, guides and modes stay at their defaults.
inline ComicCanvasState comicState(ComicBookDocument document, std::vector<ComicBookPage> pages) {
  ComicCanvasState state;
  state.document = std::move(document);
  state.spread = ComicBookSpread{.documentId = Uuid(), .sortOrder = 0, .createdAt = kComicMade, .pages = std::move(pages)};
  return state;
}

}  // namespace qv::test
