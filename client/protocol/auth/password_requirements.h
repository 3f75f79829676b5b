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

// Whether a character may be typed into a password field: every printable character (letters of any
// script, digits, punctuation, symbols and spaces), as the server takes any of them. Control and
// formatting characters cannot be seen, so they are kept out. Takes a code point, not a UTF-16 unit.
bool isAllowedPasswordCharacter(char32_t c);
// Whether every character of a text may stand in a password field.
bool isAllowedPasswordText(const QString& text);

// Every rule passes.
bool meetsPasswordRequirements(const QString& password);

}  // namespace qv
