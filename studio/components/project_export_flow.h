#pragma once

// The export of a whole project, which the Import/Export area owns. It installs its flow by
// overriding the provider; until then the provider holds nothing and callers report that project
// export is not available.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/project.h"
#endif

#include "platform/state/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace qv {

class ProjectExportFlow {
 public:
  virtual ~ProjectExportFlow() = default;
  // Runs the export dialog of `project` over `anchor`'s window; completes when it closes.
  virtual QCoro::Task<void> show(QWidget* anchor, Project project) = 0;
};
extern const state::Provider<std::shared_ptr<ProjectExportFlow>> projectExportFlowProvider;

}  // namespace qv
