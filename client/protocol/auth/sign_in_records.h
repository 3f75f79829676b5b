#pragma once

// Records of the sign-in modules. They travel under their module's prefix ("authCore.", "emailAuth."),
// which the modules write into their own records.

#include "client/protocol/record.h"

#include <QString>

#include <any>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// Wire names of the three sign-in modules, in the order the registry tries them.
inline constexpr std::string_view kEmailAuthModule = "emailAuth";
inline constexpr std::string_view kLegacyAuthModule = "legacyAuth";
inline constexpr std::string_view kAuthCoreModule = "authCore";

// The result of signing in or renewing the token. Holds secrets: never log it or its JSON.
struct SignInResult {
  QString authStrategy;  // "jwt" (token with refresh) or "session" (plain key, never refreshed)
  QString token;
  std::optional<Timestamp> tokenExpiresAt{};
  std::optional<QString> refreshToken{};
  Uuid authUserId;
  std::vector<QString> scopeNames;
};

enum class EmailLoginFailureReason { invalidCredentials, tooManyAttempts, unknown };
enum class EmailAccountRequestFailureReason { expired, invalid, policyViolation, tooManyAttempts, unknown };
enum class EmailPasswordResetFailureReason { expired, invalid, policyViolation, tooManyAttempts, unknown };

// Failure records of the e-mail sign-in module. A reason the studio does not know reads as unknown.
struct EmailLoginException {
  EmailLoginFailureReason reason = EmailLoginFailureReason::unknown;
};
struct EmailAccountRequestException {
  EmailAccountRequestFailureReason reason = EmailAccountRequestFailureReason::unknown;
};
struct EmailPasswordResetException {
  EmailPasswordResetFailureReason reason = EmailPasswordResetFailureReason::unknown;
};

// The authentication core module's refusals of a refresh token.
struct RefreshTokenNotFoundException {};
struct RefreshTokenMalformedException {};
struct RefreshTokenInvalidSecretException {};
struct RefreshTokenExpiredException {};

// The failure to raise for a decoded value that is one of the modules' failure records; null for any
// other value.
std::exception_ptr signInFailureFor(const std::any& value);

// The text the sign-in screens show for a failure of a sign-in call.
QString signInFailureText(const std::exception& error);

}  // namespace qv

QV_RECORD(qv::SignInResult, "authCore.SignInResult", QV_REQ(authStrategy), QV_REQ(token), QV_OPT(tokenExpiresAt),
          QV_OPT(refreshToken), QV_REQ(authUserId), QV_REQ(scopeNames));
