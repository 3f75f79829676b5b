#pragma once

// Plot: the outline itself.

#include "client/protocol/record.h"

namespace qv {

struct Book;
struct PlotBook;
struct PlotChapter;
struct PlotPart;
struct Project;

struct Plot {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  std::optional<Uuid> bookId{};
  Nested<Book> book{};
  std::optional<Uuid> folderId{};
  QString name;
  std::optional<QString> description{};
  std::optional<QString> thumbnailPath{};
  std::optional<QString> structureTemplate{};
  std::optional<QString> color{};
  bool isArchived = false;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PlotChapter>> chapters{};
  std::optional<std::vector<PlotBook>> books{};
  std::optional<std::vector<PlotPart>> parts{};
};

}  // namespace qv

QV_RECORD(qv::Plot, "Plot", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_OPT(bookId), QV_OPT(book),
          QV_OPT(folderId), QV_REQ(name), QV_OPT(description), QV_OPT(thumbnailPath), QV_OPT(structureTemplate),
          QV_OPT(color), QV_DEF(isArchived), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(chapters), QV_OPT(books),
          QV_OPT(parts));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
