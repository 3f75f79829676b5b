/*
 * Answers the palette's creation, import and export commands by opening the studio's dialogs and
 * turning their answers into what the palette expects. An override either hands on the dialog's
 * own task, drops its answer through ignoreAnswer, or goes through a helper coroutine that
 * reshapes the answer and, for plots and timelines, also creates the item. The overrides are plain
 * functions returning a task, and the helpers take their own share of the ref, so a helper still
 * waiting on a dialog does not reach back into the object that started it.
 * studioPaletteDialogsOverride puts this implementation behind paletteDialogsProvider.
 */
#include "studio/app/studio_palette_dialogs.h"

#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/new_plot_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/export_dialogs.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/project_export_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/project/project_tree_model.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/plot_actions.h"
#include "studio/providers/timeline_provider.h"
#include "studio/providers/world_node_store.h"

namespace qv {

namespace studio_palette_dialogs {
namespace {

// Turns a task with a result into one without, for commands whose caller needs only to know that
// the dialog is finished. The task is taken by value, so this coroutine owns it until it ends. A
// cancelled dialog and a completed one look the same to the caller, but an exception still passes
// through.
template <class T>
QCoro::Task<void> ignoreAnswer(QCoro::Task<T> shown) {
  co_await std::move(shown);
}

// The New Plot dialog, then the plot made from its answer; a failed create reaches the caller.
QCoro::Task<std::optional<CreatedItem>> createPlot(QWidget* anchor, std::shared_ptr<state::Ref> ref, Uuid projectId) {
  // The task gets a name before it is awaited, here and in createTimeline, which keeps a task
  // temporary out of the co_await expression; fallback_secure_store.cpp tells what g++ 12 does
  // with those.
  auto shown = NewPlotDialog::show(anchor, *ref);
  const std::optional<NewPlotDialogResult> answer = co_await std::move(shown);
  // No answer ends the command here, before anything is sent, and the caller sees an empty result
  // instead of an error.
  if (!answer) co_return std::nullopt;
  // The dialog is not told the project, so its id joins the answer only when the request is built.
  auto created = PlotActions::createPlot(*ref, NewPlotDialog::toRequest(projectId, *answer));
  const Plot plot = co_await std::move(created);
  // Id and name are read from the plot that createPlot returned, not from what was typed in the
  // dialog.
  co_return CreatedItem{plot.id, plot.name};
}

// Only asks for a name and a type and creates nothing; the node itself is made by a separate call
// to createWorldNode. The type returned is the one in the answer, whatever was preselected.
QCoro::Task<std::optional<WorldNodeChoice>> chooseNode(QWidget* anchor, std::shared_ptr<state::Ref> ref,
                                                       WorldNodeType preselected) {
  auto shown = NewWorldNodeDialog::show(anchor, *ref, preselected);
  const std::optional<NewWorldNodeResult> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return WorldNodeChoice{answer->name, answer->type};
}

// The New Timeline dialog, then the timeline built from its answer (no folder) and stored; a failed
// create reaches the caller.
QCoro::Task<std::optional<CreatedItem>> createTimeline(QWidget* anchor, std::shared_ptr<state::Ref> ref, Uuid projectId) {
  auto shown = NewTimelineDialog::show(anchor, *ref);
  const std::optional<NewTimelineResult> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  // The clock is read after the dialog has been answered, so time spent with the dialog open does
  // not make the timestamp older. Taking it from clockProvider lets an override of that provider
  // decide the time.
  const Timeline timeline = newWorkspaceTimeline(std::nullopt, projectId, *answer, ref->read(clockProvider)->now());
  auto created = TimelineActions::addTimeline(*ref, projectId, timeline);
  const Timeline stored = co_await std::move(created);
  // Reports the timeline that addTimeline gave back rather than the local one passed to it, so the
  // caller gets the stored id and name.
  co_return CreatedItem{stored.id, stored.name};
}

// The creation commands open the entity dialogs, each of which writes and reports its own errors.
class StudioPaletteDialogs : public PaletteDialogs {
 public:
  // Keeps a share of the ref, so the ref lives at least as long as this object and can be
  // dereferenced in each override without a null check, provided the caller passes a non-null one.
  explicit StudioPaletteDialogs(std::shared_ptr<state::Ref> ref) : m_ref(std::move(ref)) {}

  QCoro::Task<void> newProject(QWidget* anchor) override { return ignoreAnswer(NewProjectDialog::show(anchor, *m_ref)); }
  QCoro::Task<void> newScreenplay(QWidget* anchor, Uuid projectId) override {
    return ignoreAnswer(NewScreenplayDialog::show(anchor, *m_ref, projectId));
  }
  QCoro::Task<void> newBook(QWidget* anchor, Project project) override {
    // The project is already this call's own copy, so it is moved on instead of being copied
    // again.
    return ignoreAnswer(NewBookDialog::show(anchor, *m_ref, std::move(project)));
  }
  QCoro::Task<void> newDraft(QWidget* anchor, Uuid bookId) override {
    return ignoreAnswer(NewDraftDialog::show(anchor, *m_ref, bookId));
  }
  QCoro::Task<void> newChapter(QWidget* anchor, Uuid draftId) override {
    return ignoreAnswer(NewChapterDialog::show(anchor, *m_ref, draftId));
  }
  QCoro::Task<void> newPart(QWidget* anchor, Uuid draftId) override {
    return ignoreAnswer(NewPartDialog::show(anchor, *m_ref, draftId));
  }
  QCoro::Task<void> newScene(QWidget* anchor, Uuid chapterId) override {
    return ignoreAnswer(NewSceneDialog::show(anchor, *m_ref, chapterId));
  }
  QCoro::Task<void> newTask(QWidget* anchor) override { return ignoreAnswer(NewTaskDialog::show(anchor, *m_ref)); }
  QCoro::Task<void> newNote(QWidget* anchor, Uuid projectId) override {
    return ignoreAnswer(NewNoteDialog::show(anchor, *m_ref, projectId));
  }

  QCoro::Task<std::optional<CreatedItem>> newPlot(QWidget* anchor, Project project) override {
    // Only the id of the project is needed. The result is kept here, unlike in the commands above,
    // so the palette can tell a cancelled dialog from a created plot and knows which plot it was.
    return createPlot(anchor, m_ref, project.id);
  }

  // Picture and comic books are only created here; the tree opens them.
  QCoro::Task<void> newPictureBook(QWidget* anchor, Uuid projectId) override {
    // Hands over the shared pointer itself where most entity dialogs above get a plain reference.
    // The created book is dropped by ignoreAnswer.
    return ignoreAnswer(NewPictureBookDialog::show(anchor, m_ref, projectId));
  }
  QCoro::Task<void> newComicBook(QWidget* anchor, Uuid projectId) override {
    return ignoreAnswer(NewComicBookDialog::show(anchor, m_ref, projectId));
  }

  // The planning areas' commands.
  QCoro::Task<void> newMindMap(QWidget* anchor, Uuid projectId) override {
    return ignoreAnswer(NewMindMapDialog::show(anchor, *m_ref, projectId));
  }
  QCoro::Task<void> newResearchBoard(QWidget* anchor, Uuid projectId) override {
    return ignoreAnswer(NewResearchBoardDialog::show(anchor, *m_ref, projectId));
  }
  QCoro::Task<std::optional<CreatedItem>> newTimeline(QWidget* anchor, Project project) override {
    return createTimeline(anchor, m_ref, project.id);
  }
  QCoro::Task<std::optional<WorldNodeChoice>> chooseWorldNode(QWidget* anchor, WorldNodeType preselected) override {
    // First half of creating a world node: the palette gets the choice back, or nothing on cancel,
    // and builds the node from it.
    return chooseNode(anchor, m_ref, preselected);
  }
  // Second half: takes a finished node, needs no anchor because no dialog is shown, and returns
  // the node that createNode answers with. A failure reaches whoever awaits the task.
  QCoro::Task<WorldNode> createWorldNode(WorldNode node) override {
    return WorldBuilderActions::createNode(*m_ref, std::move(node));
  }

  // Import and export open their dialogs.
  QCoro::Task<void> importMarkdown(QWidget* anchor) override { return MarkdownImportDialog::show(anchor, m_ref); }
  QCoro::Task<void> importDocx(QWidget* anchor) override { return DocxImportDialog::show(anchor, m_ref); }
  QCoro::Task<void> importScrivener(QWidget* anchor) override { return ScrivenerImportDialog::show(anchor, m_ref); }
  // The three book exports share one dialog and differ only in the kind passed to it.
  QCoro::Task<void> exportEpub(QWidget* anchor) override { return showExportDialog(anchor, m_ref, ExportKind::epub); }
  QCoro::Task<void> exportPdf(QWidget* anchor) override { return showExportDialog(anchor, m_ref, ExportKind::pdf); }
  QCoro::Task<void> exportDocx(QWidget* anchor) override { return showExportDialog(anchor, m_ref, ExportKind::docx); }
  QCoro::Task<void> exportProject(QWidget* anchor, std::optional<Project> project) override {
    // An empty project is passed on as it is, so the dialog has to cope with having none.
    return ProjectExportDialog::show(anchor, m_ref, std::move(project));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace
}  // namespace studio_palette_dialogs

// The dialogs object is built when the provider runs this factory, not when the override is made.
// It is given the shared pointer from ref.root() because it keeps the ref beyond the factory call,
// for which the reference passed in gives no ownership.
state::Override studioPaletteDialogsOverride() {
  return paletteDialogsProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<PaletteDialogs> {
    return std::make_shared<studio_palette_dialogs::StudioPaletteDialogs>(ref.root());
  });
}

}  // namespace qv
