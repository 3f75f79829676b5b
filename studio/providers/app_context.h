#pragma once

#include "client/protocol/definitions/author_profile.h"

#include <optional>

namespace qv {

// The author profile in use: the signed-in author's, or while support staff impersonate someone,
// that author's. Read wherever the current author id is needed.
struct AppContext {
  std::optional<AuthorProfile> profile{};
};

}  // namespace qv
