#include "export/pdf/pdf_page_boxes.h"

#include "platform/core/errors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace qv {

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
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  } catch (const std::exception& failure) {
    throw Error(QStringLiteral("The PDF's print boxes could not be set: %1").arg(QString::fromUtf8(failure.what())));
  }
}

}  // namespace qv
