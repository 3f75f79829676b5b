#pragma once

// Chapter: a chapter of a draft.

#include "client/protocol/record.h"

namespace qv {

struct Draft;
struct Scene;

struct Chapter {
  Uuid id = Uuid::mint();
  Uuid draftId;
  Nested<Draft> draft{};
  QString title;
  std::optional<QString> summary{};
  std::int64_t chapterNumber;
  std::int64_t sortOrder;
  // Absent when the chapter is in no part.
  std::optional<Uuid> partId{};
  std::int64_t wordCount;
  std::optional<std::int64_t> targetWordCount{};
  std::optional<std::int64_t> characterCount{};
  std::optional<QString> notes{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<Scene>> scenes{};
};

}  // namespace qv

QV_RECORD(qv::Chapter, "Chapter", QV_DEF(id), QV_REQ(draftId), QV_OPT(draft), QV_REQ(title), QV_OPT(summary),
          QV_REQ(chapterNumber), QV_REQ(sortOrder), QV_OPT(partId), QV_REQ(wordCount), QV_OPT(targetWordCount),
          QV_OPT(characterCount), QV_OPT(notes), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(scenes));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
