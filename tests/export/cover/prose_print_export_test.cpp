/*
 * Checks the export that turns a prose book and its cover composition into an interior PDF, a
 * cover PDF and, for the complete package, a ZIP of both with a preflight report. The composition
 * is validated first, then the interior is rendered, since its page count sizes the cover unless a
 * count was entered by hand. Preflight runs next, and its errors stop the export before the cover
 * is drawn. Most tests put StubWriters in place of the PDF writers to count the calls and catch
 * the document sent to the cover. The last one runs the real writers and measures the result.
 */
#include "export/cover/prose_print_export.h"

#include "export/cover/cover_render_document.h"
#include "platform/archive/zip_archive.h"
#include "platform/json/json.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/export/cover/cover_pdf_test_support.h"

#include <QStandardPaths>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace qv {
namespace {

using test::failureOf;

// Both stubs must begin with "%PDF-", or the packer refuses them. The different endings show which
// file landed where.
const QByteArray kInteriorBytes = QByteArrayLiteral("%PDF-1.7 interior");
const QByteArray kCoverBytes = QByteArrayLiteral("%PDF-1.7 cover");

// "The Lantern Orchard" in 6 x 9 by Mara Vell, drafted once.
ProseInteriorInput lanternInput() {
  // There are no chapters, since the stub writers do not look at the input. The 6 x 9 trim is what
  // later appears as 432 x 648 pt in the cover document.
  ProseInteriorInput in;
  in.book = test::proseBook();
  in.draft.id = Uuid::parse(QStringLiteral("5d7e9f10-2a3b-4c4d-8e5f-60718293a4b5"));
  in.draft.bookId = in.book.id;
  in.draft.name = QStringLiteral("First draft");
  in.format.trimSize = TrimSize::s6x9;
  in.authorName = QStringLiteral("Mara Vell");
  return in;
}

// Writers that only say what they were asked: an interior of `pages` pages, and a cover that keeps
// the document it was given.
struct StubWriters {
  int pages = 212;
  int interiorCalls = 0;
  int coverCalls = 0;
  std::optional<CoverRenderDocument> coverDocument{};

  // Both lambdas capture this, so the StubWriters object must outlive the service and any task
  // started from it.
  ProsePrintExportService service() {
    return ProsePrintExportService(
        [this](ProseInteriorInput) -> QCoro::Task<ProsePdfResult> {
          ++interiorCalls;
          co_return ProsePdfResult{kInteriorBytes, pages};
        },
        [this](CoverRenderDocument document) -> QCoro::Task<QByteArray> {
          ++coverCalls;
          // Keeps a copy, because the test looks at the document only after the export has
          // finished.
          coverDocument = document;
          co_return kCoverBytes;
        });
  }
};

CoverComposition paginated(CoverPageCountMode mode, std::optional<std::int64_t> manualCount) {
  CoverComposition c = test::blankComposition();
  c.prosePagination = ProseCoverPagination{.mode = mode, .manualPageCount = manualCount};
  return c;
}

ProsePrintOutput generated(StubWriters& writers, const CoverComposition& composition, ProsePrintTarget target,
                           std::vector<PrintCoverAsset> assets = {}) {
  // The service is a temporary that holds the writer lambdas. Waiting inside the same expression
  // keeps it alive until the task is done; storing the task and awaiting it later would leave the
  // running lambdas without their captures.
  return qvtest::await(writers.service().generate(std::move(assets), composition, lanternInput(), target),
                       std::chrono::seconds(30));
}

// Works only for a complete package: packageZip is empty for the other targets and is dereferenced
// here without a check.
Json reportOf(const ProsePrintOutput& output) {
  const ZipReader zip(*output.packageZip);
  return parseJson(zip.read(*zip.find(QStringLiteral("preflight.json")), 1 << 20));
}

TEST(ProsePrintExport, TheInteriorIsAlwaysRenderedAndSizesTheCoverUnlessCountedByHand) {
  struct Case {
    const char* name;
    CoverComposition composition;
    ProsePrintTarget target;
    std::int64_t coverPages;
    const char* mode;
    bool mismatch;
  };
  // The blank composition has no elements, which raises only warnings, so each of these exports
  // runs to its end. The target does not limit what is rendered: both writers run once even when
  // only one PDF is asked for.
  const Case cases[] = {
      {"cover only, no pagination", test::blankComposition(), ProsePrintTarget::coverPdf, 212, "automatic", false},
      {"interior, automatic", paginated(CoverPageCountMode::automatic, std::nullopt), ProsePrintTarget::interiorPdf,
       212, "automatic", false},
      {"package, manual and different", paginated(CoverPageCountMode::manual, 240), ProsePrintTarget::completePackage,
       240, "manual", true},
      {"package, manual and equal", paginated(CoverPageCountMode::manual, 212), ProsePrintTarget::completePackage, 212,
       "manual", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubWriters writers;
    const ProsePrintOutput output = generated(writers, c.composition, c.target);
    EXPECT_EQ(writers.interiorCalls, 1);
    EXPECT_EQ(writers.coverCalls, 1);
    EXPECT_EQ(output.interior.bytes, kInteriorBytes);
    EXPECT_EQ(output.interior.automaticPageCount, 212);
    EXPECT_EQ(output.coverPdf, kCoverBytes);
    ASSERT_TRUE(writers.coverDocument);
    const CoverRenderDocument& d = *writers.coverDocument;
    // The manual count goes to the cover even if it disagrees with the interior: 240 in the cover
    // document while automaticPageCount stays 212.
    EXPECT_EQ(d.pageCount, c.coverPages);
    EXPECT_EQ(d.id, QStringLiteral("0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69"));
    EXPECT_EQ(d.title, QStringLiteral("The Lantern Orchard"));
    EXPECT_EQ(d.creator, QStringLiteral("Mara Vell"));
    // 6 x 9 inches at 72 pt each.
    EXPECT_EQ(d.trimWidthPt, 432);
    EXPECT_EQ(d.trimHeightPt, 648);
    EXPECT_EQ(d.readingDirection, PrintCoverReadingDirection::leftToRight);
    EXPECT_EQ(d.composition, c.composition.validated());
    EXPECT_EQ(output.packageZip.has_value(), c.target == ProsePrintTarget::completePackage);
    // Only the complete package carries a report to compare.
    if (!output.packageZip) continue;
    const Json report = reportOf(output);
    EXPECT_EQ(report["pageCountMode"], c.mode);
    EXPECT_EQ(report["automaticPageCount"], 212);
    EXPECT_EQ(report["coverPageCount"], c.coverPages);
    EXPECT_EQ(report["manualMismatch"], c.mismatch);
  }
}

// Returns the raw text rather than parsed JSON, because the tests compare indentation and key
// order, which parsing would hide.
QString packagedReport(const CoverComposition& composition) {
  StubWriters writers;
  const ProsePrintOutput output = generated(writers, composition, ProsePrintTarget::completePackage);
  const ZipReader zip(*output.packageZip);
  return QString::fromUtf8(zip.read(*zip.find(QStringLiteral("preflight.json")), 1 << 20));
}

TEST(ProsePrintExport, WritesTheReportIndentedInKeyOrderWithTheWarnings) {
  CoverComposition bare = paginated(CoverPageCountMode::manual, 240);
  // With the guide off and no elements, both outer surfaces are reported as empty.
  bare.showBarcodeGuide = false;
  const QString head = QStringLiteral(
      "{\n"
      "  \"version\": 1,\n"
      "  \"bookId\": \"0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69\",\n"
      "  \"draftId\": \"5d7e9f10-2a3b-4c4d-8e5f-60718293a4b5\",\n"
      "  \"pageCountMode\": \"manual\",\n"
      "  \"automaticPageCount\": 212,\n"
      "  \"coverPageCount\": 240,\n"
      "  \"manualMismatch\": true,\n");
  // arg replaces each %1 in one call, so "front" fills the code, the message and the surface
  // together.
  const QString issue = QStringLiteral(
      "    {\n"
      "      \"code\": \"empty_%1_surface\",\n"
      "      \"severity\": \"warning\",\n"
      "      \"message\": \"The %1 cover contains only its background color.\",\n"
      "      \"ownerId\": \"0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69\",\n"
      "      \"surface\": \"%1\",\n"
      "      \"elementId\": null\n"
      "    }");
  // The front is reported before the back, and the text ends at the closing brace without a line
  // break.
  EXPECT_EQ(packagedReport(bare), head + QStringLiteral("  \"issues\": [\n") + issue.arg(u"front") +
                                      QStringLiteral(",\n") + issue.arg(u"back") + QStringLiteral("\n  ]\n}"));

  // Nothing to warn of: an empty list on the key's own line.
  CoverComposition dressed = bare;
  // One text element on each surface clears its warning. The page count mismatch of 240 against
  // 212 stays in the head as manualMismatch and is not listed as an issue.
  dressed.elements = {test::textElement(test::elementId(1), CoverSurface::front, 0),
                      test::textElement(test::elementId(2), CoverSurface::back, 0)};
  EXPECT_EQ(packagedReport(dressed), head + QStringLiteral("  \"issues\": []\n}"));
}

TEST(ProsePrintExport, ThePreflightFailureReadsOneFindingALineWarningsIncluded) {
  using Severity = PrintCoverIssueSeverity;
  // Built directly from three findings, so the text can be checked apart from the rules that
  // produce them. They are joined in the order given, without sorting by severity.
  const ProsePrintPreflightException refused({
      {QStringLiteral("missing_image_asset"), Severity::error, QStringLiteral("Cover artwork is unavailable."), QString(), {}, {}},
      {QStringLiteral("missing_alt_text"), Severity::warning, QStringLiteral("Cover artwork has no alt text."), QString(), {}, {}},
      {QStringLiteral("empty_back"), Severity::error, QStringLiteral("The back cover contains only its background color."),
       QString(), {}, {}},
  });
  EXPECT_EQ(refused.message(), QStringLiteral("Cover artwork is unavailable.\nCover artwork has no alt text.\n"
                                              "The back cover contains only its background color."));
  EXPECT_EQ(refused.issues().size(), 3u);
}

TEST(ProsePrintExport, PreflightErrorsStopBeforeTheCoverWithEveryMessage) {
  CoverComposition c = paginated(CoverPageCountMode::automatic, std::nullopt);
  c.showBarcodeGuide = false;
  c.elements = {test::imageElement(test::elementId(1), CoverSurface::front, 0, test::kFrontArt)};
  StubWriters writers;
  try {
    // The asset is listed and has alt text, but its last member is left empty, and it is still
    // reported as unavailable.
    generated(writers, c, ProsePrintTarget::completePackage, {{test::kFrontArt, QStringLiteral("An orchard"), {}}});
    // Reached only when nothing was thrown; without it the test would pass on an export that went
    // through.
    FAIL() << "the export went on past preflight errors";
  } catch (const ProsePrintPreflightException& error) {
    ASSERT_FALSE(error.issues().empty());
    QStringList messages;
    bool hasError = false;
    // The exception carries the full list of findings. At least one must be an error, because
    // warnings alone let an export go on, as the blank compositions above show.
    for (const CoverCompositionIssue& issue : error.issues()) {
      messages << issue.message;
      hasError |= issue.severity == PrintCoverIssueSeverity::error;
      EXPECT_EQ(issue.ownerId, QStringLiteral("0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69"));
    }
    EXPECT_TRUE(hasError);
    EXPECT_TRUE(messages.contains(QStringLiteral("Cover artwork is unavailable.")));
    EXPECT_TRUE(messages.contains(QStringLiteral("The back cover contains only its background color.")));
    // The message is the issues' own messages in the same order, one to a line.
    EXPECT_EQ(error.message(), messages.join(QLatin1Char('\n')));
  }
  // The interior had to be rendered before preflight because the page count comes from it. The
  // cover was not started.
  EXPECT_EQ(writers.interiorCalls, 1);
  EXPECT_EQ(writers.coverCalls, 0);

  // An interior of no pages cannot carry a cover.
  StubWriters empty;
  // The cover geometry itself accepts 0 pages and gives a spine of no width; the export is
  // stricter.
  empty.pages = 0;
  EXPECT_THROW(generated(empty, test::blankComposition(), ProsePrintTarget::coverPdf), ProsePrintPreflightException);
  EXPECT_EQ(empty.coverCalls, 0);
}

TEST(ProsePrintExport, AnInvalidCompositionFailsBeforeAnythingIsRendered) {
  CoverComposition c = test::blankComposition();
  c.bleedPt = -1;
  StubWriters writers;
  // Only the interior is asked for, yet a bad cover composition still stops the export, before the
  // first writer is called.
  EXPECT_THROW(generated(writers, c, ProsePrintTarget::interiorPdf), ArgumentError);
  EXPECT_EQ(writers.interiorCalls, 0);

  // The writers' own failures pass through as they are.
  ProsePrintExportService failing(
      [](ProseInteriorInput) -> QCoro::Task<ProsePdfResult> {
        throw Error(QStringLiteral("The format leaves no room for text."));
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // call itself instead of being carried by the task to whoever awaits it.
        co_return ProsePdfResult{};
      },
      [](CoverRenderDocument) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
  EXPECT_EQ(failureOf([&] {
              qvtest::await(failing.generate({}, test::blankComposition(), lanternInput(), ProsePrintTarget::coverPdf),
                            std::chrono::seconds(30));
            }),
            QStringLiteral("The format leaves no room for text."));
}

TEST(ProsePrintPackage, NamesItsEntriesAfterAFileSafeTitle) {
  // Characters that file names cannot hold are removed, runs of white space become one space, and
  // dots and spaces are cut from both ends. "Café / Noir" thus loses the slash and then one of the
  // two spaces left behind, while the dot inside "Vol.2" stays. A title with nothing left becomes
  // "Book".
  const std::pair<const char*, const char*> cases[] = {
      {"My: Book?", "My Book"},
      {"...", "Book"},
      {"/\\:*?\"<>|", "Book"},
      {"   ", "Book"},
      {"", "Book"},
      {"..Tales of\tthe\n Sea..", "Tales of the Sea"},
      {". Dotted .", "Dotted"},
      {"Caf\xc3\xa9 / Noir \xe2\x80\x94 Vol.2", "Caf\xc3\xa9 Noir \xe2\x80\x94 Vol.2"},
  };
  for (const auto& [title, expected] : cases) {
    SCOPED_TRACE(title);
    const ZipReader zip(
        ProsePrintPackageGenerator::generate(kCoverBytes, kInteriorBytes, QStringLiteral("{}"), QString::fromUtf8(title)));
    const QString name = QString::fromUtf8(expected);
    // Entry order is part of the result: interior, cover, report. The report's name does not
    // depend on the title.
    EXPECT_EQ(zip.entryNames(), (std::vector<QString>{name + QStringLiteral("-interior.pdf"),
                                                      name + QStringLiteral("-cover.pdf"),
                                                      QStringLiteral("preflight.json")}));
  }
}

TEST(ProsePrintPackage, RefusesWhatIsNotAPdfInteriorFirst) {
  struct Case {
    QByteArray cover, interior;
    const char* field;
    const char* length;
  };
  // The value reported is the length in bytes, not the content: "%PDF" lacks the dash and gives 4.
  // In the third row both files are bad and the interior is named, which fixes the order of the
  // checks.
  const Case cases[] = {
      {kCoverBytes, QByteArrayLiteral("%PDF"), "interiorPdf", "4"},
      {QByteArrayLiteral("PK\x03\x04 not a pdf"), kInteriorBytes, "coverPdf", "14"},
      {QByteArray(), QByteArrayLiteral("<html>"), "interiorPdf", "6"},
      {QByteArray(), kInteriorBytes, "coverPdf", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      ProsePrintPackageGenerator::generate(c.cover, c.interior, QStringLiteral("{}"), QStringLiteral("Orchard"));
      FAIL() << "a file that is not a PDF was packed";
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.field(), QString::fromLatin1(c.field));
      EXPECT_EQ(error.detail(), QStringLiteral("Invalid PDF."));
      EXPECT_EQ(error.value(), QString::fromLatin1(c.length));
    }
  }
  // The five bytes "%PDF-" are all that is looked for, and the report may be empty.
  EXPECT_NO_THROW(ProsePrintPackageGenerator::generate("%PDF-", "%PDF-", {}, QStringLiteral("Orchard")));
}

// The package as python's zipfile reads it: entry order, mode, date, method and contents.
TEST(ProsePrintPackage, ReadsBackInPythonAsOneFixedArchive) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  QV_REQUIRE_INSTALLED(!python.isEmpty(), "python3");
  const QString report = QStringLiteral("{\n  \"version\": 1\n}");
  const QByteArray package = ProsePrintPackageGenerator::generate(kCoverBytes, kInteriorBytes, report,
                                                                  QStringLiteral("Caf\u00e9 Nocturne"));
  // The same input must give the same bytes, which rules out the current time in the entries; the
  // fixed date of 1980-01-01 is checked below.
  EXPECT_EQ(package, ProsePrintPackageGenerator::generate(kCoverBytes, kInteriorBytes, report,
                                                          QStringLiteral("Caf\u00e9 Nocturne")));
  // Serves here only to put the bytes in a file with a path; the content is a ZIP.
  test::PdfFile file(package);
  // testzip returns None when all checksums match. The Unix mode sits in the upper 16 bits of
  // external_attr, and the mask 0o7777 drops the file type, leaving 0o644.
  const QString script = QStringLiteral(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    print(i.filename, oct((i.external_attr >> 16) & 0o7777), i.date_time, i.compress_type == "
      "zipfile.ZIP_DEFLATED, z.read(i).decode('utf-8'))\n");
  // With -c, the first argument after the script is sys.argv[1], the path of the package.
  const test::ProcessResult result = test::runProcess(python, {QStringLiteral("-c"), script, file.path()});
  ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
  EXPECT_EQ(result.output,
            QStringLiteral("Caf\u00e9 Nocturne-interior.pdf 0o644 (1980, 1, 1, 0, 0, 0) True %PDF-1.7 interior\n"
                           "Caf\u00e9 Nocturne-cover.pdf 0o644 (1980, 1, 1, 0, 0, 0) True %PDF-1.7 cover\n"
                           "preflight.json 0o644 (1980, 1, 1, 0, 0, 0) True {\n  \"version\": 1\n}\n"));
}

// The real writers: both PDFs in the package pass qpdf, the cover is as wide as the interior is thick.
TEST(ProsePrintExport, PacksTheRealInteriorAndCoverThatAgree) {
  QV_REQUIRE_PDF_TOOLS();
  const test::ProseBookInput sample = test::sampleBook(QStringLiteral("plain"));
  ProseInteriorInput in = lanternInput();
  // Chapters and texts must come from the same sample, because the texts are looked up by the ids
  // of its scenes.
  in.chapters = sample.chapters;
  in.sceneContent = sample.texts;
  CoverComposition c = test::blankComposition();
  c.elements = {test::textElement(test::elementId(1), CoverSurface::front, 0)};
  // Built from fonts instead of two functions, the service uses its own PDF writers.
  const ProsePrintExportService service(test::bookFonts());
  const ProsePrintOutput output = qvtest::await(
      service.generate({}, c, in, ProsePrintTarget::completePackage), std::chrono::seconds(120));
  ASSERT_TRUE(output.packageZip);
  const ZipReader zip(*output.packageZip);
  const QByteArray interior = zip.read(*zip.find(QStringLiteral("The Lantern Orchard-interior.pdf")), 64 << 20);
  const QByteArray cover = zip.read(*zip.find(QStringLiteral("The Lantern Orchard-cover.pdf")), 64 << 20);
  // The packed files must be byte for byte the ones returned beside the package.
  EXPECT_EQ(interior, output.interior.bytes);
  EXPECT_EQ(cover, output.coverPdf);
  for (const QByteArray& pdf : {interior, cover}) {
    const test::PdfFile file(pdf);
    // qpdf exits with 3 for warnings as well as 2 for errors, so zero also rules out warnings.
    EXPECT_EQ(file.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()}).exitCode, 0);
  }
  const test::PdfFile coverFile(cover);
  const std::vector<QRectF> boxes = test::mediaBoxes(coverFile);
  // The cover is one sheet holding back, spine and front.
  ASSERT_EQ(boxes.size(), 1u);
  // 0.162144 pt is the caliper of the default white paper, and the page count comes from the
  // rendered interior. With 24 pages, for example, the spine would be 3.891456 pt and the sheet
  // 864 + 3.891456 + 18 = 885.891456 pt wide; the 18 is 9 pt of bleed on each side.
  const double spine = double(output.interior.automaticPageCount) * 0.162144;
  EXPECT_NEAR(boxes[0].width(), 2 * 432 + spine + 18, 1e-4);
  EXPECT_NEAR(boxes[0].height(), 648 + 18, 1e-4);
  // The words can be extracted, so the front element was drawn as text and not as a picture.
  EXPECT_TRUE(coverFile.text().contains(QStringLiteral("The Lantern Keeper")));
  EXPECT_EQ(reportOf(output)["coverPageCount"], output.interior.automaticPageCount);
}

}  // namespace
}  // namespace qv
