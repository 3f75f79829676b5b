// The print boxes set on a written PDF: every page gets the trim box asked for and a bleed box equal to
// its media box, wherever the page tree keeps that media box; bytes that are no PDF fail in words.

#include "export/pdf/pdf_page_boxes.h"

#include "platform/core/errors.h"

#include <QByteArray>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A two-page PDF with readable (uncompressed) objects; `pageBox` and `treeBox` are spliced into the
// pages' and the page tree's dictionaries, `extra` adds objects. The cross-reference table is left for
// the reader to rebuild.
QByteArray twoPagePdf(const char* pageBox, const char* treeBox, const char* extra = "") {
  return QByteArray("%PDF-1.4\n"
                    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                    "2 0 obj << /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 ") +
         treeBox + " >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R " + pageBox +
         " >> endobj\n4 0 obj << /Type /Page /Parent 2 0 R " + pageBox + " >> endobj\n" + extra +
         "trailer << /Root 1 0 R >>\n%%EOF\n";
}

// Each page dictionary of the written file, in the order the file holds them.
QStringList pageDictionaries(const QByteArray& pdf) {
  QStringList pages;
  const QString text = QString::fromLatin1(pdf);
  static const QRegularExpression page(QStringLiteral("<<[^<>]*/Type /Page(?!s)[^<>]*>>"));
  for (auto it = page.globalMatch(text); it.hasNext();) pages << it.next().captured(0);
  return pages;
}

TEST(PdfPageBoxesTest, EveryPageGetsTheTrimBoxAndItsMediaBoxAsBleed) {
  struct Case {
    const char* where;
    const char* pageBox;
    const char* treeBox;
    const char* extra;
  };
  const Case cases[] = {
      {"on each page", "/MediaBox [ 0 0 450 666 ]", "", ""},
      {"inherited from the page tree", "", "/MediaBox [ 0 0 450 666 ]", ""},
      {"an indirect object", "/MediaBox 5 0 R", "", "5 0 obj [ 0 0 450 666 ] endobj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const QByteArray out = withPdfPrintBoxes(twoPagePdf(c.pageBox, c.treeBox, c.extra), QRectF(9, 9, 432, 648));
    const QStringList pages = pageDictionaries(out);
    ASSERT_EQ(pages.size(), 2) << out.constData();
    for (const QString& page : pages) {
      EXPECT_TRUE(page.contains(QStringLiteral("/TrimBox [ 9 9 441 657 ]"))) << page.toStdString();
      EXPECT_TRUE(page.contains(QStringLiteral("/BleedBox [ 0 0 450 666 ]"))) << page.toStdString();
      EXPECT_TRUE(page.contains(QStringLiteral("/MediaBox"))) << page.toStdString();
    }
  }
}

TEST(PdfPageBoxesTest, BytesThatAreNoPdfFailInWords) {
  for (const QByteArray& bytes : {QByteArray(), QByteArray("not a pdf at all")}) {
    try {
      (void)withPdfPrintBoxes(bytes, QRectF(0, 0, 10, 10));
      ADD_FAILURE() << "no failure for " << bytes.constData();
    } catch (const Error& error) {
      EXPECT_TRUE(error.message().startsWith(QStringLiteral("The PDF's print boxes could not be set"))) << error.what();
    }
  }
}

}  // namespace
}  // namespace qv::test
