#pragma once

// The starting patterns offered when a mind map is created: each turns the map's name into a root
// with a first ring of branches. Every build makes fresh ids.

#include "studio/planning/mind_map/mind_map_content.h"

#include <functional>
#include <vector>

namespace qv {

struct MindMapPatternTemplate {
  QString id;
  QString name;
  QString description;
  std::function<MindMapContent(const QString& rootText)> builder;

  MindMapContent build(const QString& rootText) const { return builder(rootText); }

  // The eight patterns in the order the new-map dialog shows them; blank first.
  static const std::vector<MindMapPatternTemplate>& all();
  static const MindMapPatternTemplate& blank();
  static const MindMapPatternTemplate& radial();
  static const MindMapPatternTemplate& characterMap();
  static const MindMapPatternTemplate& plotOutline();
  static const MindMapPatternTemplate& worldBuilding();
  static const MindMapPatternTemplate& sceneBreakdown();
  static const MindMapPatternTemplate& prosAndCons();
  static const MindMapPatternTemplate& themeExploration();
};

}  // namespace qv
