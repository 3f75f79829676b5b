#pragma once

#include <nlohmann/json_fwd.hpp>

namespace qv {
// The one JSON type of the studio: keeps key order, tells 3 from 3.0 and writes 12.0 as "12.0".
using Json = nlohmann::ordered_json;
}  // namespace qv
