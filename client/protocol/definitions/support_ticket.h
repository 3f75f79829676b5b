#pragma once

// One support request.

#include "client/protocol/record.h"

namespace qv {

struct SupportTicket {
  Uuid id = Uuid::mint();
  std::optional<QString> ticketNumber{};
  std::optional<Uuid> authorId{};
  std::optional<QString> penName{};
  std::optional<QString> email{};
  QString subject;
  // Rich-text JSON; shown as plain text when it does not parse.
  QString description;
  std::optional<QString> platform{};
  // "app" or "web".
  QString source = QStringLiteral("app");
  // "open", "in_progress" or "closed".
  QString status = QStringLiteral("open");
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::SupportTicket, "SupportTicket", QV_DEF(id), QV_OPT(ticketNumber), QV_OPT(authorId),
          QV_OPT(penName), QV_OPT(email), QV_REQ(subject), QV_REQ(description), QV_OPT(platform),
          QV_DEF(source), QV_DEF(status), QV_REQ(createdAt));
