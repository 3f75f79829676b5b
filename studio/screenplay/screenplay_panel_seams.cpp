/*
 * Connects the screenplay workspace to its concrete panels and dialogs through a set of builder
 * functions published as a provider override. A panel builder creates its widget from the first
 * context and returns it with a function that pushes later contexts into the same widget. Those
 * updates refresh data only: callbacks such as focusBlock or openEpisode are captured at build
 * time and are not replaced, so they must keep working for as long as the widget lives.
 */
#include "studio/screenplay/screenplay_panel_seams.h"

#include "export/screenplay/screenplay_title_page_data.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_beat_board.h"
#include "studio/screenplay/screenplay_beats.h"
#include "studio/screenplay/screenplay_review_panel.h"
#include "studio/screenplay/screenplay_statistics_bar.h"
#include "studio/screenplay/screenplay_title_page_dialog.h"
#include "studio/screenplay/screenplay_workspace.h"
#include "studio/screenplay/script_outline.h"
#include "studio/screenplay/season_board.h"
#include "studio/screenplay/series_bible_panel.h"

#include <QPointer>

namespace qv {

namespace {

// A view that takes each newer context through `apply` while its widget lives.
template <class W>
ScreenplayPanelView panelView(W* widget, std::function<void(W*, const ScreenplayPanelContext&)> apply) {
  // The widget can be deleted with its parent while the workspace still holds the update function.
  // The QPointer then reads null and the update does nothing.
  QPointer<W> guarded(widget);
  return ScreenplayPanelView{widget, [guarded, apply](const ScreenplayPanelContext& context) {
                               if (guarded) apply(guarded.data(), context);
                             }};
}

// A free coroutine with by-value parameters, not a coroutine lambda: a lambda's captures live in
// the closure and could be gone when the coroutine resumes, while these parameters live in its own
// frame. The ref is thus held until the save completes.
QCoro::Task<void> upsertBibleEntry(std::shared_ptr<state::Ref> ref, SeriesBibleEntryDraft draft) {
  if (!ref) co_return;
  co_await ScreenplayActions::upsertBibleEntry(*ref, draft.projectId, draft.kind, draft.name, draft.body);
}

ScreenplayWorkspaceSeams panelSeams() {
  ScreenplayWorkspaceSeams seams;
  seams.outline = [](const ScreenplayPanelContext& c, QWidget* parent) {
    // The context's callbacks may be empty, and calling an empty std::function throws, so the
    // wrappers here and in the other builders test before they call.
    auto* outline = new ScriptOutline(
        c.ref->shared_from_this(), c.script, c.focusedBlockId, [focus = c.focusBlock](const QString& id) { if (focus) focus(id); },
        [move = c.moveScene](const QString& id, int toIndex) { if (move) move(id, toIndex); }, parent);
    return panelView<ScriptOutline>(outline, [](ScriptOutline* w, const ScreenplayPanelContext& next) {
      w->setDocument(next.script, next.focusedBlockId);
    });
  };
  seams.beats = [](const ScreenplayPanelContext& c, QWidget* parent) {
    auto* board = new ScreenplayBeatBoard(
        c.ref->shared_from_this(), c.script, c.focusedBlockId, [focus = c.focusBlock](const QString& id) { if (focus) focus(id); },
        [setStatus = c.setBeatStatus](const QString& id, ScreenplayBeatStatus status) {
          // The host gets the stored spelling, not the enum or the label: `finalised` is passed on
          // as "final".
          if (setStatus) setStatus(id, screenplayBeatStatusValue(status));
        },
        [edit = c.editBeat](ScreenplayBeat beat) -> QCoro::Task<void> {
          // The host's callback takes plain strings, so a missing tag or summary arrives as an
          // empty one. The task completes as soon as `edit` has returned.
          if (edit) edit(beat.id, beat.tag.value_or(QString()), beat.summary.value_or(QString()));
          co_return;
        },
        parent);
    return panelView<ScreenplayBeatBoard>(board, [](ScreenplayBeatBoard* w, const ScreenplayPanelContext& next) {
      w->setDocument(next.script, next.focusedBlockId);
    });
  };
  seams.seasonBoard = [](const ScreenplayPanelContext& c, QWidget* parent) {
    auto* board = new SeasonBoard(
        c.ref->shared_from_this(), c.seasonEpisodes, c.currentEpisodeId,
        [open = c.openEpisode](const ScreenplayEpisode& episode) { if (open) open(episode); }, parent);
    return panelView<SeasonBoard>(board, [](SeasonBoard* w, const ScreenplayPanelContext& next) {
      w->setEpisodes(next.seasonEpisodes, next.currentEpisodeId);
    });
  };
  seams.bible = [](const ScreenplayPanelContext& c, QWidget* parent) {
    std::shared_ptr<state::Ref> ref = c.ref ? c.ref->shared_from_this() : nullptr;
    auto* panel = new SeriesBiblePanel(
        c.ref->shared_from_this(), c.projectId, c.bibleEntries,
        [ref](SeriesBibleEntryDraft draft) { return upsertBibleEntry(ref, std::move(draft)); },
        parent);
    return panelView<SeriesBiblePanel>(panel, [](SeriesBiblePanel* w, const ScreenplayPanelContext& next) {
      w->setEntries(next.bibleEntries);
    });
  };
  seams.review = [](const ScreenplayPanelContext& c, QWidget* parent) -> ScreenplayPanelView {
    // The review panel takes the ref by reference, so without one there is nothing to build and an
    // empty view is returned.
    if (!c.ref) return {};
    // A snapshot stores the blocks of the last successful save, never the document as first opened.
    auto* panel = new ScreenplayReviewPanel(*c.ref, c.projectId, c.documentId, c.selectedStoredBlockId, c.savedBlocks,
                                            parent);
    return panelView<ScreenplayReviewPanel>(panel, [](ScreenplayReviewPanel* w, const ScreenplayPanelContext& next) {
      // The project and document ids are passed again along with the blocks, so the panel follows
      // a context that names another document.
      w->setInputs(next.projectId, next.documentId, next.selectedStoredBlockId, next.savedBlocks);
    });
  };
  seams.statistics = [](const ScreenplayPanelContext& c, QWidget* parent) {
    // The theme is read once, when the bar is built; later contexts hand over only the script.
    auto* bar = new ScreenplayStatisticsBar(themeOf(c.ref), c.script, parent);
    return panelView<ScreenplayStatisticsBar>(bar, [](ScreenplayStatisticsBar* w, const ScreenplayPanelContext& next) {
      w->setDocument(next.script);
    });
  };
  // This coroutine lambda captures nothing. What it needs after the dialog completes is in its
  // parameters, which live in the coroutine frame.
  seams.editTitlePage = [](QWidget* anchor, state::SharedRef ref,
                           std::optional<QString> titlePageJson) -> QCoro::Task<std::optional<QString>> {
    const std::optional<ScreenplayTitlePageData> edited =
        co_await ScreenplayTitlePageDialog::show(themeOf(ref), anchor, ScreenplayTitlePageData::fromJson(titlePageJson));
    // No result from the dialog is returned as none, which keeps it distinct from a page the user
    // emptied.
    if (!edited) co_return std::nullopt;
    // An emptied page is saved as the empty object, which clears the stored title page.
    co_return edited->toJsonText().value_or(QStringLiteral("{}"));
  };
  return seams;
}

}  // namespace

state::Override screenplayPanelSeamsOverride(ScreenplayExportOpener exportScreenplay) {
  ScreenplayWorkspaceSeams seams = panelSeams();
  // Set before the seams move into the shared const object, which can't be changed afterwards.
  // Without an opener the entry holds an empty function.
  seams.exportScreenplay = std::move(exportScreenplay);
  return screenplayWorkspaceSeamsProvider.overrideWithValue(std::make_shared<const ScreenplayWorkspaceSeams>(std::move(seams)));
}

}  // namespace qv
