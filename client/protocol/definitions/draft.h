#pragma once

// Draft: one version of a book's manuscript.

#include "client/protocol/record.h"

namespace qv {

struct Book;
struct BookPart;
struct Chapter;
struct DraftRevision;

struct Draft {
  Uuid id = Uuid::mint();
  Uuid bookId;
  Nested<Book> book{};
  std::optional<Uuid> baseDraftId{};
  Nested<Draft> baseDraft{};
  QString name;
  std::int64_t version;
  QString status;
  bool isActive;
  bool isLocked;
  std::int64_t wordCount;
  std::optional<std::int64_t> targetWordCount{};
  std::optional<std::int64_t> characterCount{};
  std::optional<QString> notes{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<Timestamp> lockedAt{};
  std::optional<Timestamp> publishedAt{};
  // Every chapter of the draft, in a part or not.
  std::optional<std::vector<Chapter>> chapters{};
  std::optional<std::vector<BookPart>> parts{};
  std::optional<std::vector<Draft>> childDrafts{};
  std::optional<std::vector<DraftRevision>> revisions{};
};

}  // namespace qv

QV_RECORD(qv::Draft, "Draft", QV_DEF(id), QV_REQ(bookId), QV_OPT(book), QV_OPT(baseDraftId), QV_OPT(baseDraft),
          QV_REQ(name), QV_REQ(version), QV_REQ(status), QV_REQ(isActive), QV_REQ(isLocked), QV_REQ(wordCount),
          QV_OPT(targetWordCount), QV_OPT(characterCount), QV_OPT(notes), QV_REQ(createdAt), QV_OPT(updatedAt),
          QV_OPT(lockedAt), QV_OPT(publishedAt), QV_OPT(chapters), QV_OPT(parts), QV_OPT(childDrafts),
          QV_OPT(revisions));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
