// The printed screenplay read back with pdftotext: its pages are the estimate's pages, and a speech
// broken between two pages says so on both.

#include "export/screenplay/screenplay_pdf_writer.h"

#include "export/pdf/pdf_font.h"
#include "export/screenplay/screenplay_paginator.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;

// Relies on QV_SOURCE_DIR. When it is unset the path starts with "/assets/fonts/", and there is no
// search through parent directories as there is for the fixtures.
QString fontPath() {
  return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts/") + ScreenplayPdfWriter::fontFileName();
}

// The text of each page, in order.
QStringList pagesOf(const QByteArray& pdf) {
  // Removes the directory and the PDF in it when the function returns, so the output has to be
  // read before that.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("script.pdf"));
  QFile file(path);
  // A failed write gives an empty list, which the caller's page count check then reports.
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
  // pdftotext is another process and reads the file from disk, so buffered bytes must be flushed
  // first.
  file.close();
  QProcess process;
  // The "-" sends the text to standard output, and -layout keeps the placing on the page, so that
  // what is printed at the top comes first in the text.
  process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  process.waitForFinished(60000);
  QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
  // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
  // page; kept, it would count as a page too many.
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

TEST(ScreenplayPdfWriter, PrintsTheEstimatedPagesAndCarriesABrokenSpeechOver) {
  QV_REQUIRE_INSTALLED(QFile::exists(fontPath()), "assets/fonts/" + ScreenplayPdfWriter::fontFileName().toStdString());
  QV_REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext");
  QFile face(fontPath());
  ASSERT_TRUE(face.open(QIODevice::ReadOnly));
  const auto font = std::make_shared<const PdfFont>(ScreenplayPdfWriter::fontFileName(), face.readAll());

  // Forty-eight lines of action leave room for the cue and three lines of a long speech.
  QStringList action;
  // Heading, blank line and 48 lines make 50; a blank line and the cue make 52, which leaves 3 of
  // the page's 55 lines for the speech.
  for (int i = 0; i < 48; ++i) action << QStringLiteral("Line %1 of the storm.").arg(i + 1);
  QStringList speech;
  // The words are six characters wide, so five fit a 35-character dialogue line. The list is
  // spoken twice, 24 words in 5 lines: three go on the first page and two on the second.
  for (int i = 0; i < 12; ++i) speech << QStringLiteral("Word%1").arg(i, 2, 10, QChar(u'0'));
  const ScriptDocument script(ScriptFormatProfile::screen,
                              {ScriptBlock("1", T::sceneHeading, "INT. LAMP ROOM - NIGHT"),
                               ScriptBlock("2", T::action, action.join(u'\n')), ScriptBlock("3", T::character, "ORLA"),
                               ScriptBlock("4", T::dialogue, speech.join(QStringLiteral(" ")) + QStringLiteral(" ") +
                                                                 speech.join(QStringLiteral(" "))),
                               ScriptBlock("5", T::transition, "CUT TO:")});
  const auto layout = ScreenplayPaginator::layOutPages(script);
  // The checks below rest on this break; if the layout changes, the line counts above have to be
  // chosen anew.
  ASSERT_EQ(layout.size(), 2u);
  ASSERT_TRUE(layout[0].endsInSpeech);

  struct Case {
    const char* what;
    ScreenplayTitlePageData page;
    int scriptStart;  // the index of the first script page
  };
  // No title is set here, yet the title page must show "The Lamp Room": it comes from the title
  // handed to write.
  ScreenplayTitlePageData configured;
  configured.credit = QStringLiteral("Written by");
  configured.authors = QStringLiteral("Orla Penhallow\nBranok Tull");
  const Case cases[] = {{"without a title page", ScreenplayTitlePageData::empty, 0},
                        {"with a title page", configured, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList pages = pagesOf(ScreenplayPdfWriter::write(script, QStringLiteral("The Lamp Room"), c.page, font));
    // Must stop the test on a mismatch, since the pages are indexed below.
    ASSERT_EQ(pages.size(), qsizetype(layout.size()) + c.scriptStart);
    if (c.scriptStart) {
      for (const char* shown : {"The Lamp Room", "Written by", "Orla Penhallow", "Branok Tull"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(shown))) << shown;
    }
    const QString first = pages[c.scriptStart];
    const QString second = pages[c.scriptStart + 1];
    EXPECT_TRUE(first.contains(QStringLiteral("Line 48 of the storm.")));
    EXPECT_TRUE(first.contains(QStringLiteral("(MORE)"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("CUT TO:")));
    EXPECT_TRUE(second.contains(QStringLiteral("ORLA (CONT'D)"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("CUT TO:")));
    // The number is "2." with and without a title page, so the title page is not counted.
    EXPECT_TRUE(second.trimmed().startsWith(QStringLiteral("2."))) << second.toStdString();
    EXPECT_TRUE(first.trimmed().startsWith(QStringLiteral("INT. LAMP ROOM - NIGHT"))) << "the first page has no number";
    // The whole speech is printed once, over the two pages.
    const QString both = QString(first + second).simplified();
    // Word11 ends the spoken list, so it occurs twice. Its first occurrence is in the last line
    // before the break: printing that line again on the second page would give 3, losing it would
    // give 1.
    EXPECT_EQ(both.count(QStringLiteral("Word11")), 2);
  }
}

}  // namespace
}  // namespace qv
