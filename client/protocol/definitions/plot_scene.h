#pragma once

// PlotScene: a planned scene.

#include "client/protocol/record.h"

namespace qv {

struct PlotChapter;

struct PlotScene {
  Uuid id = Uuid::mint();
  Uuid plotChapterId;
  Nested<PlotChapter> plotChapter{};
  QString title;
  std::optional<QString> summary{};
  std::int64_t sceneNumber;
  std::int64_t sortOrder;
  std::optional<QString> povCharacter{};
  std::optional<QString> location{};
  QString status;
  std::optional<QString> sceneType{};
  std::optional<QString> beatTag{};
  std::optional<QString> goal{};
  std::optional<QString> conflict{};
  std::optional<QString> outcome{};
  std::optional<std::int64_t> targetWordCount{};
  std::optional<QString> notes{};
  std::optional<Uuid> linkedSceneId{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PlotScene, "PlotScene", QV_DEF(id), QV_REQ(plotChapterId), QV_OPT(plotChapter), QV_REQ(title),
          QV_OPT(summary), QV_REQ(sceneNumber), QV_REQ(sortOrder), QV_OPT(povCharacter), QV_OPT(location),
          QV_REQ(status), QV_OPT(sceneType), QV_OPT(beatTag), QV_OPT(goal), QV_OPT(conflict), QV_OPT(outcome),
          QV_OPT(targetWordCount), QV_OPT(notes), QV_OPT(linkedSceneId), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
