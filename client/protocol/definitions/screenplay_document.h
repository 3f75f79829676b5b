#pragma once

// ScreenplayDocument: one script.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct ScreenplayBlock;
struct ScreenplayEpisode;

struct ScreenplayDocument {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  std::optional<Uuid> episodeId{};
  Nested<ScreenplayEpisode> episode{};
  QString profile = QStringLiteral("screen");
  QString title{};
  std::optional<QString> titlePageJson{};
  QString status = QStringLiteral("draft");
  std::int64_t pageCount = 0;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ScreenplayBlock>> blocks{};
};

}  // namespace qv

QV_RECORD(qv::ScreenplayDocument, "ScreenplayDocument", QV_DEF(id), QV_REQ(projectId), QV_OPT(project),
          QV_OPT(episodeId), QV_OPT(episode), QV_DEF(profile), QV_DEF(title), QV_OPT(titlePageJson), QV_DEF(status),
          QV_DEF(pageCount), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(blocks));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
