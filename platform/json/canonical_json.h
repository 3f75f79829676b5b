#pragma once

// The one canonical JSON text of the studio, for stable ids and fingerprints that must not depend on
// key order or spacing: compact, the keys of every object at every depth sorted by UTF-16 code units,
// lists in their order, strings with the quotation mark and backslash escaped, the short escapes
// \b \t \n \f \r, other characters below U+0020 as \u00xx (lower-case hex), and every other character,
// the slash and non-ASCII included, as it stands.

#include "platform/json/json_fwd.h"

#include <QByteArray>

namespace qv {

// How reals are written; integers are always plain decimal digits.
enum class CanonicalNumbers {
  // As the studio's JSON writer writes them: the shortest text that reads back to the same value, a
  // whole real with ".0" (12.0), exponent form for large or small magnitudes (1e+20, 1e-06); a
  // non-finite real as null.
  asRead,
  // As formatDouble writes them: shortest round trip with ".0" on whole numbers, exponent form only from
  // 1e21 up and below 1e-6 (1e+21, 1.5e-7), non-finite reals as NaN, Infinity, -Infinity.
  formatDouble,
};

// The canonical text of `value`, UTF-8 encoded.
QByteArray canonicalJson(const Json& value, CanonicalNumbers numbers);

}  // namespace qv
