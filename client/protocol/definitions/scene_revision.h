#pragma once

// SceneRevision: one snapshot of one scene.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

struct Scene;

enum class SceneRevisionKind { manual, automatic };

struct SceneRevision {
  Uuid id = Uuid::mint();
  Uuid sceneId;
  Nested<Scene> scene{};
  QString title;
  std::optional<QString> summary{};
  std::optional<QString> content{};
  std::int64_t wordCount;
  Timestamp createdAt;
  std::optional<QString> notes{};
  SceneRevisionKind kind = SceneRevisionKind::manual;
  std::optional<QString> source{};
  std::optional<QString> correlationId{};
};

}  // namespace qv

QV_ENUM(qv::SceneRevisionKind, "SceneRevisionKind", "manual", "automatic");
QV_RECORD(qv::SceneRevision, "SceneRevision", QV_DEF(id), QV_REQ(sceneId), QV_OPT(scene), QV_REQ(title),
          QV_OPT(summary), QV_OPT(content), QV_REQ(wordCount), QV_REQ(createdAt), QV_OPT(notes), QV_DEF(kind),
          QV_OPT(source), QV_OPT(correlationId));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
