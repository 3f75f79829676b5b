#pragma once

// The print cover of a fixed-layout book (a comic or a picture book): edited in the Cover Designer,
// checked, previewed and written as one PDF of the whole wrap. The two kinds of book differ only in
// the cover's reading direction (a picture book always reads left to right), the file name used when
// the title leaves none, and the confirmation after a write (a picture book shows one).

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "export/cover/cover_preflight.h"
#include "studio/fixed_layout_export/fixed_layout_output_flow.h"

namespace qv {

// The Cover Designer on the book's stored cover (a new one when there is none) with the trim, the
// interior page count summed over the spreads, the reading direction, the assets, the title and the
// creator, opened at `initialIssue` when given. Applying stores the composition's JSON text, removing
// clears it; both go through changeDocument. A stored cover that does not read opens nothing and
// says "Print cover failed: " and why.
template <class Document, class Spread>
QCoro::Task<void> editFixedLayoutPrintCover(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                            std::vector<IllustrationAsset> assets,
                                            std::optional<CoverCompositionIssue> initialIssue = std::nullopt);

// Asks about the print cover's findings: true at once without findings, false when the studio is
// gone; a clicked finding opens the designer at it and answers false.
template <class Document, class Spread>
QCoro::Task<bool> confirmFixedLayoutPrintCoverIssues(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                                     std::vector<IllustrationAsset> assets,
                                                     std::vector<CoverCompositionIssue> issues, bool allowExport);

// The print-cover PDF: a book without a print cover opens the Cover Designer instead and exports
// nothing. Otherwise the unsaved edits are saved first, only the cover's own pictures are fetched,
// the findings asked about, the wrap rendered, previewed and written where the author says.
template <class Document, class Spread>
QCoro::Task<void> exportFixedLayoutPrintCover(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                              std::vector<IllustrationAsset> assets, FixedLayoutOutputServices services,
                                              bool allowExport = true);

// Built for comic books and picture books.

}  // namespace qv
