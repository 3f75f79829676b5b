#pragma once
// What the server double's route handlers share: reading a call's JSON body and answering with records,
// on the double's fixed clock.

#include "tests/support/server_double/fake_server.h"

#include "platform/core/timestamp.h"
#include "platform/json/json.h"

#include <string>

namespace qvtest::route_json {

inline qv::Json body(const FakeServer::Call& call) { return qv::parseJson(call.raw); }
inline std::string text(const qv::Json& j, const char* key) { return j.at(key).get<std::string>(); }
inline FakeServer::Reply record(const qv::Json& json) {
  return FakeServer::Reply::json(QByteArray::fromStdString(qv::dumpJson(json).toStdString()));
}
inline FakeServer::Reply notFound() { return FakeServer::Reply::statusOnly(404, "{\"message\":\"not found\"}"); }
inline qv::Timestamp now() { return qv::Timestamp::fromMicros(1772359200000000LL); }

}  // namespace qvtest::route_json
