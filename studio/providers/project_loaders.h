#pragma once

// The author's projects, the current project with its manuscript tree, the lists below a project,
// book and draft, a scene's text and last-updated stamp, and the word totals and goals. Writes
// invalidate these so that they load again.

#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

using OptionalId = std::optional<Uuid>;

// The current project; after a failed load the cached copy (null without one).
extern const state::FutureProvider<std::optional<Project>> initialLoadProvider;
// The author's projects; after a failed load the cached list (empty without one).
extern const state::FutureProvider<std::vector<Project>> projectListProvider;
extern const state::FutureProvider<std::vector<Project>> projectFullListProvider;
extern const state::FutureProvider<std::vector<Project>> pinnedProjectsProvider;
extern const state::Family<state::FutureProvider<std::vector<Book>>, OptionalId> projectBooksProvider;
extern const state::Family<state::FutureProvider<std::vector<Draft>>, OptionalId> bookDraftsProvider;
extern const state::Family<state::FutureProvider<std::vector<Chapter>>, OptionalId> draftChaptersAndScenesProvider;
// Every scene of the current project when the key is its id, in tree order; else empty.
extern const state::Family<state::FutureProvider<std::vector<Scene>>, OptionalId> allScenesProvider;
extern const state::Family<state::FutureProvider<std::optional<QString>>, OptionalId> sceneContentProvider;
extern const state::Family<state::FutureProvider<std::optional<QString>>, OptionalId> sceneLastUpdatedProvider;
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, OptionalId> linkedWorldNodesProvider;
// Words, then the second number of the server's pair.
extern const state::FutureProvider<std::pair<std::int64_t, std::int64_t>> projectWordCountProvider;
extern const state::FutureProvider<std::optional<AuthorWordGoal>> authorDailyWordGoalProvider;
extern const state::FutureProvider<std::vector<AuthorWordGoal>> authorWordGoalHistoryProvider;

// The scenes of a project tree: books, drafts, chapters, scenes, each in order.
std::vector<Scene> scenesOfProject(const Project& project);

}  // namespace qv
