#pragma once

// Prose PDFs for the writer's tests: the book's fonts from assets/fonts, a loader that counts what it
// is asked for, and the command-line PDF tools (qpdf, poppler) run over a written file.

#include "export/format/folder_font_loader.h"
#include "export/pdf/pdf_generator.h"
#include "tests/export/prose_book_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace qv::test {

inline QString pdfFontsFolder() { return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"); }

// Whether the fonts a default export needs are installed; the message names what is missing.
inline std::string missingPdfFonts() {
  QStringList missing;
  for (const char* file : {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
                           "LiberationSerif-BoldItalic.ttf", "NotoSansSymbols2-Regular.ttf", "NotoSans-Regular.ttf",
                           "DroidSansFallbackFull.ttf"}) {
    if (!QFile::exists(pdfFontsFolder() + QLatin1Char('/') + QLatin1String(file))) missing << QLatin1String(file);
  }
  return missing.isEmpty() ? std::string() : "assets/fonts/" + missing.join(QStringLiteral(", ")).toStdString();
}

// Loads from assets/fonts and counts each file it is asked for.
class CountingFontLoader : public FontBytesLoader {
 public:
  QCoro::Task<QByteArray> load(QString fileName) override {
    {
      QMutexLocker lock(&m_mutex);
      ++m_counts[fileName];
    }
    FolderFontLoader folder(pdfFontsFolder());
    co_return co_await folder.load(fileName);
  }
  int count(const QString& fileName) {
    QMutexLocker lock(&m_mutex);
    return m_counts[fileName];
  }

 private:
  QMutex m_mutex;
  std::map<QString, int> m_counts;
};

// The export of `in`; the cover bytes go with it only when `includeCover` is set.
inline QCoro::Task<ProsePdfResult> pdfTask(const ProseBookInput& in, bool includeCover = false,
                                           std::shared_ptr<FontBytesLoader> loader = nullptr) {
  if (!loader) loader = std::make_shared<FolderFontLoader>(pdfFontsFolder());
  return PdfGenerator::generateResult(loader, in.author, in.book, in.chapters, in.format, in.pages, includeCover,
                                      in.parts, in.ornament, in.texts,
                                      includeCover ? std::optional<QByteArray>(in.cover) : std::nullopt);
}

inline ProsePdfResult pdfOf(const ProseBookInput& in, bool includeCover = false) {
  return qvtest::await(pdfTask(in, includeCover), std::chrono::seconds(120));
}

// A written PDF in a temporary folder, and the PDF tools run over it.
class PdfFile {
 public:
  explicit PdfFile(const QByteArray& bytes) { writeFile(path(), bytes); }
  QString path() const { return m_dir.filePath(QStringLiteral("book.pdf")); }
  QString folder() const { return m_dir.path(); }

  ProcessResult run(const QString& tool, QStringList arguments) const {
    return runProcess(QStandardPaths::findExecutable(tool), arguments);
  }
  // The text of one page (from 1) in reading order, as pdftotext reads it.
  QString pageText(int page) const {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-layout"), path(), QStringLiteral("-")})
        .output;
  }
  QString text() const { return run(QStringLiteral("pdftotext"), {path(), QStringLiteral("-")}).output; }

 private:
  QTemporaryDir m_dir;
};

inline bool havePdfTools() {
  for (const char* tool : {"qpdf", "pdfinfo", "pdffonts", "pdftotext", "pdftoppm"}) {
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) return false;
  }
  return true;
}

// Skips (fails under CI) a test whose fonts or PDF tools are missing.
#define QV_REQUIRE_PDF_TOOLS()                                                \
  do {                                                                        \
    const std::string missing = ::qv::test::missingPdfFonts();                \
    QV_REQUIRE_INSTALLED(missing.empty(), missing);                           \
    QV_REQUIRE_INSTALLED(::qv::test::havePdfTools(), "qpdf and poppler-utils"); \
  } while (false)

}  // namespace qv::test

namespace qv::test {

// A page rendered by pdftoppm at `dpi`, or a null image when that failed.
inline QImage renderedPage(const PdfFile& file, int page, int dpi) {
  const QString prefix = file.folder() + QStringLiteral("/page");
  runProcess(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
              QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
              file.path(), prefix});
  return QImage(prefix + QStringLiteral(".png"));
}

// The MediaBox of every page in page order, as qpdf reads the file's objects.
inline std::vector<QRectF> mediaBoxes(const PdfFile& file) {
  const ProcessResult json = file.run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                                               QStringLiteral("--json-key=qpdf"), file.path()});
  const QJsonObject root = QJsonDocument::fromJson(json.output.toUtf8()).object();
  const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
  std::vector<QRectF> boxes;
  for (const QJsonValue page : root.value(QStringLiteral("pages")).toArray()) {
    const QString id = QStringLiteral("obj:") + page.toObject().value(QStringLiteral("object")).toString();
    const QJsonObject value = objects.value(id).toObject().value(QStringLiteral("value")).toObject();
    const QJsonArray box = value.value(QStringLiteral("/MediaBox")).toArray();
    boxes.emplace_back(QPointF(box.at(0).toDouble(), box.at(1).toDouble()),
                       QPointF(box.at(2).toDouble(), box.at(3).toDouble()));
  }
  return boxes;
}

}  // namespace qv::test
