#include "export/pdf/cairo_functions.h"

namespace qv {

const CairoFunctions& cairoFunctions() {
  // Never destroyed: a canvas or a font's drawing face may still be let go of while the process ends.
  // A failed open throws out of the initialisation, which the next call then tries again.
  static const CairoFunctions* const loaded = new CairoFunctions;
  return *loaded;
}

}  // namespace qv
