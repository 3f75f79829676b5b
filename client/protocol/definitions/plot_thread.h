/*
 * Plain data record for one thread, owned by a project through projectId and optionally narrowed
 * to a book, with its fields listed again for QV_RECORD.
 */
#pragma once

// PlotThread: one story line of a project.

#include "client/protocol/record.h"

namespace qv {

struct PlotThread {
  Uuid id = Uuid::mint();
  Uuid projectId;
  std::optional<Uuid> bookId{};
  QString name;
  std::optional<QString> color{};
  std::optional<QString> description{};
  std::int64_t sortOrder;
  bool isArchived = false;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

// An isArchived left unset is false; sortOrder has no such starting value.
QV_RECORD(qv::PlotThread, "PlotThread", QV_DEF(id), QV_REQ(projectId), QV_OPT(bookId), QV_REQ(name), QV_OPT(color),
          QV_OPT(description), QV_REQ(sortOrder), QV_DEF(isArchived), QV_REQ(createdAt), QV_OPT(updatedAt));
