#pragma once

// The starting layouts offered when a research board is made.

#include "studio/planning/research_board/research_board_models.h"

#include <QString>

#include <functional>
#include <vector>

namespace qv {

struct ResearchBoardTemplate {
  QString id;
  QString name;
  QString description;
  // Makes a new board each time, with new ids throughout.
  std::function<ResearchBoardContent()> build;

  // "blank" first, then the character, world building, scene, mood and investigation layouts.
  static const std::vector<ResearchBoardTemplate>& all();
};

}  // namespace qv
