#pragma once

// One file attached to a support ticket.

#include "client/protocol/record.h"

namespace qv {

struct SupportTicketAttachment {
  Uuid id = Uuid::mint();
  Uuid ticketId;
  QString fileName;
  QString fileUrl;
  QString mimeType;
  Timestamp uploadedAt;
};

}  // namespace qv

QV_RECORD(qv::SupportTicketAttachment, "SupportTicketAttachment", QV_DEF(id), QV_REQ(ticketId),
          QV_REQ(fileName), QV_REQ(fileUrl), QV_REQ(mimeType), QV_REQ(uploadedAt));
