#pragma once

// ScreenplayEpisode: one episode of a season.

#include "client/protocol/record.h"

namespace qv {

struct ScreenplayDocument;
struct ScreenplaySeason;

struct ScreenplayEpisode {
  Uuid id = Uuid::mint();
  Uuid seasonId;
  Nested<ScreenplaySeason> season{};
  QString code;
  QString title{};
  std::optional<QString> logline{};
  QString status = QStringLiteral("draft");
  std::optional<QString> storyNotes{};
  std::optional<QString> productionNotes{};
  std::int64_t sortOrder;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  Nested<ScreenplayDocument> document{};
};

}  // namespace qv

QV_RECORD(qv::ScreenplayEpisode, "ScreenplayEpisode", QV_DEF(id), QV_REQ(seasonId), QV_OPT(season), QV_REQ(code),
          QV_DEF(title), QV_OPT(logline), QV_DEF(status), QV_OPT(storyNotes), QV_OPT(productionNotes),
          QV_REQ(sortOrder), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(document));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
