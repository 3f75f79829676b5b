#pragma once

// Scene: a scene of a chapter.

#include "client/protocol/definitions/scene_content.h"
#include "client/protocol/record.h"

namespace qv {

struct Chapter;
struct SceneComment;
struct SceneContent;
struct SceneRevision;
struct SceneTagLink;
struct TimelineEventSceneLink;
struct WorldNodeSceneLink;

struct Scene {
  Uuid id = Uuid::mint();
  Uuid chapterId;
  Nested<Chapter> chapter{};
  Uuid contentId;
  Nested<SceneContent> content{};
  QString title;
  std::optional<QString> summary{};
  std::int64_t sceneNumber;
  std::int64_t sortOrder;
  std::optional<QString> povCharacter{};
  std::optional<QString> location{};
  std::optional<QString> timelineLabel{};
  QString status;
  std::optional<QString> sceneType{};
  std::int64_t wordCount;
  std::optional<std::int64_t> targetWordCount{};
  std::optional<std::int64_t> characterCount{};
  std::optional<QString> notes{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<Timestamp> completedAt{};
  std::optional<std::vector<SceneTagLink>> tagLinks{};
  std::optional<std::vector<WorldNodeSceneLink>> worldNodeLinks{};
  std::optional<std::vector<TimelineEventSceneLink>> timelineEventLinks{};
  std::optional<std::vector<SceneRevision>> revisions{};
  std::optional<std::vector<SceneComment>> comments{};
};

}  // namespace qv

QV_RECORD(qv::Scene, "Scene", QV_DEF(id), QV_REQ(chapterId), QV_OPT(chapter), QV_REQ(contentId), QV_OPT(content),
          QV_REQ(title), QV_OPT(summary), QV_REQ(sceneNumber), QV_REQ(sortOrder), QV_OPT(povCharacter),
          QV_OPT(location), QV_OPT(timelineLabel), QV_REQ(status), QV_OPT(sceneType), QV_REQ(wordCount),
          QV_OPT(targetWordCount), QV_OPT(characterCount), QV_OPT(notes), QV_REQ(createdAt), QV_OPT(updatedAt),
          QV_OPT(completedAt), QV_OPT(tagLinks), QV_OPT(worldNodeLinks), QV_OPT(timelineEventLinks), QV_OPT(revisions),
          QV_OPT(comments));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
