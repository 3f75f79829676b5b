#pragma once
// What the protocol's tests share: JSON written out in a test, and the registry every record is known to.

#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <string_view>

namespace qvtest {

inline qv::Json parse(std::string_view text) {
  return qv::parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

inline const qv::Protocol& protocol() { return qv::Protocol::instance(); }

}  // namespace qvtest
