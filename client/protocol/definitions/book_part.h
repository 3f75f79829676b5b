#pragma once

// BookPart: a titled part of a draft that groups chapters.

#include "client/protocol/record.h"

namespace qv {

struct Draft;

struct BookPart {
  Uuid id = Uuid::mint();
  Uuid draftId;
  Nested<Draft> draft{};
  QString title;
  std::optional<QString> subtitle{};
  std::int64_t sortOrder;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::BookPart, "BookPart", QV_DEF(id), QV_REQ(draftId), QV_OPT(draft), QV_REQ(title), QV_OPT(subtitle),
          QV_REQ(sortOrder), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
