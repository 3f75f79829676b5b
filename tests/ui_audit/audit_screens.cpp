/*
 * Holds the audit's tables: how to build each dialog that is opened, which dialog classes are not
 * opened, and which widgets are let off a check. A dialog row pairs a name with a function that
 * builds a new dialog from an AuditStudio, taking sample records from its data, providers through
 * its ref and the look through themeOf. Nothing is built until a row's function is called, and the
 * row keeps no pointer to the dialog it returns. Where the sample project has no fitting record,
 * the row fills one in by hand, often choosing values that bring out a particular state. The
 * tables themselves are made on first use and last until the program ends.
 */
#include "tests/ui_audit/audit_screens.h"

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "studio/book_formats/book_format_dialog.h"
#include "studio/book_formats/format_builder_screen.h"
#include "studio/book_formats/shared_formats_gallery.h"
#include "studio/collaboration/collaboration_sheets.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/daily_goal_dialog.h"
#include "studio/components/dialogs/entity/edit_book_dialog.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/matter_page_dialog.h"
#include "studio/components/dialogs/entity/new_plot_dialog.h"
#include "studio/components/dialogs/entity/project_details_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "studio/components/dialogs/entity/rename_dialogs.h"
#include "studio/components/dialogs/entity/rename_plot_dialog.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/components/dialogs/task_details_dialog.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/cover_designer/cover_operation_dialog.h"
#include "studio/creative_progress/creative_progress_views.h"
#include "studio/feedback/bug_reports_dialog.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/frame/banners/offline_banner.h"
#include "studio/frame/banners/write_queue_view.h"
#include "studio/frame/banners/release_notes_dialog.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/help/documentation_dialog.h"
#include "studio/help/help_topics.h"
#include "studio/help/show_help.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/visual_reference_editors.h"
#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/book_preview_screen.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/fdx_import_dialog.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/pdf_preview_pages.h"
#include "studio/import_export/project_export_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"
#include "studio/manuscript/book_details_view.h"
#include "studio/manuscript/revisions_panel.h"
#include "studio/onboarding/setup_wizard.h"
#include "studio/picture_book/picture_book_settings_dialog.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"
#include "studio/planning/plot_grid/plot_grid_dialogs.h"
#include "studio/planning/plotting/copy_plot_to_book.h"
#include "studio/planning/plotting/edit_scene_dialog.h"
#include "studio/planning/plotting/plot_editor_dialogs.h"
#include "studio/planning/research_board/entity_link_picker.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/planning/world/world_folder_dialogs.h"
#include "studio/planning/world/world_node_template_manager.h"
#include "studio/profile/edit_profile_dialog.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/beat_details_dialog.h"
#include "studio/screenplay/screenplay_review_panel.h"
#include "studio/screenplay/screenplay_title_page_dialog.h"
#include "studio/screenplay/script_check_dialog.h"
#include "studio/screenplay/script_find_dialog.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/settings_controls/color_scheme_editor.h"
#include "studio/settings_controls/shared_schemes_gallery.h"
#include "studio/settings_section/backup_folder_picker_dialog.h"
#include "studio/settings_section/backup_schedule_editor_dialog.h"
#include "studio/social/discussions_tab_new_post.h"
#include "studio/story_assist/story_assist_dialogs.h"
#include "studio/support/support_dialog.h"
#include "studio/theme/theme.h"
#include "studio/tools/cover_art_generator_screen.h"
#include "studio/writing_tools/character_picker_sheet.h"
#include "tests/support/recording_url_opener.h"
#include "tests/ui_audit/audit_studio.h"

namespace qvtest::audit {

using namespace qv;

namespace {

// A season of the audit's project, as the season board holds it.
ScreenplaySeason season(AuditStudio& s) {
  // Minted once and kept, so every call describes the same season: the rows for editing a season,
  // adding an episode and editing an episode all refer to one id. The project id below is read
  // anew from the studio on each call.
  static const Uuid id = Uuid::mint();
  ScreenplaySeason season{};
  season.id = id;
  season.projectId = s.data().project.id;
  season.name = QStringLiteral("Season One");
  season.sortOrder = 0;
  return season;
}

// A team with one accepted member and one open invitation, for the team sheets.
Team auditTeam() {
  // Builds the team in memory for both the view and the manage sheet. Each call returns a separate
  // copy, so what one sheet does to its team does not show in the other.
  Team team{};
  team.name = QStringLiteral("Brackwater Scribes");
  team.description = QStringLiteral("Harbour stories, read aloud on Thursdays.");
  TeamMember joined{};
  joined.role = TeamMemberRole::admin;
  joined.inviteEmail = QStringLiteral("ada.marsh@example.test");
  // A fixed time in UTC, so neither the day of the run nor the machine's time zone changes the
  // record.
  joined.invitedAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
  // Having a value here is what sets the accepted member apart from the open invitation; the
  // moment itself is simply that of the invitation.
  joined.acceptedAt = joined.invitedAt;
  // Starts as a copy, so the invitation time carries over. The id, role, address and acceptance
  // have to be replaced below, or the second entry would repeat the first.
  TeamMember invited = joined;
  invited.id = Uuid::mint();
  invited.role = TeamMemberRole::member;
  invited.inviteEmail = QStringLiteral("tom.reed@example.test");
  // Clearing the copied time turns this entry into an invitation nobody has accepted yet.
  invited.acceptedAt.reset();
  team.members = std::vector<TeamMember>{joined, invited};
  return team;
}

// A queue holding one change the server refused, for the list of changes not saved.
class RefusedQueue : public WriteQueueView {
 public:
  // The closing 1 agrees with the single entry that refusedChanges returns; if entries are added
  // there, this figure has to follow.
  QueueSnapshot snapshot() const override { return QueueSnapshot{0, false, false, false, 1}; }
  std::optional<Uuid> conflictSceneId() const override { return std::nullopt; }
  // Flushing and resolving do nothing, so the refused change stays in the list however the dialog
  // uses the queue.
  void flush() override {}
  void resolveConflict(bool) override {}
  std::vector<RefusedChange> refusedChanges() const override {
    // Written out with full sentences in each text, so the list has lines of realistic length to
    // lay out and measure.
    return {RefusedChange{QStringLiteral("1_refused"), QStringLiteral("The text of a scene was not saved."),
                          QStringLiteral("What it changes is no longer on the server; it may have been deleted."),
                          QStringLiteral("The gate creaked twice in the wind.")}};
  }
};

}  // namespace

// The table is filled on the first call and the same one is returned by reference afterwards. The
// functions capture nothing and get the studio as an argument, so the table is not tied to one
// studio. Names need not be unique: SetupWizardDialog has two rows, one for each step that is
// opened, so a lookup by name alone would not tell them apart.
const std::vector<DialogRow>& dialogRows() {
  static const std::vector<DialogRow> rows{
      {"ConfirmDeleteDialog",
       [](AuditStudio& s) {
         return new ConfirmDeleteDialog(themeOf(s.ref()), QStringLiteral("Delete chapter"),
                                        QStringLiteral("Delete “Chapter 1” and its scenes? This cannot be undone."));
       }},
      {"CoverComposerDialog",
       [](AuditStudio& s) {
         // The page count is given twice, here as 200 and again inside the automatic pagination
         // status. Change both together, or the dialog is told two different lengths for one book.
         CoverComposerDialogInput input;
         input.title = s.data().book.title;
         input.pageCount = 200;
         input.paginationStatus = CoverPaginationStatus{CoverPaginationStatusKind::automatic, 200};
         input.theme = themeOf(s.ref());
         // The second argument is the dialog's source of ids: each call mints a new one and
         // returns it as text.
         return new CoverComposerDialog(input, [] { return Uuid::mint().toString(); });
       }},
      {"CoverOperationDialog",
       [](AuditStudio& s) {
         // A step that fails keeps the dialog open, showing what went wrong with its two buttons (one that
         // succeeds closes it at once).
         return new CoverOperationDialog(themeOf(s.ref()), QStringLiteral("Saving Cover"), []() -> QCoro::Task<void> {
           // Thrown inside a coroutine, the error is stored in the task and comes out where the
           // task is awaited, not where the function is called. That is how the dialog meets a
           // step that failed.
           throw Error(QStringLiteral("The cover could not be saved: the server did not answer."));
           // Never reached, but it must stay: a function body is a coroutine only if it contains
           // such a keyword. Without it this would be an ordinary function that throws straight at
           // its caller.
           co_return;
         });
       }},
      {"SyncConflictDialog",
       [](AuditStudio& s) {
         return new SyncConflictDialog(themeOf(s.ref()), QStringLiteral("This scene was changed on another computer while you were away."));
       }},
      {"RefusedChangesDialog",
       [](AuditStudio& s) {
         // The dialog's constructor needs the queue, so the queue is made first and without a
         // parent.
         auto* queue = new RefusedQueue;
         auto* dialog = new RefusedChangesDialog(themeOf(s.ref()), queue);
         // Ties the queue's life to the dialog's. Qt deletes children in the base class
         // destructor, after the dialog's own destructor has run, so the queue is still there
         // while the dialog is taken down.
         queue->setParent(dialog);
         return dialog;
       }},
      {"NewProjectDialog", [](AuditStudio& s) { return new NewProjectDialog(s.ref()); }},
      {"EditProjectDialog", [](AuditStudio& s) { return new EditProjectDialog(s.ref(), s.data().project); }},
      {"ProjectDetailsDialog",
       [](AuditStudio& s) {
         // These figures are written out here and not counted from the sample project, so they
         // stay the same whatever that project holds. The word count is passed as finished text,
         // thousands separator included.
         return new ProjectDetailsDialog(s.ref(), s.data().project,
                                         {QStringLiteral("Mystery"), QStringLiteral("1,204 words"), 0.3, 1, 1});
       }},
      {"NewBookDialog", [](AuditStudio& s) { return new NewBookDialog(s.ref(), s.data().project); }},
      {"EditBookDialog", [](AuditStudio& s) { return new EditBookDialog(s.ref(), s.data().book, false); }},
      {"NewDraftDialog", [](AuditStudio& s) { return new NewDraftDialog(s.ref(), s.data().book.id); }},
      {"NewPartDialog", [](AuditStudio& s) { return new NewPartDialog(s.ref(), s.data().draft.id); }},
      {"NewChapterDialog", [](AuditStudio& s) { return new qv::NewChapterDialog(s.ref(), s.data().draft.id); }},
      {"NewSceneDialog", [](AuditStudio& s) { return new NewSceneDialog(s.ref(), s.data().chapter.id); }},
      {"RenameBookDialog",
       [](AuditStudio& s) { return new RenameBookDialog(s.ref(), s.data().book.id, s.data().book.title); }},
      {"RenameDraftDialog",
       [](AuditStudio& s) { return new RenameDraftDialog(s.ref(), s.data().draft.id, QStringLiteral("First Draft")); }},
      {"RenameChapterDialog",
       [](AuditStudio& s) { return new RenameChapterDialog(s.ref(), s.data().chapter.id, s.data().chapter.title); }},
      {"RenameSceneDialog",
       [](AuditStudio& s) { return new RenameSceneDialog(s.ref(), s.data().scene.id, QStringLiteral("Scene 1")); }},
      {"RenamePartDialog",
       [](AuditStudio& s) {
         // The part's two texts are given here, while the chapter id is that of the sample
         // project's chapter.
         return new RenamePartDialog(s.ref(), s.data().chapter.id, QStringLiteral("Part One"), QStringLiteral("Low Water"));
       }},
      {"MoveToPartDialog",
       [](AuditStudio& s) { return new MoveToPartDialog(s.ref(), s.data().chapter.id, s.data().draft.id); }},
      {"DailyGoalSettingsDialog", [](AuditStudio& s) { return new DailyGoalSettingsDialog(s.ref(), 500); }},
      {"CreativeProgressTargetsDialog",
       [](AuditStudio& s) {
         // The snapshot is made up in full, with an id minted on the spot, so it belongs to no
         // document of the sample project. The type and the unit go together: a comic book counted
         // in panels.
         return new CreativeProgressTargetsDialog(themeOf(s.ref()), CreativeProgressSnapshot{CreativeDocumentType::comicBook, Uuid::mint(), 1200,
                                                                           5000, 12, std::nullopt, CreativeUnitKind::panels});
       }},
      {"NewTaskDialog", [](AuditStudio& s) { return new NewTaskDialog(s.ref()); }},
      {"NewNoteDialog", [](AuditStudio& s) { return new NewNoteDialog(s.ref(), s.data().project.id); }},
      {"RenameNoteDialog", [](AuditStudio& s) { return new RenameNoteDialog(s.ref(), s.data().note); }},
      {"NewPlanningFolderDialog", [](AuditStudio& s) { return new NewPlanningFolderDialog(s.ref()); }},
      {"NewPlotDialog", [](AuditStudio& s) { return new NewPlotDialog(s.ref()); }},
      {"RenamePlotDialog",
       [](AuditStudio& s) { return new RenamePlotDialog(s.ref(), s.data().plot, s.data().project.id); }},
      {"CopyPlotToBookDialog",
       [](AuditStudio& s) {
         // The shared holder starts empty, and the row keeps no second pointer to it. A draft put
         // there would be seen by nobody outside the dialog.
         return new plotting::CopyPlotToBookDialog(s.ref(), s.data().project.id, std::make_shared<std::optional<Draft>>());
       }},
      {"PromptDialog",
       [](AuditStudio& s) {
         // The general one-line prompt, shown here with the wording for renaming an act: title,
         // field label, present value and the button's text.
         return new plotting::PromptDialog(themeOf(s.ref()), QStringLiteral("Rename act"), QStringLiteral("Act name"), QStringLiteral("Act I"),
                                 QStringLiteral("Rename"));
       }},
      {"ActLabelPickerDialog",
       [](AuditStudio& s) {
         // Passes shared ownership of the ref, where rows such as NewProjectDialog pass a plain
         // reference. The current label, Act I, is also one of the three choices, as it would be
         // for a scene already placed in an act.
         return new plotting::ActLabelPickerDialog(s.ref().shared_from_this(), QStringLiteral("Act I"),
                                         {QStringLiteral("Act I"), QStringLiteral("Act II"), QStringLiteral("Act III")});
       }},
      {"ExistingChaptersDialog",
       [](AuditStudio& s) { return new plotting::ExistingChaptersDialog(themeOf(s.ref()), 3, QStringLiteral("First Draft")); }},
      {"NewMindMapDialog", [](AuditStudio& s) { return new NewMindMapDialog(s.ref(), s.data().project.id); }},
      {"NewResearchBoardDialog",
       [](AuditStudio& s) { return new NewResearchBoardDialog(s.ref(), s.data().project.id); }},
      {"EntityLinkPickerDialog", [](AuditStudio& s) { return new EntityLinkPickerDialog(s.ref()); }},
      {"NewTimelineDialog", [](AuditStudio& s) { return new NewTimelineDialog(s.ref()); }},
      {"EditTimelineSettingsDialog",
       [](AuditStudio& s) { return new EditTimelineSettingsDialog(s.ref(), s.data().timeline); }},
      {"EditTimelineLaneDialog",
       [](AuditStudio& s) { return new EditTimelineLaneDialog(s.ref(), QStringLiteral("Harbour")); }},
      {"EditTimelineEventDialog",
       [](AuditStudio& s) {
         // Only the two ids are set and the other options keep their defaults, so the dialog is
         // given no existing event. The timeline must belong to the project named beside it, which
         // holds because both come from the same sample data.
         EditTimelineEventOptions options;
         options.projectId = s.data().project.id;
         options.timelineId = s.data().timeline.id;
         return new EditTimelineEventDialog(s.ref(), options);
       }},
      {"NewWorldNodeDialog", [](AuditStudio& s) { return new NewWorldNodeDialog(s.ref(), WorldNodeType::character); }},
      {"NewWorldFolderDialog", [](AuditStudio& s) { return new NewWorldFolderDialog(s.ref()); }},
      {"WorldNodeTemplateManager",
       [](AuditStudio& s) { return new WorldNodeTemplateManager(s.ref(), s.data().project.id, WorldNodeType::character); }},
      {"TemplateEditorDialog",
       [](AuditStudio& s) {
         // The empty optional means that no existing template is handed over, so the editor is
         // shown without one to load.
         return new TemplateEditorDialog(s.ref(), s.data().project.id, std::nullopt, WorldNodeType::character);
       }},
      {"NewScreenplayDialog", [](AuditStudio& s) { return new NewScreenplayDialog(s.ref(), s.data().project.id); }},
      {"NewComicBookDialog", [](AuditStudio& s) { return new NewComicBookDialog(s.ref(), s.data().project.id); }},
      {"NewPictureBookDialog", [](AuditStudio& s) { return new NewPictureBookDialog(s.ref(), s.data().project.id); }},
      {"PictureBookSettingsDialog",
       [](AuditStudio& s) {
         PictureBookDocument book{};
         book.title = QStringLiteral("Puddle Parade");
         // Measures are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, the bleed of 9
         // is an eighth of an inch and the safe margin of 36 is half an inch.
         book.trimWidthPt = 612;
         book.trimHeightPt = 792;
         book.bleedPt = 9;
         book.safeMarginPt = 36;
         book.defaultBackground = QStringLiteral("#FFFFFF");
         return new PictureBookSettingsDialog(themeOf(s.ref()), book);
       }},
      {"IllustrationGenerationDialog",
       [](AuditStudio& s) {
         return new IllustrationGenerationDialog(s.ref(), s.data().project.id, {}, QStringLiteral("square"), nullptr);
       }},
      {"BatchIllustrationDialog",
       [](AuditStudio& s) {
         // Two pages with numbers of their own and the same shape. Their ids are minted here, so
         // neither refers to a page stored in the sample project.
         std::vector<BatchIllustrationPage> pages{{Uuid::mint(), 1, QStringLiteral("portrait")},
                                                  {Uuid::mint(), 2, QStringLiteral("portrait")}};
         return new BatchIllustrationDialog(s.ref(), s.data().project.id, pages, {}, nullptr);
       }},
      {"CharacterSheetEditorDialog",
       [](AuditStudio& s) { return new CharacterSheetEditorDialog(s.ref(), s.data().project.id, std::nullopt); }},
      {"StyleBibleEditorDialog",
       [](AuditStudio& s) { return new StyleBibleEditorDialog(s.ref(), s.data().project.id, std::nullopt); }},
      {"NewSeasonDialog", [](AuditStudio& s) { return new NewSeasonDialog(s.ref(), s.data().project.id, 0); }},
      {"ScreenplayTitlePageDialog",
       [](AuditStudio& s) {
         // Just the title and the credit are filled in. The other fields keep their defaults, so
         // filled and untouched inputs can be judged in one picture.
         ScreenplayTitlePageData page;
         page.title = QStringLiteral("Low Tide");
         page.credit = QStringLiteral("Written by");
         return new ScreenplayTitlePageDialog(themeOf(s.ref()), page);
       }},
      {"ScriptCheckDialog",
       [](AuditStudio& s) {
         // The issue is written by hand instead of being found by a check of a real script, so the
         // list has an entry whatever the sample screenplay contains.
         return new ScriptCheckDialog(themeOf(s.ref()), {ScriptValidationIssue{QStringLiteral("emptyDialogue"),
                                                             QStringLiteral("A character cue has no dialogue."), {}}});
       }},
      {"ScriptFindDialog", [](AuditStudio& s) { return new ScriptFindDialog(qv::themeOf(s.ref()), {}); }},
      {"ReviewReplyDialog", [](AuditStudio& s) { return new ReviewReplyDialog(themeOf(s.ref())); }},
      {"BookPreviewScreen",
       [](AuditStudio& s) { return new BookPreviewScreen(s.ref(), s.data().book, s.data().draft); }},
      {"ProsePrintPreviewDialog",
       [](AuditStudio& s) {
         // No print files are passed, so there are no pages to draw from them. What the audit
         // judges here is the dialog around the preview.
         return new ProsePrintPreviewDialog(themeOf(s.ref()), PrintFiles{}, ProsePrintTarget::completePackage);
       }},
      {"FixedLayoutPrintCoverPreviewDialog",
       [](AuditStudio& s) {
         // The PDF is an empty byte array, so no cover can be drawn from it. The long file name
         // gives the dialog a realistic text to fit.
         return new FixedLayoutPrintCoverPreviewDialog(themeOf(s.ref()), QByteArray(), QStringLiteral("Harbour Lights-print-cover.pdf"), true);
       }},
      {"FixedLayoutPreviewDialog",
       [](AuditStudio& s) { return comicBookPdfPreviewDialog(themeOf(s.ref()), QByteArray(), true); }},
      {"PictureBookPdfPreviewDialog",
       [](AuditStudio& s) { return new PictureBookPdfPreviewDialog(themeOf(s.ref()), QByteArray(), true); }},
      {"PictureBookEpubPreviewDialog",
       [](AuditStudio& s) {
         // Held by a shared pointer because the painter, and with it the dialog, goes on after
         // this function has returned. A document on the stack would be gone by then.
         auto document = std::make_shared<ComicBookExportDocument>();
         document->title = QStringLiteral("Lanterns over the Bay");
         // In points again: 576 by 720 is 8 by 10 inches.
         document->trimWidthPt = 576;
         document->trimHeightPt = 720;
         // The page has a background colour and two empty lists, so it refers to no picture. That
         // is why the assets prepared for the painter below can be empty too.
         document->pages.push_back(ComicBookExportPage{QStringLiteral("page-1"), QStringLiteral("#FFF8E7"), {}, {}});
         return new PictureBookEpubPreviewDialog(
             themeOf(s.ref()), std::make_shared<const FixedLayoutPagePainter>(document, ComicBookEpubGenerator::_prepareAssets({})), true);
       }},
      {"FixedLayoutPublicationMetadataDialog",
       [](AuditStudio& s) {
         // A chosen cover whose alt text is missing, so the card shows its warning line.
         IllustrationAsset cover{};
         // A portrait cover of 1800 by 2700 pixels, a ratio of 2 to 3. The record is filled in
         // here and no image file is read.
         cover.originalFileName = QStringLiteral("harbour-lights-cover.png");
         cover.pixelWidth = 1800;
         cover.pixelHeight = 2700;
         FixedLayoutPublicationMetadata metadata;
         metadata.creator = QStringLiteral("Mira Solenne");
         // The metadata names its cover by id alone, so the same asset also has to be in the list
         // passed to the dialog, or the id would match nothing there.
         metadata.coverAssetId = cover.id;
         return new FixedLayoutPublicationMetadataDialog(themeOf(s.ref()), metadata, {cover});
       }},
      {"DocumentationDialog", [](AuditStudio&) { return new DocumentationDialog(false); }},
      {"HelpTopicDialog", [](AuditStudio& s) { return new HelpTopicDialog(themeOf(s.ref()), helpTopics().front(), false); }},
      {"RenameMindMapDialog",
       [](AuditStudio& s) {
         // Static, so the map is still there after this function returns, even if the dialog
         // refers to it instead of copying it.
         static MindMap map;
         // Assigned on a line of its own because a static's initialiser runs only once: written
         // there, the first studio's map would be kept for every later call.
         map = s.data().mindMap;
         return new RenameMindMapDialog(s.ref(), map);
       }},
      {"RenameResearchBoardDialog",
       [](AuditStudio& s) {
         // Static and refilled on each call, for the same two reasons as the mind map in the row
         // above.
         static ResearchBoard board;
         board = s.data().researchBoard;
         return new RenameResearchBoardDialog(s.ref(), board);
       }},
      {"RenamePlanningFolderDialog",
       [](AuditStudio& s) {
         // A folder that exists only in this record. It gets the sample project's id, so whatever
         // the dialog looks up by project finds the real one.
         PlanningFolder folder{};
         folder.projectId = s.data().project.id;
         folder.name = QStringLiteral("Harbour research");
         return new RenamePlanningFolderDialog(s.ref(), folder);
       }},
      {"RenameWorldFolderDialog",
       [](AuditStudio& s) {
         // Begins as a copy of the sample character, which brings a valid project and the other
         // fields along. Type and name are then replaced, because the dialog is meant for a folder
         // and not for a character.
         WorldNode folder = s.data().character;
         folder.type = WorldNodeType::folder;
         folder.name = QStringLiteral("Brackwater families");
         return new RenameWorldFolderDialog(s.ref(), folder);
       }},
      {"TaskDetailsDialog",
       [](AuditStudio& s) {
         // Only the two texts are set. The braces give the remaining fields their default values,
         // so none of them is left undefined.
         Task task{};
         task.title = QStringLiteral("Rewrite the ferry chase");
         task.description = QStringLiteral("Tighten the middle and end on the lantern.");
         return new TaskDetailsDialog(s.ref(), task);
       }},
      {"TeamFormDialog",
       [](AuditStudio& s) {
         Team team{};
         team.name = QStringLiteral("Brackwater Scribes");
         // Passes the address of a local that ends with this function, so the dialog may read the
         // team only while it is being constructed and must copy what it needs later.
         return new TeamFormDialog(s.ref(), TeamFormDialog::Kind::invite, &team);
       }},
      {"TeamViewSheet", [](AuditStudio& s) { return new TeamViewSheet(s.ref(), auditTeam()); }},
      {"BackupScheduleEditorDialog",
       [](AuditStudio& s) { return new BackupScheduleEditorDialog(s.ref(), {}, std::nullopt); }},
      {"BackupFolderPickerDialog",
       [](AuditStudio& s) {
         // A fixed id instead of a minted one, so the dialog asks for the same thing in every run.
         return new BackupFolderPickerDialog(s.ref(), Uuid::parse(QStringLiteral("8b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e")));
       }},
      {"BackupFolderNameDialog", [](AuditStudio& s) { return new BackupFolderNameDialog(themeOf(s.ref())); }},
      {"_NewPostDialog",
       [](AuditStudio& s) {
         // Fixed as well, so a request made with it does not vary between runs.
         return new _NewPostDialog(s.ref(), Uuid::parse(QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d")));
       }},
      {"TeamManageSheet", [](AuditStudio& s) { return new TeamManageSheet(s.ref(), auditTeam()); }},
      {"ImpersonateAuthorDialog", [](AuditStudio& s) { return new ImpersonateAuthorDialog(s.ref()); }},
      {"InviteCollaboratorDialog", [](AuditStudio& s) { return new InviteCollaboratorDialog(s.ref(), s.data().book); }},
      {"CharacterPickerSheet", [](AuditStudio& s) { return new CharacterPickerSheet(s.ref(), s.data().project.id); }},
      {"CoverBookChooserSheet",
       [](AuditStudio& s) { return new CoverBookChooserSheet(themeOf(s.ref()), {s.data().book, s.data().book}, true); }},
      {"StoryAssistSourceDialog", [](AuditStudio&) { return new StoryAssistSourceDialog(true); }},
      {"StoryAssistReviewDialog",
       [](AuditStudio& s) {
         // A comic page with more panels than fit, so the summary shows its warning chip.
         QString script = QStringLiteral("[PAGE 1]\n[PANEL 1]\nMara: We sail at dawn.\n// The harbour at dusk");
         // Adds panels 2 to 7 to the one already written, which makes seven on the page. Each gets
         // a line of its own, so no panel is empty.
         for (int i = 2; i <= 7; ++i) script += QStringLiteral("\n[PANEL %1]\nThe tide turns.").arg(i);
         // Taken once the script is complete, since any later change to the text would give
         // another digest. The proposal and the source below both receive this value, so they
         // agree on the text they were made from.
         const QString digest = StorySourceModel::computeContentDigest(script);
         return new StoryAssistReviewDialog(s.ref().shared_from_this(), {}, {}, StoryAssistProvider::_buildProposal(QStringLiteral("comic"), PageSizeMetrics{477, 738, 36}, 0, {}, digest, script),
                                            StorySourceModel{QStringLiteral("Harbour Lights"), QStringLiteral("comic"), script, digest});
       }},
      {"NewCustomPageDialog",
       [](AuditStudio& s) {
         // The book's id and title must come from the same book, as the dialog receives them
         // separately. The other options keep their defaults.
         NewCustomPageDialog::Options options;
         options.bookId = s.data().book.id;
         options.bookTitle = s.data().book.title;
         return new NewCustomPageDialog(s.ref(), options);
       }},
      {"ReleaseNotesDialog",
       [](AuditStudio& s) {
         // Static, so the opener outlives both this function and the dialog it is passed to. Every
         // call of this row shares the one object.
         static RecordingUrlOpener opener;
         return new ReleaseNotesDialog(themeOf(s.ref()), QStringLiteral("0.2.0"),
                                       QStringLiteral("## New\n- Scene cards keep their colour."), opener, 600);
       }},
      {"EditSceneDialog",
       [](AuditStudio& s) {
         // The scene has a title and otherwise default fields, and it is not stored in the sample
         // project. The empty function at the end is the callback, so nothing outside the dialog
         // reacts when it is called.
         PlotScene scene{};
         scene.title = QStringLiteral("The lantern goes out");
         return new plotting::EditSceneDialog(s.ref(), s.data().project.id, scene, [] {});
       }},
      {"MovePartDialog",
       [](AuditStudio& s) { return new plotting::MovePartDialog(themeOf(s.ref()), {}, std::nullopt); }},
      {"_NameDialog", [](AuditStudio& s) { return new _NameDialog(themeOf(s.ref()), QStringLiteral("Ottilie")); }},
      {"_EditThreadDialog", [](AuditStudio& s) { return new _EditThreadDialog(themeOf(s.ref()), QStringLiteral("Smuggling ring")); }},
      {"DocxImportDialog", [](AuditStudio& s) { return new DocxImportDialog(s.ref()); }},
      {"MarkdownImportDialog", [](AuditStudio& s) { return new MarkdownImportDialog(s.ref()); }},
      {"ScrivenerImportDialog", [](AuditStudio& s) { return new ScrivenerImportDialog(s.ref()); }},
      {"BookExportDialog", [](AuditStudio& s) { return new BookExportDialog(s.ref(), BookExportKind::epub); }},
      {"ProjectExportDialog", [](AuditStudio& s) { return new ProjectExportDialog(s.ref(), s.data().project); }},
      {"_EditCellDialog",
       [](AuditStudio& s) {
         return new _EditCellDialog(themeOf(s.ref()), QStringLiteral("Chapter 1 · Smuggling ring"), QStringLiteral("First sighting."));
       }},
      {"BeatDetailsDialog",
       [](AuditStudio& s) {
         // Built through the class's own make function, where the neighbouring rows use new; the
         // row hands on the pointer it returns.
         return BeatDetailsDialog::make(themeOf(s.ref()), QStringLiteral("Midpoint"), QStringLiteral("Ottilie finds the second ledger."));
       }},
      {"BugReportsDialog", [](AuditStudio& s) { return new BugReportsDialog(s.ref()); }},
      {"EditSeasonDialog",
       [](AuditStudio& s) { return new EditSeasonDialog(s.ref(), s.data().project.id, season(s)); }},
      {"NewEpisodeDialog",
       [](AuditStudio& s) { return new NewEpisodeDialog(s.ref(), s.data().project.id, season(s).id, 2); }},
      {"EditEpisodeDialog",
       [](AuditStudio& s) {
         ScreenplayEpisode episode{};
         // Gives the season's fixed id, so this episode belongs to the same season that the rows
         // for editing a season and adding an episode use.
         episode.seasonId = season(s).id;
         episode.code = QStringLiteral("S1E1");
         episode.title = QStringLiteral("The Drowned Bell");
         // A logline of full sentence length, so the field holding it is judged with more than a
         // word or two.
         episode.logline = QStringLiteral("A bell rings under the harbour and nobody admits to hearing it.");
         episode.sortOrder = 0;
         return new EditEpisodeDialog(s.ref(), s.data().project.id, episode);
       }},
      {"EditProfileDialog",
       [](AuditStudio& s) {
         // The profile must have loaded before this row is run: its value is dereferenced below
         // without waiting for it.
         const auto& profile = s.ref().read(authorProfileProvider);
         return new EditProfileDialog(s.ref(), *profile.value,
                                      [](QString, std::optional<QString>, QString, QString, bool) -> QCoro::Task<void> {
                                        // Makes the callback a coroutine that finishes as soon as
                                        // it runs. Saving therefore appears to succeed at once,
                                        // and nothing is stored.
                                        co_return;
                                      });
       }},
      {"FdxImportDialog",
       [](AuditStudio& s) {
         // The script is passed as text, a scene heading followed by a paragraph of type Lyric, so
         // the dialog has content to read without any file being opened.
         return new FdxImportDialog(
             themeOf(s.ref()),
             [](QString, std::map<QString, QString>) -> QCoro::Task<ScreenplayDocument> {
               // Running the import always ends in this error, delivered through the task, so the
               // audit cannot add a screenplay to the sample project by way of this dialog.
               throw Error(QStringLiteral("The audit imports nothing."));
               // Not reached, but needed to make this a coroutine, as in the cover operation
               // above; here it also has to name a value, since the task returns a document.
               co_return ScreenplayDocument{};
             },
             QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><FinalDraft DocumentType="Script" Version="1">)"
                            R"(<Content><Paragraph Type="Scene Heading"><Text>INT. FERRY - NIGHT</Text></Paragraph>)"
                            R"(<Paragraph Type="Lyric"><Text>Low water, low light</Text></Paragraph>)"
                            R"(</Content></FinalDraft>)"));
       }},
      {"ForcePasswordChangeDialog",
       [](AuditStudio& s) {
         // Needs a signed-in studio, because the session, its client and its sign-in are all
         // dereferenced. The dialog receives objects that belong to the session, so it has to be
         // gone before the session is.
         const auto& session = s.ref().read(appSessionProvider);
         return new ForcePasswordChangeDialog(*session->client, *session->signIn);
       }},
      {"ReviewRevisionDialog",
       [](AuditStudio& s) {
         CreativeRevision revision{};
         // The asset type and the asset id have to fit each other: this id is the sample
         // screenplay's, so the type must say screenplay. The node type points at the document as
         // a whole.
         revision.target = CreativeTarget{s.data().project.id, CreativeAssetType::screenplay, s.data().screenplay.id,
                                          CreativeNodeType::document};
         revision.title = QStringLiteral("Before the ferry chase");
         revision.summary = QStringLiteral("The quay scene ends on the lantern.");
         revision.kind = CreativeRevisionKind::manual;
         // A fixed moment instead of the present one, so the record is the same in every run.
         revision.createdAt = Timestamp::fromMillis(1'781'000'000'000);
         return new ReviewRevisionDialog(s.ref().shared_from_this(), revision);
       }},
      {"ColorSchemeEditor", [](AuditStudio& s) { return new ColorSchemeEditor(s.ref().shared_from_this(), std::nullopt); }},
      {"SharedSchemesGallery", [](AuditStudio& s) { return new SharedSchemesGallery(s.ref().shared_from_this()); }},
      {"RevisionDiffDialog",
       [](AuditStudio& s) {
         SceneRevision revision{};
         revision.sceneId = s.data().scene.id;
         revision.title = QStringLiteral("Morning draft");
         // The text is in the Delta form of a rich text editor, a list of inserts in which a
         // document ends with a line break. Its five words are what wordCount below states, so
         // change the two together.
         revision.content = QStringLiteral(R"([{"insert":"The tide went out early.\n"}])");
         revision.wordCount = 5;
         revision.createdAt = Timestamp::fromMillis(1'781'000'000'000);
         // Differs from the revision in one word, late for early, so the comparison has both a
         // change and unchanged text around it to show.
         const QString current = QStringLiteral(R"([{"insert":"The tide went out late.\n"}])");
         return new RevisionDiffDialog(themeOf(s.ref()), revision, current, nullptr);
       }},
      {"SetupWizardDialog", [](AuditStudio& s) { return new SetupWizardDialog(s.ref(), 1); }},
      // The welcome, whose centred text wraps over several lines.
      {"SetupWizardDialog", [](AuditStudio& s) { return new SetupWizardDialog(s.ref(), 0); }},
      {"SupportDialog", [](AuditStudio& s) { return new SupportDialog(s.ref()); }},
      {"BookFormatDialog", [](AuditStudio& s) { return new BookFormatDialog(s.ref(), s.data().book); }},
      {"SharedFormatsGallery", [](AuditStudio& s) { return new SharedFormatsGallery(s.ref()); }},
      {"FormatBuilderScreen", [](AuditStudio& s) { return new FormatBuilderScreen(s.ref(), std::nullopt); }},
  };
  return rows;
}

// Pairs each class that gets no row of its own with the reason. No name here is also in
// dialogRows; a class that gains a row there should leave this list.
const std::vector<NotOpened>& notOpened() {
  // Base frames are opened through every dialog built on them.
  static const std::vector<NotOpened> rows{
      {"OverlayDialog", "the base of every dialog"},
      {"QuorvantaDialog", "the frame every dialog below is built in"},
      {"TeamSheet", "the base of the two team sheets"},
      {"EntityDialog", "the base of the entity dialogs"},
      {"OneFieldRenameDialog", "the base of the rename dialogs"},
      {"CanvasNameDialog", "the base of the canvas name dialogs"},
      {"CanvasRenameDialog", "the base of the canvas rename dialogs"},
      {"ScreenplayDialog", "the base of the screenplay dialogs"},
      {"TimelineFormDialog", "the base of the timeline dialogs"},
      {"VisualBookDialog", "the base of the comic and picture book dialogs"},
      {"BookImportDialog", "the base of the Word and Markdown import dialogs"},
      {"ReferenceEditorDialog", "the base of the character sheet and style bible editors"},
  };
  return rows;
}

// Each row lets one widget off one check and leaves it under all the others, which is why
// CloseButton appears twice. Both strings must equal what the auditor produces, the name from
// describe and the check's own wording, so a misspelt row has no effect. CloseButton is a class
// name, used because Qt's button has neither an object name nor a text, while the last two are
// object names. For an overlap, only the first control of the pair is looked up.
const std::vector<Exemption>& exemptions() {
  static const std::vector<Exemption> rows{
      // Qt's own tab bar: a tab scrolled part way out of the strip keeps its close button, under the
      // bar's scroll arrows, until it is scrolled into view.
      {"CloseButton", "outside parent", "the tab bar's close button on a tab scrolled part way out"},
      {"CloseButton", "overlap", "the tab bar's close button on a tab scrolled part way out"},
      // The writing tools slide in and out: their areas clip the panel and the rail, which keep their width.
      {"scaledPanelHost", "outside parent", "the tools panel keeps its width while its area slides"},
      {"writingToolbarRailColumn", "outside parent", "the tools rail keeps its width while its area slides"},
  };
  return rows;
}

}  // namespace qvtest::audit
