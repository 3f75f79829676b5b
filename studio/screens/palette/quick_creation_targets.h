#pragma once

// Where the palette's manuscript creation commands put a new item: worked out from the active
// workspace tab and, failing that, from default places in the current project's tree.

#include "platform/core/uuid.h"
#include "studio/screens/palette/workspace_tab_kind.h"

#include <optional>
#include <vector>

namespace qv {

struct Book;
struct Chapter;
struct Draft;
struct Project;
struct Scene;

// Lookups walk books, drafts, chapters and scenes in stored order; the first match wins.
const Book* _bookById(const Project& project, const QString& id);
const Chapter* _findChapter(const Project& project, const QString& id);
const Scene* _findScene(const Project& project, const QString& id);
std::optional<Uuid> _bookIdForDraft(const Project& project, const Uuid& draftId);
// The first active draft, else the first; nothing for no drafts.
const Draft* _pickDraft(const std::optional<std::vector<Draft>>& drafts);
// The picked draft of the first book that has drafts.
const Draft* _defaultDraft(const Project& project);

// The book of a new draft, the draft of a new chapter or part, the chapter of a new scene.
std::optional<Uuid> _resolveBookId(const std::optional<Project>& project, const std::optional<ActiveWorkspaceTab>& tab);
std::optional<Uuid> _resolveDraftId(const std::optional<Project>& project,
                                    const std::optional<ActiveWorkspaceTab>& tab);
std::optional<Uuid> _resolveChapterId(const std::optional<Project>& project,
                                      const std::optional<ActiveWorkspaceTab>& tab);

}  // namespace qv
