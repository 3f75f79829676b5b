#pragma once

// The kinds of workspace tab. The member names are the first half of every tab id and are written
// into the saved layouts, so neither the names nor their order may change.

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class WorkspaceTabKind {
  book,
  pictureBook,
  comicBook,
  screenplayProject,
  screenplayDocument,
  scene,
  chapter,
  worldNode,
  mindMap,
  timeline,
  researchBoard,
  plot,
  note,
  corkboard,
  plotGrid,
  blogPost
};

inline constexpr int kWorkspaceTabKindCount = 16;

QString workspaceTabKindName(WorkspaceTabKind kind);
// Only the exact member name (same letter case) names a kind.
std::optional<WorkspaceTabKind> workspaceTabKindFromName(const QString& name);

// Scene and chapter tabs hold the manuscript editor and the writing-tools rail.
inline bool isManuscriptTabKind(WorkspaceTabKind kind) {
  return kind == WorkspaceTabKind::scene || kind == WorkspaceTabKind::chapter;
}

}  // namespace qv
