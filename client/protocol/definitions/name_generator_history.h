#pragma once

// NameGeneratorHistory: one past run of the name generator.

#include "client/protocol/record.h"

namespace qv {

struct NameGeneratorHistory {
  Uuid id = Uuid::mint();
  Uuid authorId;
  QString nameType;
  QString genre;
  QString gender;
  std::optional<QString> setting{};
  std::int64_t numRequested;
  // JSON text holding an array of names.
  QString results;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::NameGeneratorHistory, "NameGeneratorHistory", QV_DEF(id), QV_REQ(authorId), QV_REQ(nameType),
          QV_REQ(genre), QV_REQ(gender), QV_OPT(setting), QV_REQ(numRequested), QV_REQ(results), QV_OPT(createdAt));
