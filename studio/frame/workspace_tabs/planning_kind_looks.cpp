/*
 * Holds the looks of the planning kinds in one registry keyed by name, filled with the studio's
 * own on first use. Registrations and lookups share that instance. An enum kind is turned into its
 * name before the lookup, so a look registered over a studio name is also what the enum lookup
 * returns.
 */
#include "studio/frame/workspace_tabs/planning_kind_looks.h"

#include "platform/core/kind_registry.h"

#include <array>
#include <utility>

namespace qv {

namespace planning_kind_looks {
namespace {

using T = TreePlanningKind;
constexpr std::array kKinds{T::mindMap, T::researchBoard, T::timeline, T::plot, T::note};

// The studio's own kinds, in the order of their categories.
KindRegistry<PlanningKindLook> studioLooks() {
  using W = WorkspaceTabKind;
  using C = PlanningCategory;
  const PlanningKindLook looks[] = {
      {"mindMap", "mindMaps", "Mind Maps", "mind map", "mind maps", "New Mind Map", "account_tree", IconStyle::round,
       0xB98CEA, W::mindMap, C::mindMap, true},
      {"researchBoard", "researchBoards", "Research Boards", "research board", "research boards",
       "New Research Board", "dashboard_customize", IconStyle::round, 0x4FC9C0, W::researchBoard, C::researchBoard,
       true},
      {"timeline", "timelines", "Timelines", "timeline", "timelines", "New Timeline", "history_edu", IconStyle::round,
       0xE6B964, W::timeline, C::timeline, false, "Delete Timeline"},
      {"plot", "plots", "Plots", "plot", "plots", "New Plot", "timeline", IconStyle::round, 0x5BA4E6, W::plot, C::plot,
       true, "Delete Plot"},
      {"note", "notes", "Notes", "note", "notes", "New Note", "sticky_note_2", IconStyle::round, 0xE6D15B, W::note,
       C::note, true, "Delete Note"},
  };
  KindRegistry<PlanningKindLook> registry;
  for (const PlanningKindLook& look : looks) registry.add(look.name, look);
  return registry;
}

KindRegistry<PlanningKindLook>& looks() {
  // Built on the first call, so a feature's registration, however early it runs, lands after the
  // studio's looks and can replace them.
  static KindRegistry<PlanningKindLook> registry = studioLooks();
  return registry;
}

// Indexed by the enum's integer value, so the order must follow TreePlanningKind; the assertion
// below compares only the number of names.
const char* const kNames[] = {"mindMap", "researchBoard", "timeline", "plot", "note"};
static_assert(std::size(kNames) == kKinds.size(), "a name for every kind");

}  // namespace
}  // namespace planning_kind_looks

void registerPlanningKindLook(PlanningKindLook look) {
  // The look is moved in the call below and argument evaluation order is not fixed, so the key is
  // copied out first.
  const QString name = look.name;
  planning_kind_looks::looks().add(name, std::move(look));
}

const PlanningKindLook* planningKindLook(const QString& name) { return planning_kind_looks::looks().find(name); }

QString treePlanningKindName(TreePlanningKind kind) { return QString::fromLatin1(planning_kind_looks::kNames[int(kind)]); }

std::optional<TreePlanningKind> treePlanningKindNamed(const QString& name) {
  for (const TreePlanningKind kind : planning_kind_looks::kKinds)
    if (treePlanningKindName(kind) == name) return kind;
  return std::nullopt;
}

const PlanningKindLook& planningKindLook(TreePlanningKind kind) {
  const PlanningKindLook* look = planningKindLook(treePlanningKindName(kind));
  // The check is compiled out of release builds, so a kind added to the enum needs its look in
  // studioLooks() too.
  Q_ASSERT(look);
  return *look;
}

}  // namespace qv
