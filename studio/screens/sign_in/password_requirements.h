#pragma once

// The password rules live with the client, so the server applies the same ones.
#include "client/protocol/auth/password_requirements.h"

#include <QString>

namespace qv {

// Every rule passes, the password is not empty, and the confirmation is the same text.
bool isValidNewPassword(const QString& password, const QString& confirmation);

}  // namespace qv
