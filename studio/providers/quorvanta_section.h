#pragma once

namespace qv {

// The home page's sections, in the order of their indices (the rail and the drawer list them so).
enum class QuorvantaSection {
  dashboard,
  projects,
  workspace,
  tasks,
  collaboration,
  social,
  quests,
  tools,
  importExport,
  settings,
  activityLog
};

}  // namespace qv
