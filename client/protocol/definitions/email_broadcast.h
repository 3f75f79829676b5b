#pragma once

// One mass e-mail sent to authors. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct EmailBroadcast {
  std::optional<std::int64_t> id{};
  QString subject;
  QString bodyHtml;
  QString senderEmail;
  QString filtersSummary;
  std::int64_t recipientCount;
  std::int64_t successCount;
  std::int64_t failureCount;
  QString status;
  Timestamp sentAt;
};

}  // namespace qv

QV_RECORD(qv::EmailBroadcast, "EmailBroadcast", QV_OPT(id), QV_REQ(subject), QV_REQ(bodyHtml),
          QV_REQ(senderEmail), QV_REQ(filtersSummary), QV_REQ(recipientCount), QV_REQ(successCount),
          QV_REQ(failureCount), QV_REQ(status), QV_REQ(sentAt));
