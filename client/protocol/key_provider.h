#pragma once

// The client's authorization hook: the value sent as the "authorization" header and its renewal.

#include <QString>

#include <optional>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

enum class RefreshResult { succeeded, skipped, refusedUnauthorized, failedOtherwise };

class KeyProvider {
 public:
  virtual ~KeyProvider() = default;
  // May renew the token first; none when nobody is signed in.
  virtual QCoro::Task<std::optional<QString>> authorizationValue() = 0;
  virtual QCoro::Task<RefreshResult> refresh(bool forced) = 0;
};

}  // namespace qv
