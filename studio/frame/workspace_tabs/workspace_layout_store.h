#pragma once

// The per-project memory of the workspace on this machine: which tabs were open and how they were
// arranged ("workspace_layout_" + project id), and the proportions of the project tree's three
// sections ("workspace_section_sizes_" + project id). The preference store answers at once, so
// these calls are synchronous.

#include "platform/core/uuid.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

class Preferences;

struct WorkspaceLayoutSnapshot {
  QString layout;                 // the tab layout's version 1 text
  std::vector<WorkspaceTab> tabs;  // in the order they were opened
};

class WorkspaceLayoutStore {
 public:
  static QString key(const Uuid& projectId);
  // The JSON text {"layout": ..., "tabs": [...]}. Throws when the store cannot keep it.
  static void save(Preferences& prefs, const Uuid& projectId, const WorkspaceLayoutSnapshot& snapshot);
  // Nothing when the key is absent or its value cannot be read in any way.
  static std::optional<WorkspaceLayoutSnapshot> load(const Preferences& prefs, const Uuid& projectId);
  static void clear(Preferences& prefs, const Uuid& projectId);

  static QString encode(const WorkspaceLayoutSnapshot& snapshot);
  static std::optional<WorkspaceLayoutSnapshot> decode(const QString& text);
};

class WorkspaceSectionSizes {
 public:
  static QString key(const Uuid& projectId);
  // Nothing when absent, and also when the value is not a JSON list of numbers.
  static std::optional<std::vector<double>> load(const Preferences& prefs, const Uuid& projectId);
  static void save(Preferences& prefs, const Uuid& projectId, const std::vector<double>& sizes);
};

}  // namespace qv
