#pragma once

// The print files of a prose book (its interior PDF, the wrap cover PDF and the print package) as the
// PDF export dialog asks for them. The dialog hands over what it loaded and chose; the exporter reads
// the book's stored print cover, loads its artwork (reporting each step through `progress`) and makes
// the files, throwing with the author's words when it cannot ("Design a print cover for this book
// before exporting print files.", or the cover's preflight messages one per line). Until this version
// makes print files, the default exporter says they are not available yet.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/all_records.h"
#endif

#include "export/format/format_spec.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

enum class PrintFilesTarget { interiorPdf, coverPdf, completePackage };

struct PrintFilesRequest {
  Book book;  // with its stored print cover
  Draft draft;
  std::vector<Chapter> chapters;                                  // with their scenes
  std::unordered_map<Uuid, std::optional<QString>> sceneContent;  // rich text by scene id
  std::vector<FrontMatterPage> frontMatter;                       // the pages to print
  std::vector<BookPart> parts;
  FormatSpec format;
  std::optional<QByteArray> ornament;  // the picture of a custom scene break
  std::optional<QString> authorName;
  PrintFilesTarget target = PrintFilesTarget::interiorPdf;
};

struct PrintFiles {
  QByteArray interiorPdf;
  QByteArray coverPdf;
  QByteArray packageZip;  // only for the complete package
};

class PrintFilesExporter {
 public:
  virtual ~PrintFilesExporter() = default;
  virtual QCoro::Task<PrintFiles> generate(state::SharedRef ref, PrintFilesRequest request,
                                           std::function<void(QString)> progress);
};

extern const state::Provider<std::shared_ptr<PrintFilesExporter>> printFilesExporterProvider;

}  // namespace qv
