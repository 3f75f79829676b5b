#include "export/pdf/pdf_page_boxes.h"

#include "platform/core/errors.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace qv {

namespace pdf_page_boxes {
namespace {

// Where the rewritten file goes: straight into the bytes handed back, not through a buffer of
// qpdf's own that would be copied out afterwards.
class AppendToBytes : public Pipeline {
 public:
  explicit AppendToBytes(QByteArray* bytes) : Pipeline("print boxes", nullptr), m_bytes(bytes) {}
  void write(unsigned char const* data, size_t length) override {
    m_bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
  }
  void finish() override {}

 private:
  QByteArray* m_bytes;
};

}  // namespace
}  // namespace pdf_page_boxes

QByteArray withPdfPrintBoxes(const QByteArray& pdf, const QRectF& trimBox) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("export.pdf", pdf.constData(), std::size_t(pdf.size()));
    const QPDFObjectHandle trim = QPDFObjectHandle::newArray(
        QPDFObjectHandle::Rectangle(trimBox.left(), trimBox.top(), trimBox.right(), trimBox.bottom()));
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages()) {
      QPDFObjectHandle object = page.getObjectHandle();
      object.replaceKey("/TrimBox", trim);
      object.replaceKey("/BleedBox", page.getMediaBox(true).shallowCopy());
    }
    QByteArray out;
    out.reserve(pdf.size() + pdf.size() / 16 + 4096);  // the same objects, with two more keys a page
    pdf_page_boxes::AppendToBytes sink(&out);
    QPDFWriter writer(document);
    writer.setOutputPipeline(&sink);
    writer.setDeterministicID(true);
    writer.write();
    return out;
  } catch (const std::exception& failure) {
    throw Error(QStringLiteral("The PDF's print boxes could not be set: %1").arg(QString::fromUtf8(failure.what())));
  }
}

}  // namespace qv
