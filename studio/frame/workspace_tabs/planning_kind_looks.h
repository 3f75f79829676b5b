#pragma once

// How the project tree names and shows the items of each planning kind: its category row's caption
// and icon, the words of its entries and messages, the tab it opens and how it is deleted. Every
// table of the tree that differs by planning kind reads it here, keyed by the kind's name ("mindMap",
// the name of its rows); the studio's kinds start with their own, and a feature may register its
// kind's look from its own folder at start-up, replacing what stood under that name.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/planning_folder.h"
#endif
#include "studio/frame/workspace_tabs/tree_item_kinds.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"
#include "studio/theme/material_icons.h"

#include <QRgb>
#include <QString>

#include <optional>

namespace qv {

struct PlanningKindLook {
  QString name;           // "mindMap": the kind's rows go by it
  QString categoryName;   // "mindMaps": the key of its category row
  QString caption;        // "Mind Maps": the category row's text
  QString noun;           // "mind map": what a failed step names ("Error renaming mind map")
  QString plural;         // "mind maps": what an absent step names ("Mind maps are not available yet.")
  QString newLabel;       // "New Mind Map"
  QString icon;           // a Material icon of the studio's set, on its rows and category row
  IconStyle iconStyle = IconStyle::round;
  QRgb color = 0;
  WorkspaceTabKind tabKind = WorkspaceTabKind::note;
  PlanningCategory folderCategory = PlanningCategory::mindMap;
  bool renamable = true;  // offers Rename (a timeline renames in its own editor)
  // The question before a deletion ("Delete Note"); empty: deleted at once, its editor asks.
  QString deleteTitle{};
};

// Adds the look under its name, or replaces what was registered there.
void registerPlanningKindLook(PlanningKindLook look);
// The look registered under that name, or null.
const PlanningKindLook* planningKindLook(const QString& name);

// The name of the studio's planning kinds ("mindMap") and the kind of such a name.
QString treePlanningKindName(TreePlanningKind kind);
std::optional<TreePlanningKind> treePlanningKindNamed(const QString& name);
// The look of one of the studio's kinds (always there: it starts with the studio's own).
const PlanningKindLook& planningKindLook(TreePlanningKind kind);

}  // namespace qv
