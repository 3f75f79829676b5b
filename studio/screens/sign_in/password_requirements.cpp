/*
 * Checks emptiness and the match before running the client's shared password rules.
 */
#include "studio/screens/sign_in/password_requirements.h"

namespace qv {

bool isValidNewPassword(const QString& password, const QString& confirmation) {
  return !password.isEmpty() && password == confirmation && meetsPasswordRequirements(password);
}

}  // namespace qv
