/*
 * Checks a decoded value against the known exception record types in turn and wraps the first
 * match as an exception_ptr, leaving what remains to the sign-in check.
 */
#include "client/protocol/server_exception.h"

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/definitions/download_access_denied_exception.h"
#include "client/protocol/remote_call_exception.h"

namespace qv {
namespace {

template <class R>
std::exception_ptr raiseIfOf(const std::any& value) {
  // The pointer form of any_cast gives null on another type instead of throwing, so the caller can
  // try the next record.
  if (const R* record = std::any_cast<R>(&value)) {
    return std::make_exception_ptr(RecordException<R>(*record, RecordTraits<R>::className, record->toString()));
  }
  return nullptr;
}

}  // namespace

std::exception_ptr serverExceptionFor(const std::any& value) {
  if (!value.has_value()) return nullptr;
  if (auto failure = raiseIfOf<AiDisabledException>(value)) return failure;
  if (auto failure = raiseIfOf<DownloadAccessDeniedException>(value)) return failure;
  return signInFailureFor(value);
}

}  // namespace qv
