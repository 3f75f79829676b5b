/*
 * Builds the menus of the project tree and carries out the commands behind them: creating,
 * renaming, moving, deleting and filing by drag and drop. menuEntriesFor and sectionCreateEntries
 * describe a menu as plain entries, buildMenu turns these into a QMenu, and an entry's action then
 * starts a command method or one of the coroutine flows at the top. The flows outlive the click
 * that started them, so they hold the tree through a QPointer and the state through a shared Ref,
 * and test the tree again after a wait before they use it. Failures surface in one of two ways: a
 * flow shows its own snack, or the exception reaches startUserAction, which gets a short text of
 * what was being done. The project is read afresh from initialLoadProvider for each command, and
 * commands quietly do nothing when it or the needed record is not loaded.
 */
#include "studio/project/project_tree_commands.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/not_available.h"
#include "platform/state/clock_provider.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/matter_page_dialog.h"
#include "studio/components/dialogs/entity/rename_dialogs.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/planning_kind_looks.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/project/project_tree_filing.h"
#include "studio/project/project_tree_host.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <set>

namespace qv {

namespace project_tree_commands {
namespace {

using TreePtr = QPointer<ProjectTreeHost>;
using RefPtr = std::shared_ptr<state::Ref>;

// Leaves the type at its default. The action runs long after the function that built the entry has
// returned, so it has to hold what it uses by value or through the tree and ref pointers.
TreeMenuEntry item(QString label, QString icon, std::function<void()> action) {
  TreeMenuEntry e;
  e.label = std::move(label);
  e.icon = std::move(icon);
  e.action = std::move(action);
  return e;
}

TreeMenuEntry divider() {
  TreeMenuEntry e;
  e.type = TreeMenuEntry::Type::divider;
  return e;
}

// A submenu has children instead of an action. The icon may be empty, as for the groups of world
// node types; buildMenu then sets none.
TreeMenuEntry submenu(QString label, QString icon, std::vector<TreeMenuEntry> children) {
  TreeMenuEntry e;
  e.type = TreeMenuEntry::Type::submenu;
  e.label = std::move(label);
  e.icon = std::move(icon);
  e.children = std::move(children);
  return e;
}

QString quoted(const QString& title) { return QLatin1Char('"') + title + QLatin1Char('"'); }

// Does nothing without an anchor, so callers may pass a host that has gone meanwhile. The text
// stays for 4000 ms.
void showSnack(QWidget* anchor, const QString& text) {
  if (anchor) SnackBarHost::showMessage(anchor, text, std::chrono::milliseconds(4000));
}

// The snack of a failed flow: `prefix` and the error, or the message alone of an area not there yet.
QString failureText(const QString& prefix, const std::exception_ptr& error) {
  return withoutCodeNames(userFailureText(prefix, error));
}

// Copies the list the provider holds right now and does not wait for a load. A list that has not
// loaded comes back empty, so callers can't tell "none" from "not yet"; most of them then find no
// record and stop. Use findPlanningFolder's way, the provider's future, where the command must
// wait instead.
template <class T>
std::vector<T> currentList(state::Ref& ref, const auto& provider) {
  const auto& value = ref.read(provider);
  return value.value ? *value.value : std::vector<T>{};
}

std::optional<TreePlanningKind> planningKindOf(WSKind kind) { return treePlanningKindOf(kind); }

QString kindNoun(TreePlanningKind kind) { return planningKindLook(kind).noun; }

WorkspaceTabKind tabKindOf(TreePlanningKind kind) { return planningKindLook(kind).tabKind; }

TreePlanningKind planningKindOfCat(WSPlanningCat cat) { return planningKindOfCategory(cat); }

QString createLabel(WSPlanningCat cat) { return planningKindLook(planningKindOfCategory(cat)).newLabel; }

// Kinds that are not planning kinds count as renamable here, since only the look of a planning
// kind can forbid it.
bool renamable(WSKind kind) {
  const auto planning = treePlanningKindOf(kind);
  return !planning || planningKindLook(*planning).renamable;
}

// Opens a tab from an id and a title alone, so the new item needs no row in the tree yet. The id
// is that of the tab's subject, which for a corkboard or plot grid is the draft. Without a tree
// nothing opens, which lets flows call this right after a wait without testing the tree
// themselves.
void openCreatedTab(const TreePtr& tree, WorkspaceTabKind kind, const Uuid& id, const QString& title) {
  if (!tree) return;
  WorkspaceTab tab;
  tab.kind = kind;
  tab.targetId = id;
  tab.title = title;
  tree->ref().read(workspaceTabOpenerProvider)->openTab(tab);
}

// Confirm, then run; a failure shows "Error: " and the error. The snack-bar host is taken first.
QCoro::Task<void> confirmThenRun(TreePtr tree, QString title, QString message,
                                 std::function<QCoro::Task<void>()> action) {
  // The host is looked up through the tree, which may be gone by the time the action fails; held
  // on its own, it can still show the message then.
  if (!tree) co_return;
  QPointer<SnackBarHost> host = SnackBarHost::of(tree);
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(tree->ref()), tree, title, message);
  // The tree is not tested again here: once the author has confirmed, the action runs even if the
  // tree was destroyed during the question, because the action carries its own ref.
  if (!confirmed) co_return;
  try {
    co_await action();
  } catch (...) {
    if (host) showSnack(host, failureText(QStringLiteral("Error: "), std::current_exception()));
  }
}

// The question of a season or episode deletion; its failure reaches the caller's user action.
QCoro::Task<void> confirmThenRunReported(TreePtr tree, QString title, QString message,
                                         std::function<QCoro::Task<void>()> action) {
  if (!tree) co_return;
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(tree->ref()), tree, title, message);
  // Unlike confirmThenRun, a tree that vanished during the question cancels the action. There is
  // no catch either, so this task has to be handed to startUserAction.
  if (!confirmed || !tree) co_return;
  co_await action();
}

// Turns a dialog's answer into the Task<void> that user actions are started with. The answer is
// dropped, but an exception still passes through. The task is taken by value, so it lives in this
// coroutine's frame until it is done.
QCoro::Task<void> ignoreResult(QCoro::Task<std::optional<bool>> task) { co_await task; }

// The same adapter as ignoreResult, for tasks with any other answer type, such as those of the
// season and episode dialogs.
template <class T>
QCoro::Task<void> dropAnswer(QCoro::Task<T> task) {
  co_await task;
}

// An empty answer means no screenplay was made, and then no tab opens. Otherwise the node is put
// together from the answer, so opening the tab does not depend on the tree having reloaded its
// rows.
QCoro::Task<void> newScreenplayFlow(TreePtr tree, RefPtr ref, Uuid projectId) {
  const auto doc = co_await NewScreenplayDialog::show(tree, *ref, projectId);
  if (!doc || !tree) co_return;
  WSNode node;
  node.kind = WSKind::screenplayDocument;
  node.id = doc->id;
  node.title = doc->title;
  tree->openTab(node);
}

// `count` is the number of episodes the season had when the menu was built, not when the entry was
// clicked. The rest works as in newScreenplayFlow.
QCoro::Task<void> newEpisodeFlow(TreePtr tree, RefPtr ref, Uuid projectId, Uuid seasonId, std::int64_t count) {
  const auto doc = co_await NewEpisodeDialog::show(tree, *ref, projectId, seasonId, count);
  if (!doc || !tree) co_return;
  WSNode node;
  node.kind = WSKind::screenplayDocument;
  node.id = doc->id;
  node.title = doc->title;
  tree->openTab(node);
}

// What the author reads when the kind's feature is gone by the time its entry runs.
QString kindUnavailableText(const TreeKind& kind) {
  // The text is made while the kind is still registered, when the menu is built, and is kept with
  // the entry: once the feature has gone there is no TreeKind left to take a label from. A kind
  // without a text of its own is named by the label of its "new" entry.
  return (kind.unavailableAs.isEmpty() ? NotAvailableError::ofSingular(kind.newLabel)
                                       : NotAvailableError::of(kind.unavailableAs))
      .message();
}

// A kind a feature registered: its dialog makes the item, whose tab then opens. The kind is looked
// up when the entry runs.
QCoro::Task<void> registeredKindFlow(TreePtr tree, RefPtr ref, Uuid projectId, QString kindName,
                                     QString unavailable = {}) {
  // newVisualBookFlow passes no text for a missing kind, which works because it has just found the
  // kind itself and a QCoro task runs at once up to its first wait.
  const TreeKind* kind = registeredTreeKind(kindName);
  if (!kind) throw NotAvailableError(unavailable);
  // Copied before the wait, as `kind` points into the registry and the registration may have ended
  // by the time the dialog answers.
  const WorkspaceTabKind tabKind = kind->tabKind;
  auto creating = kind->create(QPointer<QWidget>(tree.data()), ref, projectId);
  const std::optional<TreeCreatedItem> made = co_await std::move(creating);
  if (!made || !tree) co_return;
  openCreatedTab(tree, tabKind, made->id, made->title);
}

// A feature that registered "pictureBook" or "comicBook" takes precedence; the services' own
// dialogs are the fallback. `picture` selects between the two kinds throughout, for the name, the
// dialog and the tab, so the three choices have to stay in step.
QCoro::Task<void> newVisualBookFlow(TreePtr tree, RefPtr ref, Uuid projectId, bool picture) {
  const QString kindName = picture ? QStringLiteral("pictureBook") : QStringLiteral("comicBook");
  if (registeredTreeKind(kindName)) {
    co_await registeredKindFlow(tree, ref, projectId, kindName);
    co_return;
  }
  // One named task awaited on its own: g++ 12 destroys the answer of a conditional between two
  // co_await expressions twice, which freed the new book's title before its tab was opened.
  auto creating = picture ? tree_services::newPictureBook(tree, *ref, projectId)
                          : tree_services::newComicBook(tree, *ref, projectId);
  const std::optional<TreeCreatedItem> made = co_await std::move(creating);
  if (!made || !tree) co_return;
  openCreatedTab(tree, picture ? WorkspaceTabKind::pictureBook : WorkspaceTabKind::comicBook, made->id, made->title);
}

// Asks for a name, or for a name and a type, then writes the node. `preselected` matters only when
// `folder` is false; a folder keeps the type folder set below. An empty answer from either dialog
// ends the flow before anything is written.
QCoro::Task<void> addWorldNodeFlow(TreePtr tree, RefPtr ref, std::optional<Uuid> parentId, std::int64_t sortOrder,
                                   bool folder, WorldNodeType preselected) {
  QString name;
  WorldNodeType type = WorldNodeType::folder;
  if (folder) {
    const auto answer = co_await tree_services::askWorldFolderName(tree, *ref);
    if (!answer) co_return;
    name = *answer;
  } else {
    const auto answer = co_await tree_services::askWorldNode(tree, *ref, preselected);
    if (!answer) co_return;
    name = answer->name;
    type = answer->type;
  }
  if (!tree) co_return;
  // The project is read after the dialog, which can stay open for long. If none is loaded by then,
  // there is nothing to attach the node to and the flow ends.
  const auto& loaded = ref->read(initialLoadProvider);
  if (!loaded.value || !*loaded.value) co_return;
  QPointer<SnackBarHost> host = SnackBarHost::of(tree);
  WorldNode node{};
  node.id = Uuid::mint();
  node.projectId = (*loaded.value)->id;
  node.parentId = parentId;
  node.name = name;
  node.type = type;
  node.sortOrder = sortOrder;
  // Without a clock the node gets a default Timestamp instead of failing.
  node.createdAt = ref->read(clockProvider) ? ref->read(clockProvider)->now() : Timestamp();
  try {
    co_await tree_services::createWorldNode(*ref, node);
  } catch (...) {
    if (host) showSnack(host, failureText(QStringLiteral("Error creating node: "), std::current_exception()));
  }
}

// Serves both adding and editing: editCustomPage sets options.page, addCustomPage leaves it empty.
// The options are taken by value, so they stay alive in this frame while the dialog is open.
QCoro::Task<void> addCustomPageFlow(TreePtr tree, RefPtr ref, NewCustomPageDialog::Options options) {
  co_await NewCustomPageDialog::show(tree, *ref, std::move(options));
}

// Adds the page without asking anything first, then opens it. It catches its own failures, which
// is why the menu entry starts it without startUserAction.
QCoro::Task<void> addPictureBookPageFlow(TreePtr tree, RefPtr ref, Uuid bookId, QString bookTitle) {
  QPointer<SnackBarHost> host = tree ? SnackBarHost::of(tree) : nullptr;
  try {
    const Uuid page = co_await tree_services::addPictureBookPage(*ref, bookId);
    if (!tree) co_return;
    // The node of a page carries its book's id and title besides its own id, as the page alone
    // does not tell which book it belongs to.
    WSNode node;
    node.kind = WSKind::pictureBookPage;
    node.id = page;
    node.pictureBookId = bookId;
    node.pictureBookTitle = bookTitle;
    tree->openTab(node);
  } catch (...) {
    if (host) showSnack(host, failureText(QStringLiteral("Could not add page: "), std::current_exception()));
  }
}

// There are three routes to a new planning item. For a timeline the dialog only asks, and the
// record is built here with its folder already in it, so one write is enough. A plot is made by
// the service and then moved into the folder, and a failure of either step shows in the same
// snack. Maps, boards and notes take those two steps too, but their failures are not caught here.
// An empty `folder` leaves the item directly under its category.
QCoro::Task<void> createPlanningFlow(TreePtr tree, RefPtr ref, Uuid projectId, TreePlanningKind kind,
                                     std::optional<Uuid> folder) {
  QPointer<SnackBarHost> host = tree ? SnackBarHost::of(tree) : nullptr;
  if (kind == TreePlanningKind::timeline) {
    const auto answer = co_await tree_services::askNewTimeline(tree, *ref);
    if (!answer || !tree) co_return;
    try {
      Clock* clock = ref->read(clockProvider);
      const Timeline timeline =
          newWorkspaceTimeline(folder, projectId, *answer, clock ? clock->now() : Timestamp());
      co_await tree_services::addTimeline(*ref, projectId, timeline);
      openCreatedTab(tree, WorkspaceTabKind::timeline, timeline.id, timeline.name);
    } catch (...) {
      if (host) showSnack(host, failureText(QStringLiteral("Error creating timeline: "), std::current_exception()));
    }
    co_return;
  }
  if (kind == TreePlanningKind::plot) {
    try {
      const auto made = co_await tree_services::newPlanningItem(tree, *ref, kind, projectId);
      // Only the answer is tested, not the tree: the plot exists now and still has to be filed if
      // the tree has gone. openCreatedTab makes its own test of the tree.
      if (!made) co_return;
      if (folder) co_await tree_services::moveItemToFolder(*ref, kind, made->id, projectId, folder);
      openCreatedTab(tree, WorkspaceTabKind::plot, made->id, made->title);
    } catch (...) {
      if (host) showSnack(host, failureText(QStringLiteral("Error creating plot: "), std::current_exception()));
    }
    co_return;
  }
  // The dialog creates the map, board or note and reports its own failures; filing is a second write,
  // whose failure reaches the user action that started this flow.
  const auto made = co_await tree_services::newPlanningItem(tree, *ref, kind, projectId);
  if (!made) co_return;
  // Filing comes before the tab opens, so a failed move leaves the item made but unfiled and opens
  // no tab for it.
  if (folder) co_await tree_services::moveItemToFolder(*ref, kind, made->id, projectId, folder);
  openCreatedTab(tree, tabKindOf(kind), made->id, made->title);
}

// Asks for the name, then writes the folder; an empty `parent` puts it directly under the
// category. Closing the dialog without a name, or losing the tree meanwhile, writes nothing.
QCoro::Task<void> addPlanningFolderFlow(TreePtr tree, RefPtr ref, Uuid projectId, WSPlanningCat cat,
                                        std::optional<Uuid> parent) {
  const auto name = co_await tree_services::askPlanningFolderName(tree, *ref);
  if (!name || !tree) co_return;
  QPointer<SnackBarHost> host = SnackBarHost::of(tree);
  // Value-initialised, so that the fields not set below do not hold indeterminate values.
  PlanningFolder folder{};
  folder.id = Uuid::mint();
  folder.projectId = projectId;
  folder.category = planningFolderCategory(cat);
  folder.parentId = parent;
  folder.name = *name;
  Clock* clock = ref->read(clockProvider);
  folder.createdAt = clock ? clock->now() : Timestamp();
  try {
    co_await tree_services::createPlanningFolder(*ref, folder);
  } catch (...) {
    if (host) showSnack(host, failureText(QStringLiteral("Error creating folder: "), std::current_exception()));
  }
}

// The folder with that id in the project's folder list once the list has loaded: a command given while
// the list (re)loads waits for it instead of finding nothing. None when the folder is gone meanwhile.
QCoro::Task<std::optional<PlanningFolder>> findPlanningFolder(RefPtr ref, Uuid projectId, Uuid id) {
  auto load = ref->future(planningFoldersProvider(OptionalId(projectId)));
  std::vector<PlanningFolder> folders = co_await std::move(load);
  std::optional<PlanningFolder> found;
  for (const PlanningFolder& folder : folders) {
    if (folder.id == id) {
      found = folder;
      break;
    }
  }
  co_return found;
}

// Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
QCoro::Task<void> renamePlanningFolderFlow(TreePtr tree, RefPtr ref, Uuid projectId, Uuid id) {
  // A tree row knows only the folder's id and title, while the rename needs the whole record, so
  // that is fetched first. If the folder was deleted while the list loaded, the flow ends without
  // a dialog.
  auto find = findPlanningFolder(ref, projectId, id);
  const std::optional<PlanningFolder> folder = co_await std::move(find);
  if (!folder || !tree) co_return;
  auto rename = tree_services::renamePlanningFolder(tree, *ref, *folder);
  co_await std::move(rename);
}

// True when the folder holds subfolders or items, by the lists as they are loaded now (an unloaded
// list counts as empty).
bool planningFolderHasContents(state::Ref& ref, Uuid projectId, const PlanningFolder& folder,
                               const std::vector<PlanningFolder>& folders) {
  // Decides only how the question is worded; the deletion that follows is the same either way.
  const Uuid id = folder.id;
  // Looking at direct children is enough: anything deeper lies in a subfolder, and that subfolder
  // is itself a direct child. A top-level folder has an empty parentId, which equals no id.
  if (std::any_of(folders.begin(), folders.end(), [&](const PlanningFolder& f) { return f.parentId == id; })) return true;
  const auto holds = [&](const auto& list) {
    return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.folderId == id; });
  };
  const OptionalId pid = projectId;
  // A folder holds items of its own category only, so one list is enough. For a note folder, for
  // example, the notes are searched and the plots never read.
  switch (folder.category) {
    case PlanningCategory::mindMap: return holds(currentList<MindMap>(ref, mindMapsProvider(pid)));
    case PlanningCategory::researchBoard: return holds(currentList<ResearchBoard>(ref, researchBoardsProvider(pid)));
    case PlanningCategory::timeline: return holds(currentList<Timeline>(ref, timelinesProvider(pid)));
    case PlanningCategory::plot: return holds(currentList<Plot>(ref, plotsProvider(pid)));
    case PlanningCategory::note: return holds(currentList<Note>(ref, notesProvider(pid)));
  }
  // Reached only for a category value outside the cases above, which then counts as an empty
  // folder.
  return false;
}

QCoro::Task<void> deletePlanningFolderFlow(TreePtr tree, RefPtr ref, Uuid projectId, Uuid id, QString title) {
  auto find = findPlanningFolder(ref, projectId, id);
  const std::optional<PlanningFolder> folder = co_await std::move(find);
  if (!folder || !tree) co_return;
  // Read once the wait above is over, so the list has been loaded by then and the search for
  // subfolders normally sees its real contents.
  const auto folders = currentList<PlanningFolder>(*ref, planningFoldersProvider(OptionalId(projectId)));
  const QString message = planningFolderHasContents(*ref, projectId, *folder, folders)
                              ? QStringLiteral("Delete ") + quoted(title) +
                                    QStringLiteral(" and everything inside it? This cannot be undone.")
                              : QStringLiteral("Delete ") + quoted(title) + QStringLiteral("? This cannot be undone.");
  // The action owns a copy of the record, so it does not rely on this coroutine's locals while the
  // question is open.
  const PlanningFolder doomed = *folder;
  // A failed deletion shows as a snack from confirmThenRun. Only a failure to load the folder list
  // above reaches the user action that started this flow.
  auto confirm = confirmThenRun(tree, QStringLiteral("Delete Folder"), message,
                                [ref, doomed] { return tree_services::deletePlanningFolder(*ref, doomed); });
  co_await std::move(confirm);
}

}  // namespace
}  // namespace project_tree_commands

// Gives the place after the last page of the same matter, or 0 when there is none. With back pages
// at 2 and 5 and a front page at 9, a new back page gets 6 and a new front page gets 10. The
// search starts from the first matching page's own order and not from 0, so a single page at -3
// gives -2.
std::int64_t initialMatterSortOrder(const std::vector<FrontMatterPage>& pages, bool backMatter) {
  std::optional<std::int64_t> highest;
  for (const auto& page : pages)
    if ((page.placement == BookMatterPlacement::back) == backMatter)
      highest = std::max(highest.value_or(page.sortOrder), page.sortOrder);
  return highest ? *highest + 1 : 0;
}

// Only a reference is kept, and menu entries capture this object, so the tree has to outlive both.
ProjectTreeCommands::ProjectTreeCommands(ProjectTreeHost& tree) : m_tree(tree) {}

QWidget* ProjectTreeCommands::anchor() const { return &m_tree; }

// Two layers of optional are folded into one: the outer is empty while the project has not loaded,
// the inner when no project is open. Callers treat both as "no project". The result is a copy, so
// it stays as it was if the provider changes later.
std::optional<Project> ProjectTreeCommands::currentProject() const {
  const auto& loaded = m_tree.ref().read(initialLoadProvider);
  return loaded.value ? *loaded.value : std::nullopt;
}

// Without a project the manuscript section is called "Books", the same fallback
// sectionCreateEntries uses for its entries.
QString ProjectTreeCommands::sectionTitle(TreeSection section) const {
  if (section == TreeSection::books) {
    const auto project = currentProject();
    return project && project->type == ProjectType::screenplay ? QStringLiteral("Scripts") : QStringLiteral("Books");
  }
  return section == TreeSection::world ? QStringLiteral("World Building") : QStringLiteral("Planning");
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// owner. Nobody has to await it, as confirmThenRun shows a failure of the action itself.
void ProjectTreeCommands::startConfirmDelete(QString title, QString message, std::function<QCoro::Task<void>()> action) {
  project_tree_commands::confirmThenRun(&m_tree, std::move(title), std::move(message), std::move(action));
}

// Describes the context menu of one row. A case that misses an id or record it needs breaks out
// early and adds nothing; if no feature adds anything either, the list stays empty and
// showContextMenu opens no menu. `index` is used only during this call, to count a world node's
// children, because the model may change before an entry is clicked.
std::vector<TreeMenuEntry> ProjectTreeCommands::menuEntriesFor(TreeSection section, const QModelIndex& index,
                                                               const WSNode& node) {
  using namespace project_tree_commands;
  const TreePtr tree(&m_tree);
  const RefPtr ref = m_tree.ref().shared_from_this();
  // Entries capture this copy or values taken from it, never `node`, which belongs to the model
  // and may be gone when the entry runs.
  const WSNode n = node;
  std::vector<TreeMenuEntry> entries;
  const auto open = [this, n] { m_tree.openTab(n); };
  switch (node.kind) {
    case WSKind::book: {
      if (!n.id) break;
      const Uuid id = *n.id;
      entries.push_back(item("Open", "open_in_new", open));
      entries.push_back(item("Preview…", "phone_iphone", [this, id] { previewBook(id); }));
      // The book is looked up when the entry runs, not when the menu is built, so the formatting
      // opens with its current record. A book deleted meanwhile is not found and nothing happens.
      entries.push_back(item("Formatting Theme…", "auto_stories", [this, tree, ref, id] {
        const auto project = currentProject();
        if (!project || !project->books) return;
        for (const auto& book : *project->books)
          if (book.id == id) {
            startUserAction(tree, QStringLiteral("opening formatting theme"),
                            tree_services::bookFormat(tree, *ref, book));
            return;
          }
      }));
      entries.push_back(item("New Draft", "draw", [tree, ref, id] {
        startUserAction(tree, QStringLiteral("creating draft"), ignoreResult(NewDraftDialog::show(tree, *ref, id)));
      }));
      entries.push_back(item("Rename Book", "edit", [tree, ref, id, title = n.title] {
        startUserAction(tree, QStringLiteral("renaming book"), ignoreResult(RenameBookDialog::show(tree, *ref, id, title)));
      }));
      entries.push_back(divider());
      entries.push_back(item("Delete Book", "delete", [this, n] { deleteBook(n); }));
      break;
    }
    case WSKind::draft: {
      if (!n.id) break;
      const Uuid id = *n.id;
      // The active draft gets no such entry, since setting it active again would change nothing.
      if (!n.isActive)
        entries.push_back(item("Set Active", "check", [tree, ref, id] {
          startUserAction(tree, QStringLiteral("setting draft active"), ProjectActions::setDraftActive(*ref, id));
        }));
      entries.push_back(item("New Chapter", "add", [tree, ref, id] {
        startUserAction(tree, QStringLiteral("creating chapter"), ignoreResult(NewChapterDialog::show(tree, *ref, id)));
      }));
      entries.push_back(item("New Part", "bookmarks", [tree, ref, id] {
        startUserAction(tree, QStringLiteral("creating part"), ignoreResult(NewPartDialog::show(tree, *ref, id)));
      }));
      // Corkboard and plot grid are two views of the same draft: both tabs have the draft's id as
      // their target and differ in kind and title prefix. They are opened by kind, as the draft's
      // node alone could not say which of the two is meant.
      entries.push_back(item("Open Corkboard", "dashboard", [tree, id, title = n.title] {
        openCreatedTab(tree, WorkspaceTabKind::corkboard, id, QStringLiteral("Corkboard — ") + title);
      }));
      entries.push_back(item("Open Plot Grid", "grid_on", [tree, id, title = n.title] {
        openCreatedTab(tree, WorkspaceTabKind::plotGrid, id, QStringLiteral("Plot Grid — ") + title);
      }));
      entries.push_back(item("Rename Draft", "edit", [tree, ref, id, title = n.title] {
        startUserAction(tree, QStringLiteral("renaming draft"), ignoreResult(RenameDraftDialog::show(tree, *ref, id, title)));
      }));
      entries.push_back(divider());
      entries.push_back(item("Delete Draft", "delete", [this, n] { deleteNode(n); }));
      break;
    }
    case WSKind::part: {
      if (!n.id) break;
      const Uuid id = *n.id;
      // Creating a chapter in a part takes the draft's id as well as the part's. The node may lack
      // it, and then the entry does nothing.
      entries.push_back(item("New Chapter", "add", [tree, ref, n, id] {
        if (!n.draftId) return;
        startUserAction(tree, QStringLiteral("creating chapter"), ProjectActions::createChapterInPart(*ref, *n.draftId, id));
      }));
      // Both directions are offered for every part, also the first and the last; movePart does
      // nothing when there is no neighbour on that side.
      entries.push_back(item("Move Up", "arrow_upward", [this, n] { movePart(n, true); }));
      entries.push_back(item("Move Down", "arrow_downward", [this, n] { movePart(n, false); }));
      // The node has no subtitle, so it is looked up in the loaded project for the rename dialog
      // to start with. Books, drafts and parts may each be absent, and an empty list stands in for
      // a missing one. It is read when the menu is built and stays empty if the part is not found.
      std::optional<QString> subtitle;
      if (const auto project = currentProject(); project && project->books)
        for (const auto& book : *project->books)
          for (const auto& draft : book.drafts ? *book.drafts : std::vector<Draft>{})
            for (const auto& part : draft.parts ? *draft.parts : std::vector<BookPart>{})
              if (part.id == id) subtitle = part.subtitle;
      entries.push_back(item("Rename Part", "edit", [tree, ref, id, title = n.title, subtitle] {
        startUserAction(tree, QStringLiteral("renaming part"),
                        ignoreResult(RenamePartDialog::show(tree, *ref, id, title, subtitle)));
      }));
      entries.push_back(divider());
      entries.push_back(item("Delete Part", "delete", [this, ref, id, title = n.title] {
        startConfirmDelete(QStringLiteral("Delete Part"),
                           QStringLiteral("Delete ") + quoted(title) +
                               QStringLiteral("? Its chapters move out of the part (they are not deleted)."),
                           [ref, id] { return ProjectActions::deletePart(*ref, id); });
      }));
      break;
    }
    case WSKind::chapter: {
      if (!n.id) break;
      const Uuid id = *n.id;
      entries.push_back(item("Open", "open_in_new", open));
      entries.push_back(item("New Scene", "add", [tree, ref, id] {
        startUserAction(tree, QStringLiteral("creating scene"), ignoreResult(NewSceneDialog::show(tree, *ref, id)));
      }));
      entries.push_back(item("Rename", "edit", [tree, ref, id, title = n.title] {
        startUserAction(tree, QStringLiteral("renaming chapter"), ignoreResult(RenameChapterDialog::show(tree, *ref, id, title)));
      }));
      // The dialog needs the draft the chapter belongs to, so a chapter node without one gets no
      // such entry.
      if (n.draftId)
        entries.push_back(item("Move to Part…", "drive_file_move", [tree, ref, id, draft = *n.draftId] {
          startUserAction(tree, QStringLiteral("moving chapter"), ignoreResult(MoveToPartDialog::show(tree, *ref, id, draft)));
        }));
      entries.push_back(divider());
      entries.push_back(item("Delete", "delete", [this, n] { deleteNode(n); }));
      break;
    }
    case WSKind::scene: {
      if (!n.id) break;
      const Uuid id = *n.id;
      entries.push_back(item("Open", "open_in_new", open));
      entries.push_back(item("Rename", "edit", [tree, ref, id, title = n.title] {
        startUserAction(tree, QStringLiteral("renaming scene"), ignoreResult(RenameSceneDialog::show(tree, *ref, id, title)));
      }));
      entries.push_back(divider());
      entries.push_back(item("Delete", "delete", [this, n] { deleteNode(n); }));
      break;
    }
    case WSKind::frontMatter:
    // Front and back matter share this entry; addCustomPage tells them apart by the node's kind.
    case WSKind::backMatter: entries.push_back(item("Add Page", "note_add", [this, n] { addCustomPage(n); })); break;
    case WSKind::customPage:
      entries.push_back(item("Edit", "edit", [this, n] { editCustomPage(n); }));
      entries.push_back(divider());
      entries.push_back(item("Delete", "delete", [this, n] { deleteCustomPage(n); }));
      break;
    case WSKind::pictureBook:
      entries.push_back(item("Open", "open_in_new", open));
      entries.push_back(item("New Page", "note_add", [tree, ref, n] {
        if (n.id) addPictureBookPageFlow(tree, ref, *n.id, n.title);
      }));
      break;
    case WSKind::pictureBookPage:
      entries.push_back(item("Open", "open_in_new", open));
      entries.push_back(divider());
      entries.push_back(item("Delete Page", "delete_outline", [this, n] { deleteNode(n); }));
      break;
    case WSKind::comicBook:
    case WSKind::screenplayProject: entries.push_back(item("Open", "open_in_new", open)); break;
    case WSKind::screenplayDocument: {
      entries.push_back(item("Open", "open_in_new", open));
      // A screenplay that is not an episode of a season stops here with "Open" alone. What follows
      // needs the episode record and the project's id.
      if (!n.episode || !n.projectId) break;
      const ScreenplayEpisode episode = *n.episode;
      const Uuid projectId = *n.projectId;
      entries.push_back(item("Edit Episode Details", "edit", [tree, ref, projectId, episode] {
        startUserAction(tree, QStringLiteral("editing episode"), dropAnswer(EditEpisodeDialog::show(tree, *ref, projectId, episode)));
      }));
      // Episodes are numbered from 0 within their season, so `count` gives the last place. With
      // three episodes, order 0 gets only "Move Later" (0 < 2), order 1 gets both, and order 2
      // only "Move Earlier". If the season is not found, the count stays 0 and "Move Later" is
      // never offered, as no order from 0 up is below -1.
      std::int64_t count = 0;
      if (const auto project = currentProject(); project && project->screenplaySeasons)
        for (const auto& season : *project->screenplaySeasons)
          if (season.id == episode.seasonId) {
            count = season.episodes ? std::int64_t(season.episodes->size()) : 0;
            break;
          }
      if (episode.sortOrder > 0)
        entries.push_back(item("Move Earlier", "arrow_upward", [tree, ref, projectId, episode] {
          startUserAction(tree, QStringLiteral("moving episode"),
                          tree_services::moveEpisode(*ref, episode.id, projectId, episode.sortOrder - 1));
        }));
      if (episode.sortOrder < count - 1)
        entries.push_back(item("Move Later", "arrow_downward", [tree, ref, projectId, episode] {
          startUserAction(tree, QStringLiteral("moving episode"),
                          tree_services::moveEpisode(*ref, episode.id, projectId, episode.sortOrder + 1));
        }));
      entries.push_back(divider());
      entries.push_back(item("Delete Episode", "delete", [this, n] { deleteNode(n); }));
      break;
    }
    case WSKind::screenplaySeason: {
      if (!n.season || !n.projectId) break;
      const ScreenplaySeason season = *n.season;
      const Uuid projectId = *n.projectId;
      entries.push_back(item("New Episode", "add", [tree, ref, projectId, season] {
        // Counted in the season as it was copied when the menu was built.
        const auto count = season.episodes ? std::int64_t(season.episodes->size()) : 0;
        startUserAction(tree, QStringLiteral("creating episode"), newEpisodeFlow(tree, ref, projectId, season.id, count));
      }));
      entries.push_back(item("Edit Season", "edit", [tree, ref, projectId, season] {
        startUserAction(tree, QStringLiteral("editing season"), dropAnswer(EditSeasonDialog::show(tree, *ref, projectId, season)));
      }));
      // The same rule as for episodes, now within the project: with two seasons, order 0 may move
      // to 1 and order 1 to 0. Without a loaded project the count is 0, which leaves out "Move
      // Later".
      const auto project = currentProject();
      const std::int64_t count =
          project && project->screenplaySeasons ? std::int64_t(project->screenplaySeasons->size()) : 0;
      if (season.sortOrder > 0)
        entries.push_back(item("Move Earlier", "arrow_upward", [tree, ref, projectId, season] {
          startUserAction(tree, QStringLiteral("moving season"),
                          tree_services::moveSeason(*ref, projectId, season.id, season.sortOrder - 1));
        }));
      if (season.sortOrder < count - 1)
        entries.push_back(item("Move Later", "arrow_downward", [tree, ref, projectId, season] {
          startUserAction(tree, QStringLiteral("moving season"),
                          tree_services::moveSeason(*ref, projectId, season.id, season.sortOrder + 1));
        }));
      entries.push_back(divider());
      entries.push_back(item("Delete Season", "delete", [this, n] { deleteNode(n); }));
      break;
    }
    case WSKind::world: {
      if (!n.isFolder) entries.push_back(item("Open", "open_in_new", open));
      // The number of children becomes the sort order of a node added here: under a node with
      // three children, numbered 0 to 2, the new one gets 3.
      const int childCount = m_tree.model(section)->rowCount(index);
      for (auto& e : worldAddEntries(n, childCount)) entries.push_back(std::move(e));
      if (n.isFolder) entries.push_back(item("Rename", "edit", [this, n] { renameWorldFolder(n); }));
      entries.push_back(divider());
      entries.push_back(item("Delete", "delete", [this, n] { deleteWorldNode(n); }));
      break;
    }
    case WSKind::planningCat:
    case WSKind::planningFolder: {
      if (!n.planningCat) break;
      const WSPlanningCat cat = *n.planningCat;
      // The empty value stands for the category itself, so the same two create entries work for a
      // category row and for a folder row.
      const std::optional<Uuid> folder = n.kind == WSKind::planningFolder ? n.id : std::nullopt;
      // Without this, a folder node that has no id would be taken for its category, and new items
      // would land at the top instead of in the folder.
      if (n.kind == WSKind::planningFolder && !folder) break;
      entries.push_back(item("Add Folder", "create_new_folder", [this, cat, folder] { addPlanningFolder(cat, folder); }));
      entries.push_back(item(createLabel(cat), "add", [this, cat, folder] { createPlanning(cat, folder); }));
      if (n.kind == WSKind::planningFolder) {
        entries.push_back(item("Rename", "edit", [this, n] { renamePlanning(n); }));
        entries.push_back(divider());
        entries.push_back(item("Delete", "delete", [this, n] { deletePlanning(n); }));
      }
      break;
    }
    case WSKind::mindMap:
    case WSKind::researchBoard:
    case WSKind::plot:
    case WSKind::note:
    case WSKind::timeline:
      entries.push_back(item("Open", "open_in_new", open));
      // Whether a kind renames from the tree is set in its look, so this stays in step with
      // renamePlanning, which tests the same flag.
      if (renamable(n.kind)) entries.push_back(item("Rename", "edit", [this, n] { renamePlanning(n); }));
      entries.push_back(divider());
      entries.push_back(item("Delete", "delete", [this, n] { deletePlanning(n); }));
      break;
    case WSKind::registered:
      if (n.isOpenable()) entries.push_back(item("Open", "open_in_new", open));
      break;
  }
  // What features add to rows of this kind from their own folders.
  if (node.id) {
    const Uuid id = *node.id;
    for (const TreeMenuAddition* added : registeredTreeMenuEntries(treeRowKindName(node))) {
      // The function and the text are copied out of the registry's entry, so the menu entry does
      // not depend on that registration still being there when it is clicked.
      const auto run = added->run;
      const QString doing = added->doing;
      entries.push_back(item(added->label, added->icon, [tree, ref, run, doing, id] {
        startUserAction(tree, doing, run(QPointer<QWidget>(tree.data()), ref, id));
      }));
    }
  }
  return entries;
}

// Serves both the section menu, with no parent and a count of 0, and a world row, with that row as
// the parent. It gives "Add Folder" and a submenu of node types sorted into groups.
std::vector<TreeMenuEntry> ProjectTreeCommands::worldAddEntries(const std::optional<WSNode>& parent, int childCount) {
  using namespace project_tree_commands;
  struct Type {
    WorldNodeType type;
    const char* label;
    const char* icon;
  };
  struct Group {
    const char* label;
    std::vector<Type> types;
  };
  using T = WorldNodeType;
  // Groups and types appear in the menu in the order of this table. A WorldNodeType without a row
  // here can't be chosen under "Add Node", so a new type needs one. The "&" is written plainly, as
  // buildMenu doubles it.
  const Group groups[] = {
      {"Characters & Society",
       {{T::character, "Character", "person"}, {T::culture, "Culture", "theater_comedy"}, {T::religion, "Religion", "church"},
        {T::government, "Government", "account_balance"}, {T::education, "Education", "school"},
        {T::language, "Language", "language"}, {T::sport, "Sport", "sports_basketball"}}},
      {"Places",
       {{T::location, "Location", "location_on"}, {T::business, "Business", "business"},
        {T::transportation, "Transportation", "directions_car"}}},
      {"Nature",
       {{T::species, "Species", "category"}, {T::flora, "Flora", "grass"}, {T::fauna, "Fauna", "pets"},
        {T::food, "Food", "restaurant"}}},
      {"History & Events",
       {{T::historicalEvent, "Historical Event", "history"}, {T::war, "War", "military_tech"},
        {T::time, "Time", "access_time"}}},
      {"Items & Magic",
       {{T::magic, "Magic", "auto_stories"}, {T::weapon, "Weapon", "gavel"}, {T::armor, "Armor", "shield"},
        {T::commerce, "Commerce", "shopping_cart"}}},
  };
  std::vector<TreeMenuEntry> entries;
  entries.push_back(item("Add Folder", "create_new_folder",
                         [this, parent, childCount] { addWorldNode(parent, childCount, true, std::nullopt); }));
  std::vector<TreeMenuEntry> groupEntries;
  for (const auto& group : groups) {
    // Each type becomes an entry such as "Add Culture", and choosing it calls addWorldNode with
    // T::culture, which the dialog then shows as preselected.
    std::vector<TreeMenuEntry> typeEntries;
    for (const auto& t : group.types)
      typeEntries.push_back(item(QStringLiteral("Add ") + QString::fromUtf8(t.label), QString::fromLatin1(t.icon),
                                 [this, parent, childCount, type = t.type] { addWorldNode(parent, childCount, false, type); }));
    groupEntries.push_back(submenu(QString::fromUtf8(group.label), {}, std::move(typeEntries)));
  }
  entries.push_back(submenu("Add Node", "add", std::move(groupEntries)));
  return entries;
}

// Starts the flow for either a folder or a typed node. The project is tested first so that no
// dialog opens in vain; the flow reads it again after the dialog, because it may have changed by
// then.
void ProjectTreeCommands::addWorldNode(const std::optional<WSNode>& parent, int childCount, bool folder,
                                       std::optional<WorldNodeType> type) {
  if (!currentProject()) return;
  const std::optional<Uuid> parentId = parent ? parent->id : std::nullopt;
  // A child goes after its siblings; at the top level the order is 0.
  const std::int64_t sortOrder = parent ? childCount : 0;
  // The flow's task is dropped as in startConfirmDelete, since the flow shows a failed write
  // itself. For a folder `type` is empty, and the character passed in its place is not used.
  project_tree_commands::addWorldNodeFlow(&m_tree, m_tree.ref().shared_from_this(), parentId, sortOrder, folder,
                                          type.value_or(WorldNodeType::character));
}

// Builds the create menu of a section. Entries read the project again when they run, so one that
// was closed after the menu opened leads to nothing instead of to a write with an old id.
std::vector<TreeMenuEntry> ProjectTreeCommands::sectionCreateEntries(TreeSection section) {
  using namespace project_tree_commands;
  const TreePtr tree(&m_tree);
  const RefPtr ref = m_tree.ref().shared_from_this();
  std::vector<TreeMenuEntry> entries;
  // Planning has no create menu of its own, and showSectionMenu opens nothing for an empty list.
  // Its items are created from the category and folder rows, in menuEntriesFor.
  if (section == TreeSection::planning) return entries;
  if (section == TreeSection::world) {
    entries = worldAddEntries(std::nullopt, 0);
    entries.push_back(divider());
    entries.push_back(item("Manage Templates", "tune", [this, tree, ref] {
      const auto project = currentProject();
      if (project)
        startUserAction(tree, QStringLiteral("opening templates"), tree_services::openTemplateManager(tree, *ref, project->id));
    }));
    return entries;
  }
  const auto project = currentProject();
  // A screenplay project is offered only screenplays and seasons, not the kinds that features
  // registered. Without a project the book entries below are built, and each does nothing until a
  // project is loaded.
  if (project && project->type == ProjectType::screenplay) {
    entries.push_back(item("New Screenplay", "theaters", [this, tree, ref] {
      if (const auto p = currentProject())
        startUserAction(tree, QStringLiteral("creating screenplay"), newScreenplayFlow(tree, ref, p->id));
    }));
    entries.push_back(item("New Season", "layers", [this, tree, ref] {
      const auto p = currentProject();
      if (!p) return;
      // The number of seasons is taken at the click, so a season added since the menu was built is
      // counted.
      const auto count = p->screenplaySeasons ? std::int64_t(p->screenplaySeasons->size()) : 0;
      startUserAction(tree, QStringLiteral("creating season"), dropAnswer(NewSeasonDialog::show(tree, *ref, p->id, count)));
    }));
    return entries;
  }
  entries.push_back(item("New Book", "add", [this, tree, ref] {
    if (const auto p = currentProject())
      startUserAction(tree, QStringLiteral("creating book"), ignoreResult(NewBookDialog::show(tree, *ref, *p)));
  }));
  entries.push_back(item("New Picture Book", "auto_stories", [this, tree, ref] {
    if (const auto p = currentProject())
      startUserAction(tree, QStringLiteral("creating picture book"), newVisualBookFlow(tree, ref, p->id, true));
  }));
  entries.push_back(item("New Comic Book", "view_quilt", [this, tree, ref] {
    if (const auto p = currentProject())
      startUserAction(tree, QStringLiteral("creating comic book"), newVisualBookFlow(tree, ref, p->id, false));
  }));
  entries.push_back(item("New Screenplay", "theaters", [this, tree, ref] {
    if (const auto p = currentProject())
      startUserAction(tree, QStringLiteral("creating screenplay"), newScreenplayFlow(tree, ref, p->id));
  }));
  // Then the kinds features registered; the two above that a feature answers keep their own entry.
  for (const TreeKind* kind : registeredTreeKinds()) {
    if (kind->kind == QLatin1String("pictureBook") || kind->kind == QLatin1String("comicBook")) continue;
    // Name, text and fallback message are copied from the kind, so the entry outlives its
    // registration. registeredKindFlow looks the kind up by name at the click, and if it has gone,
    // fails with `gone` as the message.
    entries.push_back(item(kind->newLabel, kind->icon,
                           [this, tree, ref, name = kind->kind, doing = kind->doing, gone = kindUnavailableText(*kind)] {
      if (const auto p = currentProject())
        startUserAction(tree, doing, registeredKindFlow(tree, ref, p->id, name, gone));
    }));
  }
  return entries;
}

// Turns entries into a menu owned by `parent`; the callers add WA_DeleteOnClose so that closed
// menus don't pile up on the tree. The header is a disabled action, which can be read but not
// chosen.
QMenu* ProjectTreeCommands::buildMenu(const QString& header, const std::vector<TreeMenuEntry>& entries, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("projectTreeMenu"));
  // A menu reads "&" as the mark of a shortcut letter: "Characters & Society" (or a chapter titled
  // "Salt & Iron") would show an underlined letter instead of the ampersand.
  const auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
  // Upper case comes before the doubling of "&", so a chapter titled "Salt & Iron" is passed on as
  // "SALT && IRON" and shown as "SALT & IRON".
  auto* title = menu->addAction(shown(header.toUpper()));
  title->setEnabled(false);
  title->setObjectName(QStringLiteral("projectTreeMenuHeader"));
  // A std::function, because it calls itself for submenus. It captures itself and `shown` by
  // reference, which holds because it is only called before buildMenu returns; it must not be
  // captured by the actions' connections.
  std::function<void(QMenu*, const std::vector<TreeMenuEntry>&)> fill = [&fill, &shown](QMenu* into,
                                                                                const std::vector<TreeMenuEntry>& list) {
    for (const auto& entry : list) {
      switch (entry.type) {
        case TreeMenuEntry::Type::divider: into->addSeparator(); break;
        case TreeMenuEntry::Type::submenu: {
          QMenu* sub = into->addMenu(shown(entry.label));
          if (!entry.icon.isEmpty()) sub->setIcon(materialIcon(entry.icon, QColor(0x4A4B6A), 18));
          fill(sub, entry.children);
          break;
        }
        case TreeMenuEntry::Type::action: {
          QAction* action = into->addAction(materialIcon(entry.icon, QColor(0x4A4B6A), 18), shown(entry.label));
          // Copied, because popup() returns at once and the caller's entries are destroyed while
          // the menu is still open.
          const auto run = entry.action;
          // The menu closes first; the entry runs once it is gone.
          QObject::connect(action, &QAction::triggered, into, [run] { QTimer::singleShot(0, [run] { run(); }); });
          break;
        }
      }
    }
  };
  fill(menu, entries);
  return menu;
}

// An index without a node, or a node without entries, opens no menu.
void ProjectTreeCommands::showContextMenu(TreeSection section, const QModelIndex& index, const QPoint& globalPos) {
  const WSNode* node = m_tree.model(section)->payload(index);
  if (!node) return;
  auto entries = menuEntriesFor(section, index, *node);
  if (entries.empty()) return;
  QMenu* menu = buildMenu(node->title, entries, &m_tree);
  // popup() does not wait for the menu to close, so the menu has to be on the heap and delete
  // itself.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

void ProjectTreeCommands::showSectionMenu(TreeSection section, const QPoint& globalPos) {
  auto entries = sectionCreateEntries(section);
  if (entries.empty()) return;
  QMenu* menu = buildMenu(sectionTitle(section), entries, &m_tree);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// Deletes the selected row through the same methods as its menu, so the same questions are asked.
// Parts, custom pages, picture book pages, seasons and episodes are not handled here and can be
// deleted only from their menus.
void ProjectTreeCommands::deleteSelected() {
  const auto selected = m_tree.selectedVisibleNode();
  if (!selected) return;
  const WSNode* node = m_tree.model(selected->section)->payload(selected->index);
  if (!node || !node->id) return;
  // Tested before the switch so that a new planning kind works here without a case of its own.
  if (treeNodeIsPlanningItem(node->kind)) return deletePlanning(*node);
  switch (node->kind) {
    case WSKind::book: deleteBook(*node); break;
    case WSKind::draft:
    case WSKind::chapter:
    case WSKind::scene: deleteNode(*node); break;
    case WSKind::world: deleteWorldNode(*node); break;
    case WSKind::planningFolder: deletePlanning(*node); break;
    default: break;
  }
}

// Takes the record behind the selected row and leaves it to renameNode to decide whether its kind
// can be renamed.
void ProjectTreeCommands::renameSelected() {
  const auto selected = m_tree.selectedVisibleNode();
  if (!selected) return;
  const WSNode* node = m_tree.model(selected->section)->payload(selected->index);
  if (!node || !node->id) return;
  renameNode(*node);
}

// Picks the dialog by the kind of row. World nodes are renamed here only if they are folders, and
// kinds without a case, parts among them, are ignored; a part's rename needs its subtitle too and
// is built in menuEntriesFor.
void ProjectTreeCommands::renameNode(const WSNode& node) {
  using namespace project_tree_commands;
  const TreePtr tree(&m_tree);
  const RefPtr ref = m_tree.ref().shared_from_this();
  if (!node.id) return;
  const Uuid id = *node.id;
  // Each planning kind says itself whether it renames here.
  if (treeNodeIsPlanningItem(node.kind)) return renamePlanning(node);
  switch (node.kind) {
    case WSKind::book:
      startUserAction(tree, QStringLiteral("renaming book"), ignoreResult(RenameBookDialog::show(tree, *ref, id, node.title)));
      break;
    case WSKind::draft:
      startUserAction(tree, QStringLiteral("renaming draft"), ignoreResult(RenameDraftDialog::show(tree, *ref, id, node.title)));
      break;
    case WSKind::chapter:
      startUserAction(tree, QStringLiteral("renaming chapter"),
                      ignoreResult(RenameChapterDialog::show(tree, *ref, id, node.title)));
      break;
    case WSKind::scene:
      startUserAction(tree, QStringLiteral("renaming scene"), ignoreResult(RenameSceneDialog::show(tree, *ref, id, node.title)));
      break;
    case WSKind::world:
      if (node.isFolder) renameWorldFolder(node);
      break;
    case WSKind::planningFolder: renamePlanning(node); break;
    default: break;
  }
}

// Asks and deletes for the kinds that need no lookup first. What the deletion needs is copied out
// of the node before the question, since the node belongs to the model and the question may stay
// open for long.
void ProjectTreeCommands::deleteNode(const WSNode& node) {
  using namespace project_tree_commands;
  const RefPtr ref = m_tree.ref().shared_from_this();
  const TreePtr tree(&m_tree);
  if (!node.id) return;
  const Uuid id = *node.id;
  const QString title = node.title;
  switch (node.kind) {
    case WSKind::draft:
      startConfirmDelete(QStringLiteral("Delete Draft"),
                         QStringLiteral("Delete ") + quoted(title) +
                             QStringLiteral(" and all its chapters and scenes? This cannot be undone."),
                         [ref, id, title] { return ProjectActions::deleteDraft(*ref, id, title); });
      break;
    case WSKind::chapter:
      startConfirmDelete(QStringLiteral("Delete Chapter"),
                         QStringLiteral("Delete ") + quoted(title) + QStringLiteral(" and all its scenes? This cannot be undone."),
                         [ref, id, title] { return ProjectActions::deleteChapter(*ref, id, title); });
      break;
    case WSKind::scene:
      startConfirmDelete(QStringLiteral("Delete Scene"), QStringLiteral("Delete ") + quoted(title) + QStringLiteral("? This cannot be undone."),
                         [ref, id, title] { return ProjectActions::deleteScene(*ref, id, title); });
      break;
    // Seasons and episodes go through confirmThenRunReported, so a failed deletion is reported by
    // the user action. The other kinds here use startConfirmDelete and its "Error: " snack. The id
    // comes from the season record, and the node needs its project too.
    case WSKind::screenplaySeason: {
      if (!node.projectId || !node.season) return;
      const Uuid projectId = *node.projectId;
      const Uuid seasonId = node.season->id;
      startUserAction(tree, QStringLiteral("deleting season"),
                      confirmThenRunReported(tree, QStringLiteral("Delete season?"),
                                             QStringLiteral("This permanently deletes ") + node.season->name +
                                                 QStringLiteral(", every episode, and every screenplay it contains."),
                                             [ref, projectId, seasonId] {
                                               return tree_services::deleteSeason(*ref, projectId, seasonId);
                                             }));
      break;
    }
    case WSKind::screenplayDocument: {
      if (!node.projectId || !node.episode) return;
      const Uuid projectId = *node.projectId;
      const Uuid episodeId = node.episode->id;
      startUserAction(tree, QStringLiteral("deleting episode"),
                      confirmThenRunReported(tree, QStringLiteral("Delete episode?"),
                                             QStringLiteral("This permanently deletes ") + node.episode->title +
                                                 QStringLiteral(" and its screenplay."),
                                             [ref, projectId, episodeId] {
                                               return tree_services::deleteEpisode(*ref, episodeId, projectId);
                                             }));
      break;
    }
    case WSKind::pictureBookPage: {
      if (!node.pictureBookId) return;
      const Uuid bookId = *node.pictureBookId;
      startConfirmDelete(QStringLiteral("Delete page?"),
                         QStringLiteral("This removes ") + title + QStringLiteral(" and all of its illustrations and text blocks."),
                         [tree, ref, bookId, id]() -> QCoro::Task<void> {
                           // The outer lambda only starts this inner one, which captures nothing
                           // and takes everything as parameters. Parameters are copied into the
                           // coroutine's frame, while captures stay in the lambda object and would
                           // dangle if that object went away during a wait.
                           return [](TreePtr tree, RefPtr ref, Uuid bookId, Uuid id) -> QCoro::Task<void> {
                             const auto result = co_await tree_services::deletePictureBookPage(*ref, bookId, id);
                             // The deletion may answer with a page. If it does and the tree is
                             // still there, that page is handed to the tab opener for the same
                             // book; with no page there is nothing to show.
                             if (!result || !tree) co_return;
                             ref->read(workspaceTabOpenerProvider)->setPictureBookPage(bookId, *result);
                           }(tree, ref, bookId, id);
                         });
      break;
    }
    default: break;
  }
}

void ProjectTreeCommands::deleteBook(const WSNode& node) {
  if (!node.id) return;
  const auto ref = m_tree.ref().shared_from_this();
  // The project is read before the question, as the deletion names it.
  const auto project = currentProject();
  // With no project loaded, the name and id stay empty and the deletion is still offered, as the
  // book's own id is enough to ask for it.
  const QString projectName = project ? project->name : QString();
  const std::optional<Uuid> projectId = project ? std::optional<Uuid>(project->id) : std::nullopt;
  const Uuid id = *node.id;
  const QString title = node.title;
  startConfirmDelete(QStringLiteral("Delete Book"),
                     QStringLiteral("Delete ") + project_tree_commands::quoted(title) +
                         QStringLiteral(" and all its drafts, chapters, and scenes? This cannot be undone."),
                     [ref, id, title, projectName, projectId] {
                       return ProjectActions::deleteBook(*ref, id, title, projectName, projectId);
                     });
}

// Gives the ids of a draft's parts in the order of their sortOrder, the list that movePart and
// handleDrop rearrange. It is empty when the project, the draft or its parts are not there, so
// callers have to expect that a part they know is missing.
std::vector<Uuid> ProjectTreeCommands::orderedPartIds(const Uuid& draftId) const {
  const auto project = currentProject();
  if (!project || !project->books) return {};
  for (const auto& book : *project->books) {
    if (!book.drafts) continue;
    for (const auto& d : *book.drafts) {
      if (d.id != draftId) continue;
      std::vector<BookPart> parts = d.parts ? *d.parts : std::vector<BookPart>{};
      // Stable, so parts with equal orders keep their order from the project: A at 2, B at 0 and C
      // at 2 give B, A, C on each call.
      std::stable_sort(parts.begin(), parts.end(), [](const BookPart& a, const BookPart& b) { return a.sortOrder < b.sortOrder; });
      std::vector<Uuid> ids;
      for (const auto& p : parts) ids.push_back(p.id);
      return ids;
    }
  }
  return {};
}

// Swaps the part with its neighbour and writes the whole order anew. In A, B, C, moving C up gives
// i = 2 and target = 1, so A, C, B is written.
void ProjectTreeCommands::movePart(const WSNode& node, bool up) {
  if (!node.draftId || !node.id) return;
  std::vector<Uuid> ids = orderedPartIds(*node.draftId);
  const auto at = std::find(ids.begin(), ids.end(), *node.id);
  if (at == ids.end()) return;
  const auto i = std::distance(ids.begin(), at);
  // The difference type is signed, so moving the first part up gives -1, which the next test
  // catches; an unsigned index would wrap round to a huge number.
  const auto target = up ? i - 1 : i + 1;
  if (target < 0 || target >= std::ptrdiff_t(ids.size())) return;
  std::swap(ids[std::size_t(i)], ids[std::size_t(target)]);
  startUserAction(&m_tree, QStringLiteral("moving part"), ProjectActions::reorderParts(m_tree.ref(), std::move(ids)));
}

namespace project_tree_commands {
namespace {

// Gives an empty title when the project is not loaded or lacks the book.
QString bookTitleFor(const std::optional<Project>& project, const Uuid& bookId) {
  if (!project || !project->books) return {};
  for (const auto& book : *project->books)
    if (book.id == bookId) return book.title;
  return {};
}

}  // namespace
}  // namespace project_tree_commands

// Prepares the dialog for a new page. The page types already used are gathered from front and back
// matter together, while the sort order counts only the pages on the side the new one goes to.
// While the list is not loaded, no type counts as used and the order is 0.
void ProjectTreeCommands::addCustomPage(const WSNode& node) {
  if (!node.bookId) return;
  const bool back = node.kind == WSKind::backMatter;
  const auto pages = project_tree_commands::currentList<FrontMatterPage>(m_tree.ref(), frontMatterPagesProvider(*node.bookId));
  std::set<FrontMatterPageType> used;
  for (const auto& page : pages) used.insert(page.pageType);
  NewCustomPageDialog::Options options;
  options.bookId = *node.bookId;
  options.bookTitle = project_tree_commands::bookTitleFor(currentProject(), *node.bookId);
  options.usedPageTypes = std::move(used);
  options.isBackMatter = back;
  options.initialSortOrder = initialMatterSortOrder(pages, back);
  startUserAction(&m_tree, QStringLiteral("adding page"),
                  project_tree_commands::addCustomPageFlow(&m_tree, m_tree.ref().shared_from_this(), std::move(options)));
}

// Opens the same dialog as addCustomPage with the existing page in it. The row's kind does not say
// whether the page is front or back matter, so that is taken from the record's placement. A page
// missing from the loaded list is left alone.
void ProjectTreeCommands::editCustomPage(const WSNode& node) {
  if (!node.bookId || !node.id) return;
  const auto pages = project_tree_commands::currentList<FrontMatterPage>(m_tree.ref(), frontMatterPagesProvider(*node.bookId));
  const auto found = std::find_if(pages.begin(), pages.end(), [&](const FrontMatterPage& p) { return p.id == *node.id; });
  if (found == pages.end()) return;
  NewCustomPageDialog::Options options;
  options.bookId = *node.bookId;
  options.bookTitle = project_tree_commands::bookTitleFor(currentProject(), *node.bookId);
  for (const auto& page : pages) options.usedPageTypes.insert(page.pageType);
  options.isBackMatter = found->placement == BookMatterPlacement::back;
  options.page = *found;
  startUserAction(&m_tree, QStringLiteral("editing page"),
                  project_tree_commands::addCustomPageFlow(&m_tree, m_tree.ref().shared_from_this(), std::move(options)));
}

// The deletion takes the whole page record and the book's title. Both are read before the question
// and copied into the action, because `pages` ends with this method while the question is still
// open.
void ProjectTreeCommands::deleteCustomPage(const WSNode& node) {
  if (!node.bookId || !node.id) return;
  const auto pages = project_tree_commands::currentList<FrontMatterPage>(m_tree.ref(), frontMatterPagesProvider(*node.bookId));
  const auto found = std::find_if(pages.begin(), pages.end(), [&](const FrontMatterPage& p) { return p.id == *node.id; });
  if (found == pages.end()) return;
  const FrontMatterPage page = *found;
  const QString bookTitle = project_tree_commands::bookTitleFor(currentProject(), *node.bookId);
  const auto ref = m_tree.ref().shared_from_this();
  startConfirmDelete(QStringLiteral("Delete Custom Page"),
                     QStringLiteral("Delete ") + project_tree_commands::quoted(node.title) + QStringLiteral("? This cannot be undone."),
                     [ref, page, bookTitle] {
                       return tree_services::deleteMatterPage(*ref, page, bookTitle);
                     });
}

// Previews the active draft, or the first one when none is marked active. A book that has no
// drafts, or that is not in the loaded project, falls through the loop to the snack at the end.
void ProjectTreeCommands::previewBook(const Uuid& bookId) {
  const auto project = currentProject();
  if (project && project->books)
    for (const auto& book : *project->books) {
      if (book.id != bookId || !book.drafts || book.drafts->empty()) continue;
      const auto active = std::find_if(book.drafts->begin(), book.drafts->end(), [](const Draft& d) { return d.isActive; });
      const Draft draft = active != book.drafts->end() ? *active : book.drafts->front();
      const auto ref = m_tree.ref().shared_from_this();
      startUserAction(&m_tree, QStringLiteral("opening preview"),
                      tree_services::previewBook(&m_tree, *ref, book, draft));
      return;
    }
  project_tree_commands::showSnack(&m_tree, QStringLiteral("This book has no drafts to preview."));
}

// The row gives only an id, while the deletion takes the WorldNode itself, so it is looked up in
// the loaded list first. If it is not there, no question is asked.
void ProjectTreeCommands::deleteWorldNode(const WSNode& node) {
  const auto project = currentProject();
  if (!project || !node.id) return;
  const auto nodes = project_tree_commands::currentList<WorldNode>(m_tree.ref(), worldNodesProvider(OptionalId(project->id)));
  const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const WorldNode& w) { return w.id == *node.id; });
  if (found == nodes.end()) return;
  // Copied because `found` points into a local list that is gone before the author answers.
  const WorldNode record = *found;
  const auto ref = m_tree.ref().shared_from_this();
  startConfirmDelete(QStringLiteral("Delete Node"),
                     QStringLiteral("Delete ") + project_tree_commands::quoted(node.title) + QStringLiteral("? This cannot be undone."),
                     [ref, record] { return tree_services::deleteWorldNode(*ref, record); });
}

// Looks the record up as deleteWorldNode does. Callers pass folders only; the test for that is in
// menuEntriesFor and renameNode, not here.
void ProjectTreeCommands::renameWorldFolder(const WSNode& node) {
  const auto project = currentProject();
  if (!project || !node.id) return;
  const auto nodes = project_tree_commands::currentList<WorldNode>(m_tree.ref(), worldNodesProvider(OptionalId(project->id)));
  const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const WorldNode& w) { return w.id == *node.id; });
  if (found == nodes.end()) return;
  const auto ref = m_tree.ref().shared_from_this();
  startUserAction(&m_tree, QStringLiteral("renaming folder"),
                  tree_services::renameWorldFolder(&m_tree, *ref, *found));
}

// Fixes the project's id before the dialog opens, so the item is created for the project the menu
// was used in.
void ProjectTreeCommands::createPlanning(WSPlanningCat cat, std::optional<Uuid> folder) {
  const auto project = currentProject();
  if (!project) return;
  const auto kind = project_tree_commands::planningKindOfCat(cat);
  // Named "filing" because that is the step whose failure can still arrive here: the dialogs and
  // the flow report failed creations themselves.
  startUserAction(&m_tree, QStringLiteral("filing ") + project_tree_commands::kindNoun(kind),
                  project_tree_commands::createPlanningFlow(&m_tree, m_tree.ref().shared_from_this(), project->id, kind,
                                                            folder));
}

// An empty `parent` means the category itself, as in createPlanning.
void ProjectTreeCommands::addPlanningFolder(WSPlanningCat cat, std::optional<Uuid> parent) {
  const auto project = currentProject();
  if (!project) return;
  startUserAction(&m_tree, QStringLiteral("creating folder"),
                  project_tree_commands::addPlanningFolderFlow(&m_tree, m_tree.ref().shared_from_this(), project->id,
                                                               cat, parent));
}

// Folders come first, as they are renamed through their own record and not through a planning
// kind.
void ProjectTreeCommands::renamePlanning(const WSNode& node) {
  const auto project = currentProject();
  if (!project || !node.id) return;
  const auto ref = m_tree.ref().shared_from_this();
  if (node.kind == WSKind::planningFolder) {
    startUserAction(&m_tree, QStringLiteral("renaming folder"),
                    project_tree_commands::renamePlanningFolderFlow(&m_tree, ref, project->id, *node.id));
    return;
  }
  const auto kind = project_tree_commands::planningKindOf(node.kind);
  // Callers may pass any planning item; the ones whose look forbids renaming are ignored here.
  // renameNode relies on this.
  if (!kind || !planningKindLook(*kind).renamable) return;
  startUserAction(&m_tree, QStringLiteral("renaming ") + project_tree_commands::kindNoun(*kind),
                  tree_services::renamePlanningItem(&m_tree, *ref, *kind, *node.id, project->id));
}

// Folders take their own flow, because their question depends on what they hold and that has to be
// loaded first. For an item, the look of its kind decides whether there is a question at all: an
// empty deleteTitle means none.
void ProjectTreeCommands::deletePlanning(const WSNode& node) {
  using namespace project_tree_commands;
  const auto project = currentProject();
  if (!project || !node.id) return;
  const auto ref = m_tree.ref().shared_from_this();
  const Uuid id = *node.id;
  const Uuid projectId = project->id;
  const QString message = QStringLiteral("Delete ") + quoted(node.title) + QStringLiteral("? This cannot be undone.");
  if (node.kind == WSKind::planningFolder) {
    startUserAction(&m_tree, QStringLiteral("deleting folder"), deletePlanningFolderFlow(&m_tree, ref, projectId, id, node.title));
    return;
  }
  const auto kind = planningKindOf(node.kind);
  if (!kind) return;
  // Tabs are closed by this key, the name of the tab kind and the item's id joined by a colon. It
  // has to match the form the tab opener uses, or the item's tab would stay open.
  const QString tabId = workspaceTabKindName(tabKindOf(*kind)) + QLatin1Char(':') + id.toString();
  // Not a coroutine: it closes the tab, starts the deletion and returns that task. Its captures
  // are therefore read only before it returns, and it can be called directly or kept as the action
  // of a question.
  auto closeThenDelete = [ref, tabId, kind = *kind, id, projectId]() -> QCoro::Task<void> {
    ref->read(workspaceTabOpenerProvider)->closeTab(tabId);
    return tree_services::deletePlanningItem(*ref, kind, id, projectId);
  };
  const QString title = planningKindLook(*kind).deleteTitle;
  if (title.isEmpty()) {
    // Boards and maps go without a question (their editors ask); the tab closes first.
    startUserAction(&m_tree, QStringLiteral("deleting ") + kindNoun(*kind), closeThenDelete());
    return;
  }
  // Here the tab closes only after the author has confirmed, so cancelling leaves it open.
  startConfirmDelete(title, message, closeThenDelete);
}

// Answers whether a drop is allowed and changes nothing. Chapters and parts are judged by
// treeManuscriptDrop alone, the same function handleDrop acts on; planning rows are judged with
// the project's folders, which are an empty list when no project is loaded.
bool ProjectTreeCommands::canDropOn(const WSNode& dragged, const WSNode& target) {
  if (treeNodeIsManuscriptDraggable(dragged)) return treeManuscriptDrop(dragged, target).has_value();
  const auto project = currentProject();
  const auto folders = project ? project_tree_commands::currentList<PlanningFolder>(
                                     m_tree.ref(), planningFoldersProvider(OptionalId(project->id)))
                               : std::vector<PlanningFolder>{};
  return treeCanDropOn(dragged, target, folders);
}

// Carries out a drop. For a planning item the caller should have asked canDropOn first, as only
// manuscript rows and folders are checked again here.
void ProjectTreeCommands::handleDrop(const WSNode& dragged, const WSNode& target) {
  using namespace project_tree_commands;
  if (treeNodeIsManuscriptDraggable(dragged)) {
    const auto drop = treeManuscriptDrop(dragged, target);
    if (!drop) return;
    if (drop->kind == ManuscriptDrop::Kind::partToPlaceOf) {
      const auto before = orderedPartIds(*dragged.draftId);
      const auto after = partOrderAfterDrop(before, drop->draggedId, *drop->partId);
      // A part dropped where it already stands gives the same order, and then nothing is written.
      if (after == before) return;
      startUserAction(&m_tree, QStringLiteral("moving part"), ProjectActions::reorderParts(m_tree.ref(), after));
      return;
    }
    startUserAction(&m_tree, QStringLiteral("moving chapter"),
                    ProjectActions::moveChapterToPart(m_tree.ref(), drop->draggedId, drop->partId));
    return;
  }
  const auto project = currentProject();
  if (!project || !dragged.id) return;
  const auto ref = m_tree.ref().shared_from_this();
  // The place to file under, taken from the row dropped on: it becomes the parent of a folder or
  // the folder of an item.
  const auto destination = treeDropDestination(target);
  if (dragged.kind == WSKind::planningFolder) {
    const auto folders = currentList<PlanningFolder>(*ref, planningFoldersProvider(OptionalId(project->id)));
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const PlanningFolder& f) { return f.id == *dragged.id; });
    // A folder that is no longer in the list, or whose move treeFolderMoveWrites turns down, stays
    // where it is without a write.
    if (found == folders.end() || !treeFolderMoveWrites(*found, destination, folders)) return;
    // The update takes a full record, so a copy is changed in its parentId only and keeps its
    // name, category and the rest.
    PlanningFolder moved = *found;
    moved.parentId = destination;
    startUserAction(&m_tree, QStringLiteral("moving folder"), tree_services::updatePlanningFolder(*ref, moved));
    return;
  }
  const auto kind = planningKindOf(dragged.kind);
  if (!kind) return;
  startUserAction(&m_tree, QStringLiteral("moving ") + kindNoun(*kind),
                  tree_services::moveItemToFolder(*ref, *kind, *dragged.id, project->id, destination));
}

}  // namespace qv
