#pragma once

#include <QString>

namespace qv {

// Carries a connector's authorisation on with the server's answer to a decision. The desktop studio has
// no page to go back to, so it does nothing; the consent screen shows the outcome instead.
inline void redirectToConsentCallback(const QString& /*answer*/) {}

}  // namespace qv
