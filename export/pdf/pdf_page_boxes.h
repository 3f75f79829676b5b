#pragma once

// The print boxes of a finished PDF: cairo writes only each page's media box, so the trim and bleed
// boxes a printer reads are set afterwards on the written file.

#include <QByteArray>
#include <QRectF>

namespace qv {

// The PDF with every page's TrimBox set to `trimBox` and its BleedBox to the page's MediaBox. The box
// is in PDF page space (points, origin at the bottom left, y up). Throws Error when the bytes are no PDF
// that can be rewritten.
QByteArray withPdfPrintBoxes(const QByteArray& pdf, const QRectF& trimBox);

}  // namespace qv
