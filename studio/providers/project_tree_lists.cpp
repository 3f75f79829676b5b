#include "studio/providers/project_tree_lists.h"

namespace qv {

namespace project_tree_lists {
namespace {

template <class T>
QCoro::Task<std::vector<T>> emptyList() {
  co_return std::vector<T>{};
}

template <class T>
state::Family<state::FutureProvider<std::vector<T>>, ListOwnerId> emptyFamily(const char* name) {
  return state::Family<state::FutureProvider<std::vector<T>>, ListOwnerId>(
      [](state::Ref&, ListOwnerId) { return emptyList<T>(); },
      {.name = QString::fromLatin1(name), .accountData = true});
}

}  // namespace
}  // namespace project_tree_lists

// The notes and the planning folders load in their stores (note_provider, planning_folder_provider).
// TODO: world building, the other planning tools, the matter-page store and the picture book studio give
// these their loaders when they land.
const state::Family<state::FutureProvider<std::vector<WorldNode>>, ListOwnerId> worldNodesProvider =
    project_tree_lists::emptyFamily<WorldNode>("worldNodesProvider");
const state::Family<state::FutureProvider<std::vector<MindMap>>, ListOwnerId> mindMapsProvider =
    project_tree_lists::emptyFamily<MindMap>("mindMapsProvider");
const state::Family<state::FutureProvider<std::vector<Timeline>>, ListOwnerId> timelinesProvider =
    project_tree_lists::emptyFamily<Timeline>("timelinesProvider");
const state::Family<state::FutureProvider<std::vector<PictureBookSpread>>, ListOwnerId> pictureBookSpreadsProvider =
    project_tree_lists::emptyFamily<PictureBookSpread>("pictureBookSpreadsProvider");

}  // namespace qv
