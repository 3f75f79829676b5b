#pragma once

// One comment on a bug report.

#include "client/protocol/record.h"

namespace qv {

struct BugReportComment {
  Uuid id = Uuid::mint();
  Uuid bugReportId;
  QString authorName;
  QString body;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::BugReportComment, "BugReportComment", QV_DEF(id), QV_REQ(bugReportId), QV_REQ(authorName),
          QV_REQ(body), QV_REQ(createdAt));
