#pragma once

// A prose book for the printer: the interior PDF and the full-wrap cover PDF made to agree (the spine
// sized from the interior's page count, the cover checked by preflight), and on request both in one
// ZIP with a preflight report, the complete print package.

#include "export/cover/cover_composition.h"
#include "export/cover/cover_preflight.h"
#include "export/cover/prose_interior_input.h"
#include "export/pdf/pdf_generator.h"
#include "platform/core/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;
struct CoverRenderDocument;
struct PrintCoverAsset;

enum class ProsePrintTarget { interiorPdf, coverPdf, completePackage };

struct ProsePrintOutput {
  ProsePdfResult interior;
  QByteArray coverPdf;
  std::optional<QByteArray> packageZip{};  // the complete package only
};

// Preflight found errors: nothing was rendered past the interior. Its text is every issue's message,
// errors and warnings, one per line.
class ProsePrintPreflightException : public Error {
 public:
  explicit ProsePrintPreflightException(std::vector<CoverCompositionIssue> issues);
  const std::vector<CoverCompositionIssue>& issues() const { return m_issues; }

 private:
  std::vector<CoverCompositionIssue> m_issues;
};

class ProsePrintExportService {
 public:
  using InteriorGenerator = std::function<QCoro::Task<ProsePdfResult>(ProseInteriorInput)>;
  using CoverGenerator = std::function<QCoro::Task<QByteArray>(CoverRenderDocument)>;

  // The prose PDF writer without a cover page and the cover's wrap writer, both with `fonts`.
  explicit ProsePrintExportService(std::shared_ptr<FontBytesLoader> fonts);
  ProsePrintExportService(InteriorGenerator generateInterior, CoverGenerator generateCover);

  // Validates the composition (its ArgumentError propagates), renders the interior for every target,
  // sizes the cover from the manual page count in manual mode or else from the interior, runs preflight
  // (ProsePrintPreflightException on any error), renders the cover and builds the report; the package
  // only for the complete package. The writers' own failures pass through.
  QCoro::Task<ProsePrintOutput> generate(std::vector<PrintCoverAsset> assets, CoverComposition composition,
                                         ProseInteriorInput input, ProsePrintTarget target) const;

 private:
  InteriorGenerator m_generateInterior;
  CoverGenerator m_generateCover;
};

class ProsePrintPackageGenerator {
 public:
  ProsePrintPackageGenerator() = delete;

  // "<title>-interior.pdf", "<title>-cover.pdf" and "preflight.json", deflated, mode 0644, dated
  // 1980-01-01 00:00 whatever the clock says, so equal inputs give equal bytes. The title loses what a
  // file name cannot hold ("Book" when nothing is left). A file that does not start with "%PDF-" throws
  // ArgumentError "Invalid PDF." under "interiorPdf" or "coverPdf" (the interior checked first) with
  // its length; a failed archive throws Error "Unable to encode the prose print package.".
  static QByteArray generate(const QByteArray& coverPdf, const QByteArray& interiorPdf, const QString& reportText,
                             const QString& title);

  // The title as the package's entry names use it.
  static QString safeTitle(const QString& title);
};

}  // namespace qv

