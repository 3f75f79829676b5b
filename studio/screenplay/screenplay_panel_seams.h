// The screenplay workspace's side panels and title-page dialog, installed over the workspace's seams.
#pragma once

#include "platform/state/provider_core.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace qv {

struct ScreenplayDocument;

// The export dialog another area brings: over `anchor` for the document, saving through `saveExport`.
using ScreenplayExportOpener =
    std::function<QCoro::Task<void>(QWidget* anchor, state::Ref& ref, ScreenplayDocument document,
                                    std::function<QCoro::Task<void>(QString payload, QString extension)> saveExport)>;

// Fills every panel builder and the title-page dialog of screenplayWorkspaceSeamsProvider, and the
// export entry with `exportScreenplay` when one is given.
state::Override screenplayPanelSeamsOverride(ScreenplayExportOpener exportScreenplay = {});

}  // namespace qv
