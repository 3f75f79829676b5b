// The column of PDF pages: it shows the pages of the bytes it is given, and where the studio's PDF
// reader is missing it says so in words rather than staying blank.

#include "studio/components/pdf_pages_view.h"

#include "platform/pdf/pdf_module.h"

#include <QBuffer>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test::pdf_pages_view_test {
namespace {

// Builds a PDF in memory; each page carries its own number, counted from 1.
QByteArray pdfOfPages(int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The painter is destroyed before the writer, and both before the return, so the document is
    // finished when the bytes are handed back.
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
      // A new writer already has its first page, so a break before page 0 would add a blank one.
      if (page > 0) writer.newPage();
      painter.drawText(QPointF(200, 200), QStringLiteral("Lantern page %1").arg(page + 1));
    }
  }
  return bytes;
}

TEST(PdfPagesView, ShowsThePagesOfTheBytesGiven) {
  QWidget window;
  window.resize(600, 800);
  auto* pages = new PdfPagesView(&window);
  pages->resize(window.size());
  window.show();
  ASSERT_TRUE(pages->view());
  EXPECT_FALSE(pages->unavailableNote());
  ASSERT_TRUE(pages->layout()->itemAt(0)->widget());
  // The child is checked by class name, which needs no PDF widget header here.
  EXPECT_STREQ(pages->layout()->itemAt(0)->widget()->metaObject()->className(), "QPdfView");
  EXPECT_EQ(pages->pageCount(), 0) << "empty until given bytes";
  pages->setPdf(pdfOfPages(3), QStringLiteral("lantern.pdf"));
  EXPECT_EQ(pages->pageCount(), 3);
  pages->setPdf(pdfOfPages(1), QStringLiteral("lantern-cover.pdf"));
  EXPECT_EQ(pages->pageCount(), 1) << "new bytes replace the old";
}

TEST(PdfPagesView, SaysInWordsWhenThePdfReaderIsMissing) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // Set before the view is made, so that the view has only an empty folder in which to find the
  // reader.
  const PdfModuleFoldersScope folders({empty.path()});
  QWidget window;
  auto* pages = new PdfPagesView(&window);
  window.show();
  ASSERT_TRUE(pages->unavailableNote());
  EXPECT_TRUE(pages->unavailableNote()->isVisibleTo(&window));
  EXPECT_TRUE(pages->unavailableNote()->text().startsWith(QStringLiteral("The studio cannot read PDF pages")))
      << pages->unavailableNote()->text().toStdString();
  EXPECT_FALSE(pages->view());
  // Bytes given without a reader leave the count at 0, though the document has two pages.
  pages->setPdf(pdfOfPages(2), QStringLiteral("lantern.pdf"));
  EXPECT_EQ(pages->pageCount(), 0);
}

}  // namespace
}  // namespace qv::test::pdf_pages_view_test
