/*
 * Produces the print files of a prose book: the interior PDF, a wrap cover sized to its page count
 * and, on request, a ZIP of both with a report. The interior must come first, because its page
 * count sets the cover's spine unless a manual count is stored. Preflight runs between the two
 * renderings and stops the export on errors, while milder issues end up in the report. The two
 * renderers are held as functions, so another pair can be passed in.
 */
#include "export/cover/prose_print_export.h"

#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "platform/archive/zip_archive.h"
#include "platform/json/json.h"

#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace prose_print_export_detail {
namespace {

// One message per line; this becomes the text of the preflight exception.
QString joinedMessages(const std::vector<CoverCompositionIssue>& issues) {
  QStringList messages;
  for (const CoverCompositionIssue& issue : issues) messages << issue.message;
  return messages.join(QLatin1Char('\n'));
}

// Looks at the leading signature alone; the rest of the bytes is not parsed.
bool isPdf(const QByteArray& bytes) { return bytes.size() >= 5 && bytes.startsWith("%PDF-"); }

void requirePdf(const QByteArray& bytes, const QString& name) {
  // The error carries the byte count as its value instead of the data itself, so an empty result
  // shows as 0.
  if (!isPdf(bytes)) throw ArgumentError::forField(name, QString::number(bytes.size()), QStringLiteral("Invalid PDF."));
}

// Control characters and the characters Windows does not allow in file names; the slash is refused
// on other systems too.
bool forbiddenInName(QChar c) {
  return c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
}

// The report beside the two PDFs: how the cover's page count was chosen and what preflight warned of.
QString reportText(const ProseInteriorInput& input, bool manual, std::int64_t automaticPageCount,
                   std::int64_t coverPageCount, const std::vector<CoverCompositionIssue>& issues) {
  Json report = Json::object();
  report["version"] = 1;
  report["bookId"] = input.book.id.toString().toStdString();
  report["draftId"] = input.draft.id.toString().toStdString();
  report["pageCountMode"] = manual ? "manual" : "automatic";
  report["automaticPageCount"] = automaticPageCount;
  report["coverPageCount"] = coverPageCount;
  // Can be true in manual mode alone, since the automatic cover count is the interior's own.
  report["manualMismatch"] = manual && coverPageCount != automaticPageCount;
  Json list = Json::array();
  for (const CoverCompositionIssue& issue : issues) list.push_back(issue.toJson());
  report["issues"] = std::move(list);
  return QString::fromStdString(report.dump(2));
}

}  // namespace
}  // namespace prose_print_export_detail

// The base class is initialised first, so the messages are joined before the issues are moved into
// the member.
ProsePrintPreflightException::ProsePrintPreflightException(std::vector<CoverCompositionIssue> issues)
    : Error(prose_print_export_detail::joinedMessages(issues)), m_issues(std::move(issues)) {}

// Both functions capture the shared pointer by value, so the font loader stays alive as long as
// either of them does.
ProsePrintExportService::ProsePrintExportService(std::shared_ptr<FontBytesLoader> fonts)
    : m_generateInterior([fonts](ProseInteriorInput in) {
        return PdfGenerator::generateResult(fonts, std::move(in.authorName), std::move(in.book), std::move(in.chapters),
                                            std::move(in.format), std::move(in.frontMatter), false,
                                            std::move(in.parts), std::move(in.ornament), std::move(in.sceneContent));
      }),
      m_generateCover([fonts](CoverRenderDocument document) {
        return CoverCompositionPdfGenerator::generateWrap(std::move(document), fonts);
      }) {}

ProsePrintExportService::ProsePrintExportService(InteriorGenerator generateInterior, CoverGenerator generateCover)
    : m_generateInterior(std::move(generateInterior)), m_generateCover(std::move(generateCover)) {}

QCoro::Task<ProsePrintOutput> ProsePrintExportService::generate(std::vector<PrintCoverAsset> assets,
                                                               CoverComposition composition, ProseInteriorInput input,
                                                               ProsePrintTarget target) const {
  using namespace prose_print_export_detail;
  // Held by the task itself, so the service may go before the task ends.
  const InteriorGenerator generateInterior = m_generateInterior;
  const CoverGenerator generateCover = m_generateCover;

  // Validated before the rendering starts, so a bad composition fails without the cost of an
  // interior.
  CoverComposition validated = composition.validated();
  // Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
  QCoro::Task<ProsePdfResult> rendering = generateInterior(input);
  // The input was passed on without being moved, because the title, ISBN, trim size and report
  // below still read it.
  ProsePdfResult interior = co_await std::move(rendering);

  const auto& pagination = validated.prosePagination;
  // The same rule as paginationStatusFor(): manual mode counts when a number is stored with it.
  // The two must stay in step, or the export would use another spine width than the status
  // suggests.
  const bool manual = pagination && pagination->mode == CoverPageCountMode::manual && pagination->manualPageCount;
  const std::int64_t automaticPageCount = interior.automaticPageCount;
  // Copied out here because pagination refers into the validated composition, which is moved into
  // the document below.
  const std::int64_t coverPageCount = manual ? *pagination->manualPageCount : automaticPageCount;

  CoverRenderDocument document;
  document.id = input.book.id.toString();
  document.title = input.book.title;
  document.creator = input.authorName;
  document.isbn = input.book.isbn;
  document.trimWidthPt = trimSizeWidthPt(input.format.trimSize);
  document.trimHeightPt = trimSizeHeightPt(input.format.trimSize);
  document.pageCount = coverPageCount;
  document.readingDirection = PrintCoverReadingDirection::leftToRight;
  document.composition = std::move(validated);
  document.assets = std::move(assets);

  std::vector<CoverCompositionIssue> issues = CoverCompositionPreflight::run(document);
  const bool blocked = std::any_of(issues.begin(), issues.end(), [](const CoverCompositionIssue& issue) {
    return issue.severity == PrintCoverIssueSeverity::error;
  });
  // The exception takes the full list, milder issues included, not just the errors that blocked
  // the export.
  if (blocked) throw ProsePrintPreflightException(std::move(issues));

  QCoro::Task<QByteArray> writing = generateCover(document);
  QByteArray cover = co_await std::move(writing);
  const QString report = reportText(input, manual, automaticPageCount, coverPageCount, issues);

  ProsePrintOutput output{std::move(interior), std::move(cover), std::nullopt};
  if (target == ProsePrintTarget::completePackage) {
    // Reads the PDFs from the output, since the local interior and cover have been moved into it
    // by now. For other targets packageZip stays empty.
    output.packageZip = ProsePrintPackageGenerator::generate(output.coverPdf, output.interior.bytes, report,
                                                             input.book.title);
  }
  co_return output;
}

// Makes a title usable as a file name: forbidden characters become spaces, runs of white space
// shrink to one, and dots at either end go. "..A/B: C?" turns into "..A B C" and then "A B C".
QString ProsePrintPackageGenerator::safeTitle(const QString& title) {
  using namespace prose_print_export_detail;
  QString out = title;
  for (QChar& c : out) {
    if (forbiddenInName(c)) c = QLatin1Char(' ');
  }
  out = out.simplified();
  // A leading dot would hide the file on Unix-like systems, and Windows drops trailing ones.
  qsizetype start = 0;
  while (start < out.size() && out[start] == QLatin1Char('.')) ++start;
  qsizetype end = out.size();
  while (end > start && out[end - 1] == QLatin1Char('.')) --end;
  // Removing dots can expose a space, as in ". Title", so the ends are trimmed again.
  out = out.mid(start, end - start).trimmed();
  return out.isEmpty() ? QStringLiteral("Book") : out;
}

QByteArray ProsePrintPackageGenerator::generate(const QByteArray& coverPdf, const QByteArray& interiorPdf,
                                                const QString& reportText, const QString& title) {
  using namespace prose_print_export_detail;
  // The interior is checked first, so it is the one named when both are invalid.
  requirePdf(interiorPdf, QStringLiteral("interiorPdf"));
  requirePdf(coverPdf, QStringLiteral("coverPdf"));
  const QString name = safeTitle(title);

  QByteArray bytes;
  try {
    // A fixed date and mode keep the clock and the local file settings out of the entries. 1980 is
    // the earliest year a ZIP date can hold.
    ZipWriter zip(ZipWriter::EntryAttributes{.year = 1980, .month = 1, .day = 1, .unixMode = 0644});
    zip.add(name + QStringLiteral("-interior.pdf"), interiorPdf);
    zip.add(name + QStringLiteral("-cover.pdf"), coverPdf);
    zip.add(QStringLiteral("preflight.json"), reportText.toUtf8());
    bytes = zip.finish();
  } catch (const FormatError&) {
    // A format error from the writer ends in the same general error as an empty archive; other
    // exceptions pass through unchanged.
    bytes.clear();
  }
  if (bytes.isEmpty()) throw Error(QStringLiteral("Unable to encode the prose print package."));
  return bytes;
}

}  // namespace qv
