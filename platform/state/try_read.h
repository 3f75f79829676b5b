#pragma once

// Reading a provider that only an override supplies (a service start-up opens, such as the preference
// store) where its absence is a normal case: the value, or nothing while nobody installed it. One
// place tells "not installed" from a failure, so callers need no exception handling of their own.

#include "platform/state/provider.h"

#include <optional>
#include <type_traits>

namespace qv::state {

template <class P>
auto tryRead(Ref& ref, const P& provider) -> std::optional<std::decay_t<decltype(ref.read(provider))>> {
  try {
    return ref.read(provider);
  } catch (const UnimplementedError&) {
    return std::nullopt;
  }
}

}  // namespace qv::state
