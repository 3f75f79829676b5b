#pragma once

// Reading and showing PDF pages through Qt's PDF libraries, which the studio opens the first time a PDF
// is shown or drawn rather than with the program: linked in, they and what they bring were loaded and
// relocated on every start, before main(), though most sessions never show a PDF. The code that names
// them is a module of the studio's own (modules/pdf), built beside it and opened by file name; these are
// the plain interfaces it hands out.

#include <QString>
#include <QStringList>

#include <memory>

class QByteArray;
class QImage;
class QPdfView;
class QSize;
class QSizeF;
class QWidget;

namespace qv {

// One PDF read from bytes, for drawing its pages to pictures. Used on one thread at a time.
class PdfPageDocument {
 public:
  virtual ~PdfPageDocument() = default;
  virtual int pageCount() const = 0;
  // The page's size in points (1/72 inch).
  virtual QSizeF pagePointSize(int page) const = 0;
  // The page drawn to a picture of `pixels`; a null picture when it cannot be drawn.
  virtual QImage render(int page, QSize pixels) const = 0;
};

// A scrolling column of one PDF's pages, one under the other, fitted to the width: a widget inside the
// parent given when it was made, which goes with this object. It keeps a copy of the bytes it shows.
class PdfPagesDisplay {
 public:
  virtual ~PdfPagesDisplay() = default;
  virtual QWidget* widget() const = 0;
  virtual QPdfView* view() const = 0;
  virtual void show(const QByteArray& pdf, const QString& name) = 0;
  virtual int pageCount() const = 0;
};

// What the module hands out; it lives as long as the program.
class PdfModule {
 public:
  // Null when the bytes are not a PDF that can be read.
  virtual std::unique_ptr<PdfPageDocument> read(const QByteArray& pdf) const = 0;
  virtual std::unique_ptr<PdfPagesDisplay> makePagesDisplay(QWidget* parent) const = 0;

 protected:
  ~PdfModule() = default;
};

// The module's entry point, `extern "C"`: the module for this version of these interfaces, or null.
inline constexpr const char* kPdfModuleEntry = "qv_pdf_module";
inline constexpr int kPdfModuleVersion = 1;
using PdfModuleEntry = const PdfModule* (*)(int version);

// The module, opened the first time it is asked for and kept for the rest of the run (a failed open is
// tried again by the next call). It is looked for beside the program, then in lib/quorvanta-studio of the
// program's folder and of each of the four folders above it (an installed studio's bin/../lib, or the
// top of a build tree, whose programs sit up to four folders down). Throws Error in words an author can
// read when it is missing or cannot be opened.
const PdfModule& pdfModule();

// The module from the first of `folders` that holds its file. Throws Error as pdfModule() does.
const PdfModule& openPdfModule(const QStringList& folders);

// The folders pdfModule() looks in while this lives, in place of its own (for tests of a missing module).
class PdfModuleFoldersScope {
 public:
  explicit PdfModuleFoldersScope(QStringList folders);
  ~PdfModuleFoldersScope();
  PdfModuleFoldersScope(const PdfModuleFoldersScope&) = delete;
  PdfModuleFoldersScope& operator=(const PdfModuleFoldersScope&) = delete;

 private:
  QStringList m_folders;
  const QStringList* m_previous;
};

}  // namespace qv
