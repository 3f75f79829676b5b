#pragma once

// StoryBeat: one beat of a story source.

#include "client/protocol/record.h"

namespace qv {

struct StorySource;

struct StoryBeat {
  Uuid id = Uuid::mint();
  Uuid storySourceId;
  Nested<StorySource> storySource{};
  std::int64_t sortOrder;
  QString kind;
  std::optional<QString> actor{};
  std::optional<QString> bodyJson{};
  std::optional<QString> sourceSpanJson{};
  QString contentDigest;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::StoryBeat, "StoryBeat", QV_DEF(id), QV_REQ(storySourceId), QV_OPT(storySource), QV_REQ(sortOrder),
          QV_REQ(kind), QV_OPT(actor), QV_OPT(bodyJson), QV_OPT(sourceSpanJson), QV_REQ(contentDigest),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
