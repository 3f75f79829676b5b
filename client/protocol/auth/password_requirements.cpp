/*
 * Checks new passwords against a fixed list of labelled rules, and separately decides which
 * characters a password field accepts. meetsPasswordRequirements runs the same list that callers
 * get for display, so a rule added there applies to both.
 */
#include "client/protocol/auth/password_requirements.h"

namespace qv {

namespace {
// Stops at the first match. Empty text gives false and so fails each rule built on this.
bool any(const QString& text, bool (*test)(QChar)) {
  for (QChar c : text) {
    if (test(c)) return true;
  }
  return false;
}
}  // namespace

QString passwordSpecialCharacters() { return QStringLiteral("!@#$%^&*(),.?\":{}|<>"); }

const std::vector<PasswordRequirement>& defaultPasswordRequirements() {
  // Length counts UTF-16 units: 11 fails, 12 passes, and a character outside the basic plane
  // counts as two. The lambdas must capture nothing, as passes is a plain function pointer.
  static const std::vector<PasswordRequirement> rules{
      {QStringLiteral("At least 12 characters"), [](const QString& p) { return p.size() > 11; }},
      {QStringLiteral("Contains at least one uppercase letter"),
       [](const QString& p) { return any(p, [](QChar c) { return c >= u'A' && c <= u'Z'; }); }},
      {QStringLiteral("Contains at least one lowercase letter"),
       [](const QString& p) { return any(p, [](QChar c) { return c >= u'a' && c <= u'z'; }); }},
      {QStringLiteral("Contains at least one number"),
       [](const QString& p) { return any(p, [](QChar c) { return c >= u'0' && c <= u'9'; }); }},
      {QStringLiteral("Contains at least one special character"),
       [](const QString& p) { return any(p, [](QChar c) { return passwordSpecialCharacters().contains(c); }); }},
  };
  return rules;
}

bool isAllowedPasswordCharacter(char32_t c) { return QChar::isPrint(c); }

bool isAllowedPasswordText(const QString& text) {
  // Whole code points are tested, since half of a surrogate pair is not printable by itself. Empty
  // text is allowed.
  for (char32_t c : text.toUcs4()) {
    if (!isAllowedPasswordCharacter(c)) return false;
  }
  return true;
}

bool meetsPasswordRequirements(const QString& password) {
  for (const auto& rule : defaultPasswordRequirements()) {
    if (!rule.passes(password)) return false;
  }
  return true;
}

}  // namespace qv
