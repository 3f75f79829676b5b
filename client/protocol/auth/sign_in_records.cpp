/*
 * Decodes the records of the three sign-in modules, turns their failure records into exceptions
 * and words failures for the screen. One table row per record type ties its short wire name and
 * C++ type to a decoder and, for failures, a function that builds the exception. An envelope
 * becomes a std::any through the row with its name; signInFailureFor then finds the row by the
 * value's type and wraps the record in a RecordException. signInFailureText later recognises that
 * exception by its type.
 */
#include "client/protocol/auth/sign_in_records.h"

#include "client/protocol/protocol.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"

#include <array>
#include <memory>
#include <typeinfo>

QV_INSTANTIATE_RECORD(qv::SignInResult);

namespace qv {
namespace {

// Maps a reason's wire text to its enumerator by its position in names, so the array must keep the
// enum's own order, counted from zero. With kRequestReasons, "tooManyAttempts" is found at index 3
// and becomes E(3). A missing, non-text or unlisted reason gives unknown instead of an error, so a
// reason this client does not know still decodes.
template <class E, std::size_t N>
E reasonFrom(const Json& data, const std::array<std::string_view, N>& names) {
  if (data.is_object()) {
    const auto it = data.find("reason");
    if (it != data.end() && it->is_string()) {
      // get_ref throws on a type mismatch, which the is_string test above rules out.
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

// Each module record's full wire name; the module's own name is what follows the module prefix.
template <class R>
struct WireName;
#define QV_MODULE_WIRE_NAME(Type, Name) \
  template <>                           \
  struct WireName<Type> {               \
    static constexpr std::string_view value = Name; \
  }
// Taken from the record's traits, so the name is spelled in one place. It must start with the
// module's name and a dot, because row cuts that much off.
QV_MODULE_WIRE_NAME(SignInResult, RecordTraits<SignInResult>::className);
QV_MODULE_WIRE_NAME(EmailLoginException, "emailAuth.EmailLoginException");
QV_MODULE_WIRE_NAME(EmailAccountRequestException, "emailAuth.EmailAccountRequestException");
QV_MODULE_WIRE_NAME(EmailPasswordResetException, "emailAuth.EmailPasswordResetException");
QV_MODULE_WIRE_NAME(RefreshTokenNotFoundException, "authCore.RefreshTokenNotFoundException");
QV_MODULE_WIRE_NAME(RefreshTokenMalformedException, "authCore.RefreshTokenMalformedException");
QV_MODULE_WIRE_NAME(RefreshTokenInvalidSecretException, "authCore.RefreshTokenInvalidSecretException");
QV_MODULE_WIRE_NAME(RefreshTokenExpiredException, "authCore.RefreshTokenExpiredException");
#undef QV_MODULE_WIRE_NAME

// One record type in a module's table. The function pointers hide the type behind a common
// signature, so all fields must belong to the same record; row ensures this by filling them from
// one R.
struct ModuleRow {
  std::string_view name;  // the module's own name, without the prefix
  const std::type_info* type;
  std::any (*decode)(const Json& data);
  std::exception_ptr (*raise)(const std::any& value);  // null for records that are no failure
};

// Picks the decoder at compile time. SignInResult goes through the general codec, while the
// failure records accept whatever data holds: they fall back to unknown or read nothing.
template <class R>
std::any decodeRecord(const Json& data) {
  if constexpr (std::is_same_v<R, SignInResult>) {
    return fromJson<SignInResult>(data);
  } else if constexpr (std::is_same_v<R, EmailLoginException>) {
    return R{reasonFrom<EmailLoginFailureReason>(data, kLoginReasons)};
  } else if constexpr (std::is_same_v<R, EmailAccountRequestException>) {
    return R{reasonFrom<EmailAccountRequestFailureReason>(data, kRequestReasons)};
  } else if constexpr (std::is_same_v<R, EmailPasswordResetException>) {
    return R{reasonFrom<EmailPasswordResetFailureReason>(data, kRequestReasons)};
  } else {
    return R{};  // the refresh-token refusals carry no fields
  }
}

// The exception is built with the exact type of its record, which lets handlers recognise it by
// dynamic_cast. any_cast throws if the value holds another type, so callers must match the type
// first, as failureFor does through rowOf.
template <class R>
std::exception_ptr raiseAs(const std::any& value) {
  return std::make_exception_ptr(RecordException<R>(std::any_cast<const R&>(value), WireName<R>::value));
}

template <class R>
ModuleRow row(std::string_view module, bool failure) {
  // Cuts off the module's name and the dot: for authCore that is 9 characters, and
  // authCore.RefreshTokenExpiredException becomes RefreshTokenExpiredException. The prefix itself
  // is not compared, so each record must be listed under its own module.
  return ModuleRow{WireName<R>::value.substr(module.size() + 1), &typeid(R), &decodeRecord<R>,
                   failure ? &raiseAs<R> : nullptr};
}

// One sign-in module's registry: its records travel under "<module>.<name>".
class SignInModuleRegistry final : public ModuleRegistry {
 public:
  SignInModuleRegistry(std::string_view module, std::vector<ModuleRow> rows)
      : m_prefix(QString::fromUtf8(module.data(), qsizetype(module.size())) + u'.'), m_rows(std::move(rows)) {}

  QString prefix() const override { return m_prefix; }

  // Expects the short name, without the module's prefix. A className that is missing or not text
  // becomes an empty string, which matches no row and ends in the FormatError.
  std::any deserializeByClassName(const Json& envelope) const override {
    const auto nameIt = envelope.find("className");
    const std::string name = nameIt != envelope.end() && nameIt->is_string() ? nameIt->get<std::string>() : "";
    for (const ModuleRow& r : m_rows) {
      if (r.name == name) {
        const auto dataIt = envelope.find("data");
        // Without a data field the decoder gets JSON null, from which the e-mail failures take the
        // reason unknown.
        return r.decode(dataIt == envelope.end() ? Json() : *dataIt);
      }
    }
    // Named in full: the short name alone would hide which module was asked.
    throw FormatError(QStringLiteral("No deserialization found for type named ") + m_prefix +
                      QString::fromStdString(name));
  }

  std::any deserialize(const Json& data, const std::type_info& type) const override {
    if (const ModuleRow* r = rowOf(type)) return r->decode(data);
    codec::throwTypeNotFound(type);
  }

  std::optional<QString> classNameForType(const std::type_info& type) const override {
    if (const ModuleRow* r = rowOf(type)) return QString::fromUtf8(r->name.data(), qsizetype(r->name.size()));
    return std::nullopt;
  }

  // An empty std::any reports the type void, so it matches no row and gives nullopt.
  std::optional<QString> classNameFor(const std::any& value) const override {
    if (const ModuleRow* r = rowOf(value.type())) return QString::fromUtf8(r->name.data(), qsizetype(r->name.size()));
    return std::nullopt;
  }

  // Null both for a type outside this module and for a record that is no failure, such as
  // SignInResult.
  std::exception_ptr failureFor(const std::any& value) const {
    const ModuleRow* r = rowOf(value.type());
    return r && r->raise ? r->raise(value) : nullptr;
  }

 private:
  const ModuleRow* rowOf(const std::type_info& type) const {
    for (const ModuleRow& r : m_rows) {
      // Compares the type_info objects and not their addresses, since one type can have several of
      // them across shared libraries.
      if (*r.type == type) return &r;
    }
    return nullptr;
  }

  QString m_prefix;
  std::vector<ModuleRow> m_rows;
};

// Built once, on first use, and shared from then on. The legacy module's table is empty, so any
// name asked of it ends in the FormatError. The pointers keep the concrete type because
// signInFailureFor calls failureFor.
const std::array<std::shared_ptr<const SignInModuleRegistry>, 3>& modules() {
  static const std::array<std::shared_ptr<const SignInModuleRegistry>, 3> all{
      std::make_shared<const SignInModuleRegistry>(
          kEmailAuthModule, std::vector<ModuleRow>{row<EmailLoginException>(kEmailAuthModule, true),
                                                   row<EmailAccountRequestException>(kEmailAuthModule, true),
                                                   row<EmailPasswordResetException>(kEmailAuthModule, true)}),
      std::make_shared<const SignInModuleRegistry>(kLegacyAuthModule, std::vector<ModuleRow>{}),
      std::make_shared<const SignInModuleRegistry>(
          kAuthCoreModule,
          std::vector<ModuleRow>{row<SignInResult>(kAuthCoreModule, false),
                                 row<RefreshTokenNotFoundException>(kAuthCoreModule, true),
                                 row<RefreshTokenMalformedException>(kAuthCoreModule, true),
                                 row<RefreshTokenInvalidSecretException>(kAuthCoreModule, true),
                                 row<RefreshTokenExpiredException>(kAuthCoreModule, true)}),
  };
  return all;
}

}  // namespace

std::array<std::shared_ptr<const ModuleRegistry>, 3> signInModuleRegistries() {
  const auto& all = modules();
  return {all[0], all[1], all[2]};
}

std::exception_ptr signInFailureFor(const std::any& value) {
  if (!value.has_value()) return nullptr;
  // Each record type stands in one table only, so the order of the modules does not affect the
  // result.
  for (const auto& module : modules()) {
    if (std::exception_ptr failure = module->failureFor(value)) return failure;
  }
  return nullptr;
}

// Tests the specific types first and Error last, since a dynamic_cast to a base class also matches
// what derives from it. A test for Error placed earlier would take over the tailored texts of its
// subclasses.
QString signInFailureText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const RecordException<EmailLoginException>*>(&error)) {
    switch (e->record().reason) {
      case EmailLoginFailureReason::invalidCredentials:
        return QStringLiteral("Invalid email or password. Please check your credentials and try again.");
      case EmailLoginFailureReason::tooManyAttempts:
        return QStringLiteral("Too many failed login attempts. Please try again later.");
      case EmailLoginFailureReason::unknown:
        // Leaves the switch for the general text below, where a value outside the enum ends up
        // too.
        break;
    }
    return QStringLiteral("An error occurred during login. Please try again.");
  }
  // Serves both request failures, so their enums must share these five enumerators. The flag only
  // chooses the wording: expired with false gives the text about the password reset code.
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
      // A status not listed above reads as a connection problem, 503 for one.
      default:
        return QStringLiteral("A connection error occurred. Please check your internet connection and try again.");
    }
  }
  // A reply that does not decode: its text may quote the reply itself, which has no place on screen.
  if (dynamic_cast<const FormatError*>(&error) || dynamic_cast<const TypeError*>(&error) ||
      dynamic_cast<const TypeNotFoundError*>(&error) || dynamic_cast<const RangeError*>(&error) ||
      dynamic_cast<const ArgumentError*>(&error)) {
    return QStringLiteral("The server's reply could not be read. Please try again later.");
  }
  if (const auto* e = dynamic_cast<const Error*>(&error)) return e->message();
  // Reached by exceptions from outside the Error family, whose text is read as UTF-8.
  return QString::fromUtf8(error.what());
}

}  // namespace qv
