#pragma once

// Book: one book of a project, with its publishing data.

#include "client/protocol/record.h"

namespace qv {

struct BookCollaborator;
struct Draft;
struct FrontMatterPage;
struct Plot;
struct Project;

struct Book {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString title;
  std::optional<QString> subtitle{};
  std::optional<QString> description{};
  std::optional<QString> genre{};
  std::optional<QString> isbn{};
  std::optional<std::int64_t> yearPublished{};
  std::optional<QString> frontCoverPath{};
  std::optional<QString> backCoverPath{};
  // Cover composition as JSON text, owned by the cover layout.
  std::optional<QString> printCoverJson{};
  QString status;
  std::int64_t sortOrder;
  std::optional<std::int64_t> targetWordCount{};
  std::optional<Uuid> formatId{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<Draft>> drafts{};
  std::optional<std::vector<Plot>> plots{};
  std::optional<std::vector<FrontMatterPage>> frontMatterPages{};
  std::optional<std::vector<BookCollaborator>> collaborators{};
};

}  // namespace qv

QV_RECORD(qv::Book, "Book", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(title), QV_OPT(subtitle),
          QV_OPT(description), QV_OPT(genre), QV_OPT(isbn), QV_OPT(yearPublished), QV_OPT(frontCoverPath),
          QV_OPT(backCoverPath), QV_OPT(printCoverJson), QV_REQ(status), QV_REQ(sortOrder), QV_OPT(targetWordCount),
          QV_OPT(formatId), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(drafts), QV_OPT(plots),
          QV_OPT(frontMatterPages), QV_OPT(collaborators));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
