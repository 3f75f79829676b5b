#pragma once

// The rules a new password must pass: the studio's forms show them one by one, and the server applies
// the same rules before it stores a password.

#include <QString>

#include <vector>

namespace qv {

// One rule a new password must pass, with the label the form shows beside its mark.
struct PasswordRequirement {
  QString label;
  bool (*passes)(const QString& password);
};

// The default rules, in display order.
const std::vector<PasswordRequirement>& defaultPasswordRequirements();

// The special characters a password may contain and one of which it needs.
QString passwordSpecialCharacters();

// Whether a character may be typed into a password field: letters A-Z and a-z, digits and the
// special characters.
bool isAllowedPasswordCharacter(QChar c);

// Every rule passes.
bool meetsPasswordRequirements(const QString& password);

}  // namespace qv
