#pragma once

// A print cover as PDF: the full wrap (back, spine and front side by side with the bleed around them)
// for the printer, or one surface at trim size for the book's stored cover pictures. Both refuse a
// cover that preflight blocks. Elements are drawn in their surface's stacking order, turned clockwise
// by their rotation as the Cover Designer shows them, with their opacity; text is set in the element's
// own font face only (no stand-in for missing characters, no synthetic bold or italic).

#include "export/cover/cover_composition.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;
struct CoverRenderDocument;

// One font face a composition's text needs: its key "<fontKey>:<bold>:<italic>" ("lora:true:false")
// and the file that holds it.
struct CoverFontFace {
  QString key;
  QString fileName;

  bool operator==(const CoverFontFace&) const = default;
};

// The faces of the composition's text elements in list order, each key once. A font that names the
// same file for two styles gives that file for both. Expects a validated composition (known font keys).
std::vector<CoverFontFace> coverFontFaces(const CoverComposition& composition);

class CoverCompositionPdfGenerator {
 public:
  CoverCompositionPdfGenerator() = delete;

  // The wrap as one page of the geometry's full size, its TrimBox inside the bleed and its BleedBox the
  // whole page, titled with the document's title and authored by its creator. Throws the composition's ArgumentError when it does not validate, Error "Cover export
  // has blocking preflight issues." for any preflight error, Error "Cover artwork is corrupt." for
  // artwork that does not decode, and the loader's error for a font it cannot give.
  static QCoro::Task<QByteArray> generateWrap(CoverRenderDocument document, std::shared_ptr<FontBytesLoader> fonts);

  // One surface as a page of its own width and the trim height, without bleed, titled "<title> front
  // cover" (back, spine). Only preflight errors of this surface or of the whole cover stop it ("Cover
  // surface has blocking preflight issues."); a surface without a width (a spine of no pages) fails
  // with "Cover surface has invalid dimensions.". Otherwise it fails as generateWrap does.
  static QCoro::Task<QByteArray> generateSurface(CoverRenderDocument document, CoverSurface surface,
                                                 std::shared_ptr<FontBytesLoader> fonts);
};

}  // namespace qv
