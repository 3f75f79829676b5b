/*
 * Answers any id with no node list and no template list (nullopt, which differs from an empty
 * vector) and keeps links visible; the provider's factory makes a plain shared WorldNodeSources.
 */
#include "studio/components/world_building/world_node_sources.h"

namespace qv {

std::optional<std::vector<WorldNode>> WorldNodeSources::nodes(const Uuid&) const { return std::nullopt; }

std::optional<std::vector<WorldNodeTemplate>> WorldNodeSources::templates(const Uuid&) const { return std::nullopt; }

WorldNodeLinksVisibility WorldNodeSources::visibility() const { return WorldNodeLinksVisibility::always; }

const state::Provider<std::shared_ptr<WorldNodeSources>> worldNodeSourcesProvider(
    [](state::Ref&) { return std::make_shared<WorldNodeSources>(); }, {.name = QStringLiteral("worldNodeSourcesProvider")});

}  // namespace qv
