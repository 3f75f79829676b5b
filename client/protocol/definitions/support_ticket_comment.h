/*
 * Carries one reply, tied to its ticket only by ticketId.
 */
#pragma once

// One reply on a support ticket.

#include "client/protocol/record.h"

namespace qv {

struct SupportTicketComment {
  Uuid id = Uuid::mint();
  Uuid ticketId;
  QString authorName;
  // A reply counts as an ordinary one unless this is set.
  bool isStaffReply = false;
  QString body;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::SupportTicketComment, "SupportTicketComment", QV_DEF(id), QV_REQ(ticketId), QV_REQ(authorName),
          QV_DEF(isStaffReply), QV_REQ(body), QV_REQ(createdAt));
