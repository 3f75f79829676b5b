#pragma once

#include "platform/state/ref.h"

#include <memory>

namespace qv::state {

// A Ref held by shared ownership, for coroutines that keep one across their suspensions: taken by
// value, it lives in the coroutine's frame, so a caller that goes away mid-await cannot leave the
// coroutine holding a dangling reference. Made from a Ref (through shared_from_this) or from a
// shared pointer to one, so callers pass whichever they hold.
class SharedRef : public std::shared_ptr<Ref> {
 public:
  SharedRef(Ref& ref) : std::shared_ptr<Ref>(ref.shared_from_this()) {}  // NOLINT(google-explicit-constructor)
  SharedRef(std::shared_ptr<Ref> ref) : std::shared_ptr<Ref>(std::move(ref)) {}  // NOLINT(google-explicit-constructor)
};

}  // namespace qv::state
