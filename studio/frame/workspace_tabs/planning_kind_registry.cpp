/*
 * Keeps the steps of each planning kind in one shared table, which a scope object can copy,
 * optionally empty, and put back when it ends.
 */
#include "studio/frame/workspace_tabs/planning_kind_registry.h"

#include "platform/core/kind_registry.h"

namespace qv {

namespace planning_kind_registry {
namespace {

using Registry = KindRegistry<PlanningKindSteps>;

Registry& planningKinds() {
  static Registry registry;
  return registry;
}

// The key is the enum's number as text, so the value 2 becomes "2".
QString keyOf(TreePlanningKind kind) { return QString::number(int(kind)); }

}  // namespace
}  // namespace planning_kind_registry

using planning_kind_registry::keyOf;
using planning_kind_registry::planningKinds;

void registerPlanningKind(TreePlanningKind kind, PlanningKindSteps steps) { planningKinds().add(keyOf(kind), std::move(steps)); }

const PlanningKindSteps* registeredPlanningKind(TreePlanningKind kind) { return planningKinds().find(keyOf(kind)); }

PlanningKindsScope::PlanningKindsScope(bool cleared)
    : m_saved(std::make_shared<planning_kind_registry::Registry>(planningKinds())) {
  if (cleared) planningKinds() = {};
}

PlanningKindsScope::~PlanningKindsScope() {
  // Restores the whole table, dropping registrations made during the scope; nested scopes must
  // therefore end innermost first.
  planningKinds() = *std::static_pointer_cast<planning_kind_registry::Registry>(m_saved);
}

}  // namespace qv
