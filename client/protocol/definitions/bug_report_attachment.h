#pragma once

// One file attached to a bug report.

#include "client/protocol/record.h"

namespace qv {

struct BugReportAttachment {
  Uuid id = Uuid::mint();
  Uuid bugReportId;
  QString fileName;
  QString fileUrl;
  QString mimeType;
  Timestamp uploadedAt;
};

}  // namespace qv

QV_RECORD(qv::BugReportAttachment, "BugReportAttachment", QV_DEF(id), QV_REQ(bugReportId), QV_REQ(fileName),
          QV_REQ(fileUrl), QV_REQ(mimeType), QV_REQ(uploadedAt));
