#pragma once

// A script as a printed screenplay: US Letter pages of Courier 12 pt, ten characters to the inch and
// six lines to the inch, each element at its usual indent, laid out page by page exactly as the page
// estimate counts them (ScreenplayPaginator::layOutPages), so the export has as many pages as the
// preflight promised. A speech broken across pages ends in "(MORE)" and goes on under its cue with
// "(CONT'D)". Pages after the first carry their number at the top right. A configured title page comes
// first, unnumbered.

#include "export/screenplay/screenplay_title_page_data.h"
#include "export/screenplay/script_document.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace qv {

class PdfFont;

class ScreenplayPdfWriter {
 public:
  // The file name of the face the writer sets scripts in, among the application's font assets.
  static QString fontFileName();

  // The PDF file. `font` is the face of fontFileName() (any monospaced face works; the columns are
  // measured in its own advance). Throws Error when cairo cannot be opened or cannot write the file.
  // Pure otherwise: may run on any thread.
  static QByteArray write(const ScriptDocument& document, const QString& title, const ScreenplayTitlePageData& page,
                          const std::shared_ptr<const PdfFont>& font);
};

}  // namespace qv
