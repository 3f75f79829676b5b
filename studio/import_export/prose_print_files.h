#pragma once

// The print files of a prose book (its interior PDF, the wrap cover PDF and the print package) as the
// PDF export dialog asks for them. The dialog hands over the interior it loaded and the target it
// chose; the exporter reads the book's stored print cover, loads its artwork (reporting each step
// through `progress`) and makes the files, throwing with the author's words when it cannot ("Design a
// print cover for this book before exporting print files.", or the cover's preflight messages one per
// line).

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "export/cover/prose_interior_input.h"
#include "export/cover/prose_print_export.h"
#endif

#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qv {

struct PrintFiles {
  QByteArray interiorPdf;
  QByteArray coverPdf;  // empty for an interior made without a print cover
  QByteArray packageZip;  // only for the complete package
  QStringList notes{};    // the interior's notes for the author (characters left out)
};

class PrintFilesExporter {
 public:
  virtual ~PrintFilesExporter() = default;
  // The book's stored cover and its artwork from the server (through the one GET service), then the
  // interior and the cover rendered together. The interior alone, for a book without a print cover, is
  // rendered without one (its cover PDF then empty).
  virtual QCoro::Task<PrintFiles> generate(state::SharedRef ref, ProseInteriorInput input, ProsePrintTarget target,
                                           std::function<void(QString)> progress);
};

extern const state::Provider<std::shared_ptr<PrintFilesExporter>> printFilesExporterProvider;

}  // namespace qv
