#pragma once

// The project's visual references and its generated drafts, read straight from the server (no
// cache, no offline queue). Each family is keyed by the project's id; none gives an empty list
// without a call. Lists keep the server's order. They hold the signed-in account's data.

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/style_bible.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <optional>
#include <vector>

namespace qv {

extern const state::Family<state::FutureProvider<std::vector<CharacterSheet>>, std::optional<Uuid>>
    characterSheetsProvider;
extern const state::Family<state::FutureProvider<std::vector<StyleBible>>, std::optional<Uuid>> styleBiblesProvider;
// The project's illustrations whose status is exactly "draft": generated candidates not yet
// approved or rejected.
extern const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    illustrationDraftsProvider;

}  // namespace qv
