#include "studio/app/studio_tree_services.h"

#include "platform/core/errors.h"
#include "studio/components/book_formats/book_format_dialog.h"
#include "studio/components/dialogs/entity/new_plot_dialog.h"
#include "studio/components/dialogs/entity/rename_plot_dialog.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/import_export/book_preview_screen.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/planning/world/world_folder_dialogs.h"
#include "studio/planning/world/world_node_template_manager.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/picture_book_actions.h"
#include "studio/providers/plot_actions.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/research_board_provider.h"
#include "studio/providers/world_node_store.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/providers/timeline_provider.h"

#include <QPointer>

namespace qv {

QCoro::Task<void> StudioTreeServices::previewBook(QWidget* anchor, state::SharedRef ref, Book book, Draft draft) {
  return BookPreviewScreen::show(anchor, std::move(ref), std::move(book), std::move(draft));
}

QCoro::Task<void> StudioTreeServices::bookFormat(QWidget* anchor, state::SharedRef ref, Book book) {
  return BookFormatDialog::show(anchor, std::move(ref), std::move(book));
}

QCoro::Task<void> StudioTreeServices::deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  const bool deleted = co_await FrontMatterActions::deletePage(ref, std::move(page), std::move(bookTitle));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the page."));
}

QCoro::Task<std::optional<TreeWorldNodeChoice>> StudioTreeServices::askWorldNode(QWidget* anchor, state::SharedRef ref,
                                                                                 WorldNodeType preselected) {
  const auto answer = co_await NewWorldNodeDialog::show(anchor, *ref, preselected);
  if (!answer) co_return std::nullopt;
  co_return TreeWorldNodeChoice{answer->name, answer->type};
}

QCoro::Task<std::optional<QString>> StudioTreeServices::askWorldFolderName(QWidget* anchor, state::SharedRef ref) {
  return NewWorldFolderDialog::show(anchor, *ref);
}

QCoro::Task<void> StudioTreeServices::createWorldNode(state::SharedRef ref, WorldNode node) {
  co_await WorldBuilderActions::createNode(ref, std::move(node));
}

QCoro::Task<void> StudioTreeServices::deleteWorldNode(state::SharedRef ref, WorldNode node) {
  const bool deleted = co_await WorldBuilderActions::deleteNode(ref, std::move(node));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the node."));
}

QCoro::Task<void> StudioTreeServices::renameWorldFolder(QWidget* anchor, state::SharedRef ref, WorldNode node) {
  co_await RenameWorldFolderDialog::show(anchor, *ref, node);
}

QCoro::Task<void> StudioTreeServices::openTemplateManager(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  return WorldNodeTemplateManager::show(anchor, *ref, projectId, std::nullopt);
}

namespace {

using RefPtr = std::shared_ptr<state::Ref>;

// The project's item of that id from one of the tree's lists (nothing when it is not there).
template <class T, class Family>
QCoro::Task<std::optional<T>> findItem(RefPtr ref, const Family& family, Uuid id, Uuid projectId) {
  auto load = ref->future(family(ListOwnerId(projectId)));
  const std::vector<T> items = co_await std::move(load);
  for (const T& item : items) {
    if (item.id == id) co_return item;
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<TreeCreatedItem>> newPlot(QPointer<QWidget> anchor, RefPtr ref, Uuid projectId) {
  auto ask = NewPlotDialog::show(anchor, *ref);
  const std::optional<NewPlotDialogResult> answer = co_await std::move(ask);
  if (!answer) co_return std::nullopt;
  auto create = PlotActions::createPlot(*ref, NewPlotDialog::toRequest(projectId, *answer));
  const Plot plot = co_await std::move(create);
  co_return TreeCreatedItem{plot.id, plot.name};
}

// Moves one item of a list into a folder (or out of every folder) through its store's update.
template <class T, class Family, class Update>
QCoro::Task<void> moveInto(RefPtr ref, const Family& family, Uuid id, Uuid projectId, std::optional<Uuid> folderId,
                           Update update) {
  auto find = findItem<T>(ref, family, id, projectId);
  std::optional<T> item = co_await std::move(find);
  if (!item) co_return;
  item->folderId = folderId;
  co_await update(*ref, std::move(*item));
}

}  // namespace

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newPlanningItem(QWidget* anchor, state::SharedRef ref,
                                                                                TreePlanningKind kind, Uuid projectId) {
  const RefPtr shared = ref->shared_from_this();
  switch (kind) {
    case TreePlanningKind::mindMap: {
      auto ask = NewMindMapDialog::show(anchor, *shared, projectId);
      const std::optional<MindMap> created = co_await std::move(ask);
      if (!created) co_return std::nullopt;
      co_return TreeCreatedItem{created->id, created->name};
    }
    case TreePlanningKind::plot: {
      auto create = newPlot(anchor, shared, projectId);
      co_return co_await std::move(create);
    }
    case TreePlanningKind::note: {
      auto ask = NewNoteDialog::show(anchor, *shared, projectId);
      const std::optional<Note> created = co_await std::move(ask);
      if (!created) co_return std::nullopt;
      co_return TreeCreatedItem{created->id, created->name};
    }
    case TreePlanningKind::researchBoard: {
      auto ask = NewResearchBoardDialog::show(anchor, *shared, projectId);
      const std::optional<ResearchBoard> created = co_await std::move(ask);
      if (!created) co_return std::nullopt;
      co_return TreeCreatedItem{created->id, created->name};
    }
    default: {
      auto other = ProjectTreeServices::newPlanningItem(anchor, *shared, kind, projectId);
      co_return co_await std::move(other);
    }
  }
}

QCoro::Task<void> StudioTreeServices::renamePlanningItem(QWidget* anchor, state::SharedRef ref, TreePlanningKind kind,
                                                         Uuid id, Uuid projectId) {
  QPointer<QWidget> guard(anchor);
  const RefPtr shared = ref->shared_from_this();
  switch (kind) {
    case TreePlanningKind::mindMap: {
      auto find = findItem<MindMap>(shared, mindMapsProvider, id, projectId);
      const std::optional<MindMap> map = co_await std::move(find);
      if (!map || !guard) co_return;
      co_await RenameMindMapDialog::show(guard, *shared, *map);
      co_return;
    }
    case TreePlanningKind::plot: {
      auto find = findItem<Plot>(shared, plotsProvider, id, projectId);
      const std::optional<Plot> plot = co_await std::move(find);
      if (!plot || !guard) co_return;
      co_await RenamePlotDialog::show(guard, *shared, *plot, projectId);
      co_return;
    }
    case TreePlanningKind::note: {
      auto find = findItem<Note>(shared, notesProvider, id, projectId);
      const std::optional<Note> note = co_await std::move(find);
      if (!note || !guard) co_return;
      co_await RenameNoteDialog::show(guard, *shared, *note);
      co_return;
    }
    case TreePlanningKind::researchBoard: {
      auto find = findItem<ResearchBoard>(shared, researchBoardsProvider, id, projectId);
      const std::optional<ResearchBoard> board = co_await std::move(find);
      if (!board || !guard) co_return;
      co_await RenameResearchBoardDialog::show(guard, *shared, *board);
      co_return;
    }
    default: {
      auto other = ProjectTreeServices::renamePlanningItem(anchor, *shared, kind, id, projectId);
      co_await std::move(other);
    }
  }
}

QCoro::Task<void> StudioTreeServices::deletePlanningItem(state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                                         Uuid projectId) {
  const RefPtr shared = ref->shared_from_this();
  switch (kind) {
    case TreePlanningKind::mindMap: {
      auto find = findItem<MindMap>(shared, mindMapsProvider, id, projectId);
      const std::optional<MindMap> map = co_await std::move(find);
      if (map) co_await MindMapActions::deleteMindMap(*shared, *map);
      co_return;
    }
    case TreePlanningKind::plot:
      co_await PlotActions::deletePlot(*shared, projectId, id);
      co_return;
    case TreePlanningKind::timeline: {
      auto remove = TimelineActions::deleteTimeline(*shared, projectId, id);
      co_await std::move(remove);
      co_return;
    }
    case TreePlanningKind::note: {
      auto find = findItem<Note>(shared, notesProvider, id, projectId);
      const std::optional<Note> note = co_await std::move(find);
      if (note) co_await NoteActions::deleteNote(*shared, *note);
      co_return;
    }
    case TreePlanningKind::researchBoard: {
      auto find = findItem<ResearchBoard>(shared, researchBoardsProvider, id, projectId);
      const std::optional<ResearchBoard> board = co_await std::move(find);
      if (board) co_await ResearchBoardActions::deleteResearchBoard(*shared, *board);
      co_return;
    }
    default: {
      auto other = ProjectTreeServices::deletePlanningItem(*shared, kind, id, projectId);
      co_await std::move(other);
    }
  }
}

QCoro::Task<void> StudioTreeServices::moveItemToFolder(state::SharedRef ref, TreePlanningKind kind, Uuid id,
                                                       Uuid projectId, std::optional<Uuid> folderId) {
  const RefPtr shared = ref->shared_from_this();
  switch (kind) {
    case TreePlanningKind::mindMap:
      co_await moveInto<MindMap>(shared, mindMapsProvider, id, projectId, folderId,
                                 [](state::Ref& r, MindMap m) { return MindMapActions::updateMindMap(r, std::move(m)); });
      co_return;
    case TreePlanningKind::plot:
      co_await moveInto<Plot>(shared, plotsProvider, id, projectId, folderId, [projectId](state::Ref& r, Plot p) {
        return PlotActions::updatePlot(r, projectId, std::move(p));
      });
      co_return;
    case TreePlanningKind::timeline:
      co_await moveInto<Timeline>(shared, timelinesProvider, id, projectId, folderId,
                                  [projectId](state::Ref& r, Timeline t) {
                                    return TimelineActions::updateTimeline(r, projectId, std::move(t));
                                  });
      co_return;
    case TreePlanningKind::note:
      co_await moveInto<Note>(shared, notesProvider, id, projectId, folderId,
                              [](state::Ref& r, Note n) { return NoteActions::updateNote(r, std::move(n)); });
      co_return;
    case TreePlanningKind::researchBoard:
      co_await moveInto<ResearchBoard>(shared, researchBoardsProvider, id, projectId, folderId,
                                       [](state::Ref& r, ResearchBoard b) {
                                         return ResearchBoardActions::updateResearchBoard(r, std::move(b));
                                       });
      co_return;
    default: {
      auto other = ProjectTreeServices::moveItemToFolder(*shared, kind, id, projectId, folderId);
      co_await std::move(other);
    }
  }
}

QCoro::Task<void> StudioTreeServices::moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                 std::int64_t sortOrder) {
  co_await ScreenplayActions::moveSeason(ref, projectId, seasonId, sortOrder);
}

QCoro::Task<void> StudioTreeServices::moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId,
                                                  std::int64_t sortOrder) {
  co_await ScreenplayActions::moveEpisode(ref, projectId, episodeId, sortOrder);
}

QCoro::Task<void> StudioTreeServices::deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) {
  co_await ScreenplayActions::deleteSeason(ref, projectId, seasonId);
}

QCoro::Task<void> StudioTreeServices::deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId) {
  co_await ScreenplayActions::deleteEpisode(ref, projectId, episodeId);
}

QCoro::Task<std::optional<NewTimelineResult>> StudioTreeServices::askNewTimeline(QWidget* anchor, state::SharedRef ref) {
  return NewTimelineDialog::show(anchor, *ref);
}

QCoro::Task<void> StudioTreeServices::addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline) {
  const RefPtr shared = ref->shared_from_this();
  auto add = TimelineActions::addTimeline(*shared, projectId, std::move(timeline));
  co_await std::move(add);
}

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newPictureBook(QWidget* anchor, state::SharedRef ref,
                                                                               Uuid projectId) {
  auto ask = NewPictureBookDialog::show(anchor, ref, projectId);
  const std::optional<PictureBookDocument> created = co_await std::move(ask);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->title};
}

QCoro::Task<std::optional<TreeCreatedItem>> StudioTreeServices::newComicBook(QWidget* anchor, state::SharedRef ref,
                                                                             Uuid projectId) {
  auto ask = NewComicBookDialog::show(anchor, ref, projectId);
  const std::optional<ComicBookDocument> created = co_await std::move(ask);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->title};
}

QCoro::Task<Uuid> StudioTreeServices::addPictureBookPage(state::SharedRef ref, Uuid pictureBookId) {
  return PictureBookActions::appendPage(ref, pictureBookId);
}

QCoro::Task<std::optional<std::optional<Uuid>>> StudioTreeServices::deletePictureBookPage(state::SharedRef ref,
                                                                                           Uuid pictureBookId,
                                                                                           Uuid pageId) {
  return PictureBookActions::removePage(ref, pictureBookId, pageId);
}

state::Override studioTreeServicesOverride() {
  return projectTreeServicesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<ProjectTreeServices> { return std::make_shared<StudioTreeServices>(); });
}

}  // namespace qv
