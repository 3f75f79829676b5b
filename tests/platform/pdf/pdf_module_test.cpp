// The PDF reader the studio opens on first use: what it reads from a PDF, and what it says when it is
// not there to open.

#include "platform/pdf/pdf_module.h"

#include "platform/core/errors.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSize>
#include <QSizeF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv::test::pdf_module_test {
namespace {

// A two-page PDF: a red first page of 300 x 200 pt, an empty second one.
QByteArray twoPagePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(300, 200), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::red);
    writer.newPage();
  }
  return bytes;
}

TEST(PdfModule, ReadsPagesAndTheirSizesAndDrawsThem) {
  const PdfModule& module = pdfModule();
  EXPECT_EQ(&pdfModule(), &module) << "opened once";

  const std::unique_ptr<PdfPageDocument> document = module.read(twoPagePdf());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->pageCount(), 2);
  const QSizeF points = document->pagePointSize(0);
  EXPECT_NEAR(points.width(), 300, 0.5);
  EXPECT_NEAR(points.height(), 200, 0.5);
  const QImage picture = document->render(0, QSize(150, 100));
  ASSERT_EQ(picture.size(), QSize(150, 100));
  EXPECT_EQ(QColor(picture.pixel(75, 50)).rgb(), QColor(Qt::red).rgb());

  for (const QByteArray& notAPdf : {QByteArray(), QByteArray("%PDF-1.7 torn off"), QByteArray("Lantern Keeper")}) {
    SCOPED_TRACE(notAPdf.toStdString());
    EXPECT_FALSE(module.read(notAPdf)) << "bytes that are no PDF read as none";
  }
}

// Where the module is missing or is not one, the studio says in words what is wrong and how to mend it,
// and the next call, with the module in place, opens it.
TEST(PdfModule, AMissingOrBrokenModuleIsToldInWords) {
  QTemporaryDir empty;
  QTemporaryDir broken;
  ASSERT_TRUE(empty.isValid() && broken.isValid());
  QFile junk(broken.filePath(QStringLiteral("quorvanta-pdf.so")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a library at all");
  junk.close();

  struct Case {
    const char* what;
    QStringList folders;
    QString says;
  };
  const Case cases[] = {
      {"no folder holds it", {empty.path(), empty.filePath(QStringLiteral("gone"))}, "is missing from this installation"},
      {"the file is not a library", {empty.path(), broken.path()}, "could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<QString> message;
    try {
      const PdfModuleFoldersScope folders(c.folders);
      (void)pdfModule();
    } catch (const Error& error) {
      message = error.message();
    }
    ASSERT_TRUE(message) << "opened a module that is not there";
    EXPECT_TRUE(message->startsWith(QStringLiteral("The studio cannot read PDF pages on this computer"))) << message->toStdString();
    EXPECT_TRUE(message->contains(c.says)) << message->toStdString();
    EXPECT_TRUE(message->contains(QStringLiteral("Reinstalling the studio brings it back"))) << message->toStdString();
    EXPECT_TRUE(pdfModule().read(twoPagePdf())) << "the module in its place opens once the scope is gone";
  }
}

}  // namespace
}  // namespace qv::test::pdf_module_test
