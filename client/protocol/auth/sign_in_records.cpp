#include "client/protocol/auth/sign_in_records.h"

#include "client/protocol/auth/module_registry.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"

#include <array>
#include <functional>

QV_INSTANTIATE_RECORD(qv::SignInResult);

namespace qv {
namespace {

template <class E, std::size_t N>
E reasonFrom(const Json& data, const std::array<std::string_view, N>& names) {
  if (data.is_object()) {
    const auto it = data.find("reason");
    if (it != data.end() && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return E(i);
      }
    }
  }
  return E::unknown;
}

constexpr std::array<std::string_view, 3> kLoginReasons{"invalidCredentials", "tooManyAttempts", "unknown"};
constexpr std::array<std::string_view, 5> kRequestReasons{"expired", "invalid", "policyViolation",
                                                          "tooManyAttempts", "unknown"};

struct ModuleRow {
  std::string_view name;  // without the module prefix
  std::any (*decode)(const Json& data);
  std::exception_ptr (*raise)(const std::any& value);  // null for records that are no failure
};

template <class R>
std::exception_ptr raiseAs(const std::any& value, std::string_view className) {
  return std::make_exception_ptr(RecordException<R>(std::any_cast<const R&>(value), className));
}

const std::vector<ModuleRow>& emailRows() {
  static const std::vector<ModuleRow> rows{
      {"EmailLoginException",
       [](const Json& d) {
         return std::any(EmailLoginException{reasonFrom<EmailLoginFailureReason>(d, kLoginReasons)});
       },
       [](const std::any& v) { return raiseAs<EmailLoginException>(v, "emailAuth.EmailLoginException"); }},
      {"EmailAccountRequestException",
       [](const Json& d) {
         return std::any(
             EmailAccountRequestException{reasonFrom<EmailAccountRequestFailureReason>(d, kRequestReasons)});
       },
       [](const std::any& v) {
         return raiseAs<EmailAccountRequestException>(v, "emailAuth.EmailAccountRequestException");
       }},
      {"EmailPasswordResetException",
       [](const Json& d) {
         return std::any(
             EmailPasswordResetException{reasonFrom<EmailPasswordResetFailureReason>(d, kRequestReasons)});
       },
       [](const std::any& v) {
         return raiseAs<EmailPasswordResetException>(v, "emailAuth.EmailPasswordResetException");
       }},
  };
  return rows;
}

const std::vector<ModuleRow>& coreRows() {
  static const std::vector<ModuleRow> rows{
      {"SignInResult", [](const Json& d) { return std::any(fromJson<SignInResult>(d)); }, nullptr},
      {"RefreshTokenNotFoundException", [](const Json&) { return std::any(RefreshTokenNotFoundException{}); },
       [](const std::any& v) {
         return raiseAs<RefreshTokenNotFoundException>(v, "authCore.RefreshTokenNotFoundException");
       }},
      {"RefreshTokenMalformedException", [](const Json&) { return std::any(RefreshTokenMalformedException{}); },
       [](const std::any& v) {
         return raiseAs<RefreshTokenMalformedException>(v, "authCore.RefreshTokenMalformedException");
       }},
      {"RefreshTokenInvalidSecretException",
       [](const Json&) { return std::any(RefreshTokenInvalidSecretException{}); },
       [](const std::any& v) {
         return raiseAs<RefreshTokenInvalidSecretException>(v, "authCore.RefreshTokenInvalidSecretException");
       }},
      {"RefreshTokenExpiredException", [](const Json&) { return std::any(RefreshTokenExpiredException{}); },
       [](const std::any& v) {
         return raiseAs<RefreshTokenExpiredException>(v, "authCore.RefreshTokenExpiredException");
       }},
  };
  return rows;
}

struct Module {
  std::string_view name;
  const std::vector<ModuleRow>& (*rows)();
};
const std::array<Module, 3> kModules{{{kEmailAuthModule, &emailRows},
                                      {kLegacyAuthModule,
                                       []() -> const std::vector<ModuleRow>& {
                                         static const std::vector<ModuleRow> none;
                                         return none;
                                       }},
                                      {kAuthCoreModule, &coreRows}}};

[[noreturn]] void throwUnknownName(const std::string& name) {
  throw FormatError(QStringLiteral("No deserialization found for type named ") + QString::fromStdString(name));
}

}  // namespace

std::any decodeEnvelope(const Json& envelope) {
  if (envelope.is_object()) {
    const auto nameIt = envelope.find("className");
    if (nameIt != envelope.end() && nameIt->is_string()) {
      const std::string& name = nameIt->get_ref<const std::string&>();
      for (const Module& module : kModules) {
        if (name.size() > module.name.size() + 1 && name.compare(0, module.name.size(), module.name) == 0 &&
            name[module.name.size()] == '.') {
          const std::string_view shortName = std::string_view(name).substr(module.name.size() + 1);
          for (const ModuleRow& row : module.rows()) {
            if (row.name == shortName) {
              const auto dataIt = envelope.find("data");
              return row.decode(dataIt == envelope.end() ? Json() : *dataIt);
            }
          }
          throwUnknownName(name);
        }
      }
    }
  }
  return Protocol::instance().deserializeByClassName(envelope);
}

std::exception_ptr serverExceptionFor(const std::any& value) {
  if (!value.has_value()) return nullptr;
  // TODO: the exception records of the registry (AI disabled, download access denied) join this
  // check once their records exist; only the sign-in modules' failures are known so far.
  for (const Module& module : kModules) {
    for (const ModuleRow& row : module.rows()) {
      if (!row.raise) continue;
      // The decoded type identifies the row; decode yields exactly that type.
      std::exception_ptr raised;
      try {
        raised = row.raise(value);
      } catch (const std::bad_any_cast&) {
        continue;
      }
      return raised;
    }
  }
  return nullptr;
}

QString signInFailureText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const RecordException<EmailLoginException>*>(&error)) {
    switch (e->record().reason) {
      case EmailLoginFailureReason::invalidCredentials:
        return QStringLiteral("Invalid email or password. Please check your credentials and try again.");
      case EmailLoginFailureReason::tooManyAttempts:
        return QStringLiteral("Too many failed login attempts. Please try again later.");
      case EmailLoginFailureReason::unknown:
        break;
    }
    return QStringLiteral("An error occurred during login. Please try again.");
  }
  const auto requestText = [](auto reason, bool registration) -> QString {
    using R = decltype(reason);
    switch (reason) {
      case R::invalid: return QStringLiteral("Invalid verification code. Please check and try again.");
      case R::policyViolation:
        return QStringLiteral(
            "The password does not meet the requirements. Please choose a different password.");
      case R::expired:
        return registration ? QStringLiteral("The verification code has expired. Please request a new one.")
                            : QStringLiteral("The password reset code has expired. Please request a new one.");
      case R::tooManyAttempts:
        return registration ? QStringLiteral("Too many failed registration attempts. Please try again later.")
                            : QStringLiteral("Too many failed password reset attempts. Please try again later.");
      case R::unknown: break;
    }
    return registration ? QStringLiteral("An error occurred during registration. Please try again later. If the "
                                         "problem persists, please contact support.")
                        : QStringLiteral("An error occurred during password reset. Please try again later. If the "
                                         "problem persists, please contact support.");
  };
  if (const auto* e = dynamic_cast<const RecordException<EmailAccountRequestException>*>(&error)) {
    return requestText(e->record().reason, true);
  }
  if (const auto* e = dynamic_cast<const RecordException<EmailPasswordResetException>*>(&error)) {
    return requestText(e->record().reason, false);
  }
  if (const auto* e = dynamic_cast<const RemoteCallException*>(&error)) {
    switch (e->statusCode()) {
      case 400:
      case 401:
      case 403:
      case 404:
      case 500:
        return QStringLiteral("An error occurred while processing your request. Please try again later. If the "
                              "problem persists, please contact support.");
      default:
        return QStringLiteral("A connection error occurred. Please check your internet connection and try again.");
    }
  }
  if (const auto* e = dynamic_cast<const Error*>(&error)) return e->message();
  return QString::fromUtf8(error.what());
}

}  // namespace qv
