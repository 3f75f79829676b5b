#pragma once

// The decoding half of Client::call. Heavy (record codec): include only in the .cpp files of endpoint
// methods.

#include "client/protocol/call_arguments_codec.h"
#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"

#include <qcoro/qcorotask.h>

namespace qv {

template <class T>
QCoro::Task<T> Client::call(QString endpoint, QString method, CallArguments arguments, bool authenticated) {
  const QString called = method;
  const QByteArray body = co_await callRaw(std::move(endpoint), std::move(method), std::move(arguments), authenticated);
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    // An empty or non-JSON 200 body fails here with the parser's error, unchanged.
    const Json json = parseJson(body);
    try {
      co_return Protocol::instance().deserialize<T>(json);
    } catch (const TypeError& e) {
      // The decoder's words name record types (kept in the error's detail); the author reads that the
      // answer was not understood.
      throw UnreadableReplyError(called, e.message());
    }
  }
}

}  // namespace qv
