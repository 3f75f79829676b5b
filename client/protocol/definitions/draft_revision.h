#pragma once

// DraftRevision: a labelled snapshot of a draft.

#include "client/protocol/record.h"

namespace qv {

struct Draft;

struct DraftRevision {
  Uuid id = Uuid::mint();
  Uuid draftId;
  Nested<Draft> draft{};
  QString label;
  std::optional<QString> description{};
  std::int64_t wordCount;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::DraftRevision, "DraftRevision", QV_DEF(id), QV_REQ(draftId), QV_OPT(draft), QV_REQ(label),
          QV_OPT(description), QV_REQ(wordCount), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
