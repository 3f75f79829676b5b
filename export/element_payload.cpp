/*
 * Parses the stored text, turns a FormatError or any non-object into an empty object, and drops
 * one key before returning.
 */
#include "export/element_payload.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace qv {

Json decodeElementPayload(const QString& payload) {
  Json decoded;
  try {
    decoded = parseJson(payload.toUtf8());
  } catch (const FormatError&) {
    return Json::object();
  }
  if (!decoded.is_object()) return Json::object();
  decoded.erase("sourceRef");
  return decoded;
}

}  // namespace qv
