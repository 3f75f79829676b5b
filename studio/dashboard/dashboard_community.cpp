#include "studio/dashboard/dashboard_community.h"

namespace qv {

const state::Provider<DashboardCommunity> dashboardCommunityProvider(
    [](state::Ref&) { return DashboardCommunity{}; }, {.name = QStringLiteral("dashboardCommunityProvider")});

}  // namespace qv
