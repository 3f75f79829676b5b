/*
 * Builds the project tree column on a fake clock and in-memory preferences, and replaces loaders
 * behind it with coroutines that answer from plain fields. A test fills the fields, calls start(),
 * then drives the tree through its own methods or Qt events and reads the outcome from the tree,
 * the preferences or the opener's log. The replaced loaders read the fields when they run, which
 * lets reload() change the project and load it again. Rows arrive asynchronously, so a test waits
 * for a label with shows() before it looks up an index.
 */
#pragma once

// A project tree column over a container whose project, lists, preferences, clock and tab opener the
// test controls.

#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/workspace_tree.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "tests/studio/project/project_tree_fixture.h"
#include "tests/support/await_task.h"

#include <QTreeView>

#include <memory>

namespace qvtest::project_tree {

// Writes each call as one line of text, in call order, so a test can check what was asked for, in
// which order, and that nothing else was. An absent page is logged as "none".
struct RecordingOpener : qv::WorkspaceTabOpener {
  QStringList log;
  void openTab(const qv::WorkspaceTab& tab) override { log << "open " + tab.id() + " " + tab.title; }
  void closeTab(const QString& tabId) override { log << "close " + tabId; }
  void selectPictureBookPage(const qv::Uuid& book, const qv::Uuid& page) override {
    log << "page " + book.toString() + " " + page.toString();
  }
  void setPictureBookPage(const qv::Uuid& book, std::optional<qv::Uuid> page) override {
    log << "set page " + book.toString() + " " + (page ? page->toString() : QStringLiteral("none"));
  }
};

inline QCoro::Task<std::optional<qv::Project>> projectTask(std::optional<qv::Project> project) { co_return project; }

template <class T>
QCoro::Task<std::vector<T>> listTask(std::vector<T> list) {
  co_return list;
}

// Answers only once the fake clock has moved on by an hour, which keeps the load pending until the
// test advances it. The list is taken by value so that the coroutine frame owns it across the
// wait.
template <class T>
QCoro::Task<std::vector<T>> slowListTask(qv::Clock* clock, std::vector<T> list) {
  co_await clock->delay(std::chrono::hours(1));
  co_return list;
}

// Members are destroyed in reverse order: the tree first, then the container, then the opener,
// clock and preferences they use. Keep c and tree last. The loaders capture this, so a started
// fixture must stay where it is.
struct TreeFixture {
  qv::MemoryPreferences prefs;
  qv::FakeClock clock;
  std::optional<qv::Project> project;
  std::vector<qv::WorldNode> worldNodes;
  std::vector<qv::MindMap> mindMaps;
  std::vector<qv::ResearchBoard> researchBoards;
  std::vector<qv::PlanningFolder> folders;
  std::vector<qv::FrontMatterPage> matterPages;  // for every book
  std::vector<qv::PictureBookSpread> spreads;    // for every picture book
  bool notesLoadSlowly = false;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::unique_ptr<qv::state::Container> c;
  std::unique_ptr<qv::WorkspaceTree> tree;

  // A fresh container and column over the same preferences, as after a restart.
  void start() {
    // The old column goes before its container is replaced below, because it was built on that
    // container's ref().
    tree.reset();
    std::vector<qv::state::Override> overrides{
        qv::preferencesProvider.overrideWithValue(&prefs),
        qv::clockProvider.overrideWithValue(&clock),
        qv::workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<qv::WorkspaceTabOpener>(opener)),
        qv::initialLoadProvider.overrideWith([this](qv::state::Ref&) { return projectTask(project); }),
    };
    // The list providers are keyed by project id, with nullopt standing for no project. The
    // overrides below hold for this key alone; a project with another id brought in by reload() is
    // not covered by them.
    const qv::OptionalId pid = project ? std::optional(project->id) : std::nullopt;
    overrides.push_back(qv::worldNodesProvider(pid).overrideWith([this](qv::state::Ref&) { return listTask(worldNodes); }));
    overrides.push_back(qv::mindMapsProvider(pid).overrideWith([this](qv::state::Ref&) { return listTask(mindMaps); }));
    overrides.push_back(
        qv::researchBoardsProvider(pid).overrideWith([this](qv::state::Ref&) { return listTask(researchBoards); }));
    overrides.push_back(
        qv::planningFoldersProvider(pid).overrideWith([this](qv::state::Ref&) { return listTask(folders); }));
    if (notesLoadSlowly)
      overrides.push_back(qv::notesProvider(pid).overrideWith(
          [this](qv::state::Ref&) { return slowListTask<qv::Note>(&clock, {}); }));
    // One override for each book present now; a book added later through reload() gets none.
    if (project && project->books)
      for (const auto& book : *project->books)
        overrides.push_back(qv::frontMatterPagesProvider(book.id).overrideWith([this](qv::state::Ref&) {
          return listTask(matterPages);
        }));
    if (project && project->pictureBookDocuments)
      for (const auto& doc : *project->pictureBookDocuments)
        overrides.push_back(qv::pictureBookSpreadsProvider(qv::OptionalId(doc.id)).overrideWith(
            [this](qv::state::Ref&) { return listTask(spreads); }));
    c = std::make_unique<qv::state::Container>(std::move(overrides));
    tree = std::make_unique<qv::WorkspaceTree>(c->ref());
    // The column needs a size and a shown window: isVisible() is false for children of a hidden
    // window, and row positions come from the layout.
    tree->resize(320, 900);
    tree->show();
  }

  // Waits until the section stack shows `label` among its visible rows.
  bool shows(const QString& label) {
    return pumpUntil([&] { return visibleLabels().contains(label); });
  }
  // Joins the rows of the sections into one list, so a label does not tell which section it came
  // from.
  QStringList visibleLabels() const {
    QStringList labels;
    for (const auto& node : tree->visibleNodes()) labels << tree->model(node.section)->payload(node.index)->label();
    return labels;
  }
  QModelIndex indexOf(qv::TreeSection section, const QString& key) const {
    return tree->model(section)->indexForKey(key);
  }
  // Fits rows keyed by a bare id, such as books, drafts, chapters and scenes. Rows with a prefixed
  // key, such as "fm:" plus the book's id, need indexOf().
  QModelIndex books(int id) const { return indexOf(qv::TreeSection::books, uid(id).toString()); }
  bool expanded(qv::TreeSection section, const QString& key) const {
    return tree->view(section)->isExpanded(indexOf(section, key));
  }
  // A new value of the current project, as after a write.
  void reload(const std::function<void(qv::Project&)>& change) {
    // Call this only while project holds a value. Invalidating and then reading starts the new
    // load at once, but the rows follow later, so callers wait before checking them.
    change(*project);
    c->invalidate(qv::initialLoadProvider);
    c->read(qv::initialLoadProvider);
  }
};

// Book 10 "Tideline" / draft 20 "First Pass" (active) / part 90, chapter 30 "Arrival" (scenes 40, 41)
// and chapter 31 "Storm" without scenes; draft 21 "Second Pass".
inline qv::Project sampleTreeProject() {
  return project({book(10, "Tideline",
                       {draft(20, "First Pass",
                              {chapter(30, "Arrival", 1, {scene(40, "Dock"), scene(41, "Quay")}), chapter(31, "Storm", 2)},
                              {part(90, "Part One", 1)}, true),
                        draft(21, "Second Pass")})});
}

}  // namespace qvtest::project_tree
