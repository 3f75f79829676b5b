#pragma once

// The server's refusal of the download links. A failed call that names it is raised to the
// caller as this record.

#include "client/protocol/record.h"

namespace qv {

struct DownloadAccessDeniedException {
  QString reason;

  // "DownloadAccessDeniedException(reason: <reason>)", the text the caller shows.
  QString toString() const;
};

}  // namespace qv

QV_RECORD(qv::DownloadAccessDeniedException, "DownloadAccessDeniedException", QV_REQ(reason));
