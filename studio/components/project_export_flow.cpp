#include "studio/components/project_export_flow.h"

namespace qv {

// TODO: the Import/Export area installs the project export dialog here when it lands.
const state::Provider<std::shared_ptr<ProjectExportFlow>> projectExportFlowProvider(
    [](state::Ref&) { return std::shared_ptr<ProjectExportFlow>(); }, {.name = QStringLiteral("projectExportFlowProvider")});

}  // namespace qv
