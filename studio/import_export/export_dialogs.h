#pragma once

// Opening the export dialogs by kind, for the section's cards and the command palette.

#include "platform/state/shared_ref.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace qv {

enum class ExportKind { docx, epub, pdf, project };

// Opens the kind's dialog over `anchor`'s window and completes when it closes.
QCoro::Task<void> showExportDialog(QWidget* anchor, state::SharedRef ref, ExportKind kind);

}  // namespace qv
