/*
 * Carries the starting values of a new plot scene, most of them optional.
 */
#pragma once

// NewPlotSceneRequest: creates a PlotScene.

#include "client/protocol/record.h"

namespace qv {

struct NewPlotSceneRequest {
  // The parent is a chapter; unlike the book, part and chapter requests, this one holds no plotId.
  Uuid plotChapterId;
  QString title;
  std::optional<QString> summary{};
  std::optional<QString> povCharacter{};
  std::optional<QString> location{};
  std::optional<QString> sceneType{};
  std::optional<QString> beatTag{};
  // Empty means no target was given, which differs from a target of 0.
  std::optional<std::int64_t> targetWordCount{};
};

}  // namespace qv

QV_RECORD(qv::NewPlotSceneRequest, "NewPlotSceneRequest", QV_REQ(plotChapterId), QV_REQ(title), QV_OPT(summary),
          QV_OPT(povCharacter), QV_OPT(location), QV_OPT(sceneType), QV_OPT(beatTag), QV_OPT(targetWordCount));
