#include "studio/import_export/prose_print_files.h"

#include "platform/core/not_available.h"

namespace qv {

QCoro::Task<PrintFiles> PrintFilesExporter::generate(state::SharedRef, PrintFilesRequest, std::function<void(QString)>) {
  throw NotAvailableError::of(QStringLiteral("Print files"));
  co_return PrintFiles{};
}

const state::Provider<std::shared_ptr<PrintFilesExporter>> printFilesExporterProvider(
    [](state::Ref&) { return std::make_shared<PrintFilesExporter>(); }, {.name = QStringLiteral("printFilesExporterProvider")});

}  // namespace qv
