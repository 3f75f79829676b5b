// The written Word documents read by independent readers: every XML part is well-formed, python-docx
// finds the texts, run styles, page size and footnotes, and LibreOffice converts them to PDF with the
// titles and body in order on pages of the chosen size.

#include "export/docx/docx_generator.h"

#include "tests/export/prose_book_support.h"
#include "tests/support/required_asset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Passes the input's fields on unchanged, so the tests here differ only in the sample book they
// pick and in the program that reads the result.
QByteArray docxOf(const test::ProseBookInput& in) {
  return DocxGenerator::generate(in.author, in.book, in.chapters, in.format, in.pages, in.parts, in.ornament,
                                 in.texts);
}

// The parts of three books are unpacked to disk and gathered in one argument list, so that a
// single xmllint run covers them all.
TEST(DocxValidatorsTest, EveryXmlPartIsWellFormed) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  QV_REQUIRE_INSTALLED(!xmllint.isEmpty(), "xmllint (libxml2-utils)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // --noout keeps xmllint from printing each parsed tree, which leaves only errors in the output,
  // and --nonet stops it from fetching anything over the network.
  QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--nonet")};
  // Each book is unpacked into a folder named after its variant, because the packages hold parts
  // with equal names that would overwrite each other. The paths written are added to the
  // arguments.
  for (const QString& variant : {QStringLiteral("plain"), QStringLiteral("rich"), QStringLiteral("long")}) {
    ASSERT_TRUE(test::writeXmlParts(test::openPackage(docxOf(test::sampleBook(variant))), dir.filePath(variant),
                                    arguments));
  }
  // Two of the arguments are options, so at least 24 part files must have been gathered. Without
  // this a run over hardly any files would pass too.
  ASSERT_GT(arguments.size(), 25);
  const test::ProcessResult result = test::runProcess(xmllint, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}

TEST(DocxValidatorsTest, PythonDocxReadsTextsStylesPageSizeAndFootnotes) {
  // The interpreter in /usr/bin is tried before the search path, since python-docx may be
  // installed for one python3 and not for another.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // The empty path is tested first, so no process is started without an interpreter. The trial
  // import then tells whether this python3 has the module.
  const bool haveDocx =
      !python.isEmpty() && test::runProcess(python, {QStringLiteral("-c"), QStringLiteral("import docx")}).exitCode == 0;
  QV_REQUIRE_INSTALLED(haveDocx, "python3 with python-docx");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("rich.docx"));
  ASSERT_TRUE(test::writeFile(path, docxOf(test::sampleBook(QStringLiteral("rich")))));
  // The script prints one line per fact, starting with "size", "parts" or "run", and the checks
  // below pick from those lines. With -c the file path arrives as sys.argv[1]. python-docx gives
  // None for a property that the run does not set itself, which bool() turns into 0. Runs of white
  // space alone are not printed.
  const test::ProcessResult result = test::runProcess(
      python, {QStringLiteral("-c"),
               QStringLiteral("import sys, docx\n"
                              "d = docx.Document(sys.argv[1])\n"
                              "s = d.sections[0]\n"
                              "print('size', s.page_width.inches, s.page_height.inches, s.left_margin.inches)\n"
                              "print('parts', ' '.join(sorted(str(p.partname) for p in d.part.package.iter_parts())))\n"
                              "for p in d.paragraphs:\n"
                              "  for r in p.runs:\n"
                              "    if r.text.strip():\n"
                              "      print('run', int(bool(r.bold)), int(bool(r.italic)), int(bool(r.font.small_caps)),"
                              " r.font.name, r.text)\n"),
               path});
  ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
  const QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
  // Width, height and left margin in inches. The PDF test below meets the same 6 by 9 page in
  // points.
  EXPECT_TRUE(lines.contains(QStringLiteral("size 6.0 9.0 1.0"))) << result.output.toStdString();
  EXPECT_TRUE(result.output.contains(QStringLiteral("/word/footnotes.xml"))) << result.output.toStdString();
  EXPECT_TRUE(result.output.contains(QStringLiteral("/word/media/ornament.png")));
  // The three digits stand for bold, italic and small caps, then come the font and the text. The
  // opening "Once upon a" arrives as two runs, a plain "O" and "nce upon a" in small caps. The two
  // spaces before "time" are the separator of print and the run's own leading space.
  const QStringList expected = {
      "run 1 0 0 Times New Roman The Lantern Orchard",
      "run 0 1 0 Times New Roman A Novel in Three Tides",
      "run 0 0 0 Times New Roman by Mara Vell",
      "run 1 0 0 Times New Roman Ebb",
      "run 0 1 0 Times New Roman Before the storm",
      "run 1 0 0 Times New Roman Low Water",
      "run 0 0 0 Times New Roman O",
      "run 0 0 1 Times New Roman nce upon a",
      "run 0 0 0 Times New Roman  time there was a ferry",
      "run 1 0 0 Times New Roman A heading",
      "run 1 0 0 Times New Roman Centred",
  };
  // The expected lines must turn up in this order, though others may stand between them. The
  // search goes on behind each match, so one printed line cannot serve two expected ones, and a
  // miss leaves the position where it was.
  qsizetype at = 0;
  for (const QString& line : expected) {
    const qsizetype found = lines.indexOf(line, at);
    EXPECT_GE(found, 0) << line.toStdString() << "\nin\n" << result.output.toStdString();
    if (found >= 0) at = found + 1;
  }
}

// Both books go through one LibreOffice run. The page sizes are then read from both PDFs, and the
// text order from the plain one.
TEST(DocxValidatorsTest, LibreOfficeConvertsThemWithTitlesAndBodyInOrder) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  QV_REQUIRE_INSTALLED(!soffice.isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
  QV_REQUIRE_INSTALLED(!pdftotext.isEmpty() && !pdfinfo.isEmpty(), "pdftotext and pdfinfo (poppler-utils)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  // The two books have different page sizes, which shows that the size in the PDF comes from the
  // document and not from a default of the converter.
  for (const QString& variant : {QStringLiteral("plain"), QStringLiteral("rich")}) {
    const QString path = dir.filePath(variant + QStringLiteral(".docx"));
    ASSERT_TRUE(test::writeFile(path, docxOf(test::sampleBook(variant))));
    files << path;
  }
  // A private profile, so a running or broken office profile of the user plays no part; one run for both.
  const test::ProcessResult converted = test::runProcess(
      soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                           QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path()} +
                   files);
  ASSERT_EQ(converted.exitCode, 0) << converted.output.toStdString();

  // The converter keeps the base name and changes the ending, so plain.docx becomes plain.pdf in
  // the output folder.
  const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf"));
  const QString richPdf = dir.filePath(QStringLiteral("rich.pdf"));
  const test::ProcessResult info = test::runProcess(pdfinfo, {plainPdf});
  // PDF sizes are in points, 72 to the inch: 8.5 x 72 = 612 and 11 x 72 = 792, which is US Letter.
  EXPECT_TRUE(info.output.contains(QStringLiteral("612 x 792 pts"))) << info.output.toStdString();
  const test::ProcessResult richInfo = test::runProcess(pdfinfo, {richPdf});
  // 6 x 72 = 432 and 9 x 72 = 648, the 6 by 9 inch page.
  EXPECT_TRUE(richInfo.output.contains(QStringLiteral("432 x 648 pts"))) << richInfo.output.toStdString();

  // The dash sends the text to standard output, where it is captured, instead of into a file
  // beside the PDF.
  const test::ProcessResult text = test::runProcess(pdftotext, {plainPdf, QStringLiteral("-")});
  ASSERT_EQ(text.exitCode, 0) << text.output.toStdString();
  // Compared without white space: the converter spaces out the centred break ("***" for "* * *").
  const auto squeezed = [](QString s) {
    s.removeIf([](QChar c) { return c.isSpace(); });
    return s;
  };
  // Dropping white space also undoes the line breaks of the layout, so a phrase that wraps in the
  // PDF is still found. The pieces searched for are squeezed in the same way: "Tomas walked" is
  // looked up as "Tomaswalked".
  const QString flat = squeezed(text.output);
  qsizetype at = 0;
  for (const char* piece : {"The Lantern Orchard", "by Mara Vell", "The Harbour", "Ilse walked the harbour road",
                            "the boats & the gulls.", "* * *", "Tomas walked", "The Hill", "Wren walked"}) {
    // Searching from the last match onwards turns finding the pieces into a check of their order.
    const qsizetype found = flat.indexOf(squeezed(QString::fromUtf8(piece)), at);
    EXPECT_GE(found, 0) << piece << "\nin\n" << flat.toStdString();
    if (found >= 0) at = found + 1;
  }
}

}  // namespace
}  // namespace qv
