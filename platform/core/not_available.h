#pragma once

#include "platform/core/errors.h"

namespace qv {

// Something this studio does not do yet: a command or an item kind no feature has registered. The
// author sees its message alone ("Picture books are not available yet."), never as a failure of what
// they were doing.
class NotAvailableError : public Error {
 public:
  // `what` names the missing thing as the author knows it, starting with a capital ("Picture books").
  static NotAvailableError of(const QString& what) {
    return NotAvailableError(what + QStringLiteral(" are not available yet."));
  }
  // The same for one thing ("World building", "Moving seasons"): "… is not available yet."
  static NotAvailableError ofSingular(const QString& what) {
    return NotAvailableError(what + QStringLiteral(" is not available yet."));
  }
  using Error::Error;
};

}  // namespace qv
