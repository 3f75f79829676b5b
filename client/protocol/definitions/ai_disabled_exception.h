#pragma once

// The server's refusal of an AI feature while AI is switched off. A failed call that names it
// is raised to the caller as this record.

#include "client/protocol/record.h"

namespace qv {

struct AiDisabledException {
  QString feature;

  // "AiDisabledException(feature: <feature>)", the text the caller shows.
  QString toString() const;
};

}  // namespace qv

QV_RECORD(qv::AiDisabledException, "AiDisabledException", QV_REQ(feature));
