/*
 * Pins down the wording, second line and area of the app's events, and where their timestamps come
 * from. Small builders make records holding just the fields a text needs, and make() wraps an
 * event built from them in the shared pointer type the app passes around. everyEvent() sets each
 * event beside its expected strings, written out by hand, and one test walks that table and
 * compares the three answers. The last test leaves the table aside and swaps the event clock for a
 * fake one, so that a timestamp can be checked to the microsecond.
 */
#include "studio/events/collaboration_events.h"
#include "studio/events/manuscript_events.h"
#include "studio/events/planning_events.h"
#include "studio/events/tool_events.h"

#include "platform/async/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

// One event and the three answers expected of it. sub is a plain string, so an event without a
// second line is expected to give an empty one.
struct Row {
  AppEventPtr event;
  EventComponent component;
  QString text;
  QString sub;
};

// E has to be named by the caller, while the argument types are deduced and forwarded to its
// constructor. The object is made const, as subscribers share it and may only read it.
template <class E, class... A>
AppEventPtr make(A&&... args) {
  return std::make_shared<const E>(std::forward<A>(args)...);
}

// Records with only the fields the texts read.
Project project(QString name) {
  Project p{};
  p.name = std::move(name);
  return p;
}
// Without a project name the book's project stays unset, which is how the table reaches both forms
// of the second line: book("Harrowgate Tides", "Saga") gives "in Saga", and book("Harrowgate
// Tides") gives an empty one.
Book book(QString title, std::optional<QString> projectName = std::nullopt) {
  Book b{};
  b.title = std::move(title);
  if (projectName) b.project = project(*projectName);
  return b;
}
// R appears in the return type alone and cannot be deduced, so calls spell it out, as in
// named<Draft>("First"). It works for any record that can be made with {} and has a name that
// takes a QString.
template <class R>
R named(QString name) {
  R r{};
  r.name = std::move(name);
  return r;
}
// The counterpart of named() for records whose label is a title, such as Chapter, Scene and Task.
template <class R>
R titled(QString title) {
  R r{};
  r.title = std::move(title);
  return r;
}
// The title may be missing because the event text then falls back on the page type: no title with
// FrontMatterPageType::titlePage is expected to read "titlePage" in the quotes, while a page
// titled "Foreword" shows its title. The type is always given, so the fallback has something to
// show.
FrontMatterPage page(std::optional<QString> title, FrontMatterPageType type) {
  FrontMatterPage p{};
  p.title = std::move(title);
  p.pageType = type;
  return p;
}
BookCollaborator collaborator(std::optional<QString> penName) {
  BookCollaborator c{};
  // With no pen name the whole profile is left out, not just the name in it. The invitation then
  // has nobody to name and is expected to read Invited "collaborator" to "Harrowgate Tides".
  if (penName) {
    AuthorProfile profile{};
    profile.penName = penName;
    c.profile = profile;
  }
  return c;
}
// Nests a book in a draft in a chapter, as deep as the arguments go. The second line follows that
// depth: "in First of Harrowgate Tides" with both, "in First" with the draft alone, and empty with
// neither. A book title without a draft name is ignored, since the book hangs on the draft.
Chapter chapterIn(QString title, std::optional<QString> draftName, std::optional<QString> bookTitle) {
  Chapter c{};
  c.title = std::move(title);
  if (draftName) {
    Draft d{};
    d.name = *draftName;
    // The book has to be in place before the draft is copied into the chapter below; set
    // afterwards, it would change the local draft alone.
    if (bookTitle) d.book = book(*bookTitle);
    c.draft = d;
  }
  return c;
}

using C = EventComponent;

// An event type gets more than one row where its answer depends on its arguments. Imports from
// Word are tried with 0, 1 and 2 scenes, as only 1 takes the singular. NamesGeneratedEvent picks
// its area by the exact kind: "Title" belongs to book, while "title" and "Character" go to
// worldNode. A new event type is not picked up by itself and needs a row here. Wording changed in
// an event has to be changed here too, because the strings are not derived from it.
std::vector<Row> everyEvent() {
  return {
      {make<CoverUploadedEvent>(book("Harrowgate Tides")), C::book, "Uploaded new cover for book Harrowgate Tides", ""},
      {make<CurrentProjectChangedEvent>(AuthorProfile{}, project("Saga")), C::project,
       R"(Changed current project to "Saga")", ""},
      {make<ProjectCreatedEvent>(project("Saga")), C::project, R"(Created project "Saga")", ""},
      {make<ProjectEditedEvent>(project("Saga")), C::project, R"(Edited project "Saga")", ""},
      {make<ProjectDeletedEvent>(project("Saga")), C::project, R"(Deleted project "Saga")", ""},
      {make<BookCreatedEvent>(book("Harrowgate Tides", "Saga")), C::book, R"(Created book "Harrowgate Tides")", "in Saga"},
      {make<BookEditedEvent>(book("Harrowgate Tides", "Saga")), C::book, R"(Edited book "Harrowgate Tides")", "in Saga"},
      {make<BookEditedEvent>(book("Harrowgate Tides")), C::book, R"(Edited book "Harrowgate Tides")", ""},
      {make<BookDeletedEvent>("Harrowgate Tides", "Saga"), C::book, R"(Deleted book "Harrowgate Tides")", "in Saga"},
      {make<ChapterCreatedEvent>(chapterIn("One", "First", "Harrowgate Tides")), C::chapter, R"(Chapter created "One")",
       "in First of Harrowgate Tides"},
      {make<ChapterCreatedEvent>(chapterIn("One", "First", std::nullopt)), C::chapter, R"(Chapter created "One")",
       "in First"},
      {make<ChapterCreatedEvent>(chapterIn("One", std::nullopt, std::nullopt)), C::chapter,
       R"(Chapter created "One")", ""},
      {make<ChapterRenamedEvent>(titled<Chapter>("Two")), C::chapter, R"(Renamed chapter to "Two")", ""},
      {make<ChapterDeletedEvent>("Two"), C::chapter, R"(Deleted chapter "Two")", ""},
      {make<DraftCreatedEvent>(named<Draft>("First")), C::draft, R"(Created draft "First")", ""},
      {make<DraftActivatedEvent>(named<Draft>("First")), C::draft, R"(Activated draft "First")", ""},
      {make<DraftRenamedEvent>(named<Draft>("Second")), C::draft, R"(Renamed draft to "Second")", ""},
      {make<DraftDeletedEvent>("First"), C::draft, R"(Deleted draft "First")", ""},
      {make<SceneCreatedEvent>(titled<Scene>("Dawn")), C::scene, R"(Created scene "Dawn")", ""},
      {make<SceneRenamedEvent>(titled<Scene>("Dusk")), C::scene, R"(Renamed scene to "Dusk")", ""},
      {make<SceneDeletedEvent>("Dusk"), C::scene, R"(Deleted scene "Dusk")", ""},
      {make<TaskCreatedEvent>(titled<Task>("Edit")), C::task, R"(Created task "Edit")", ""},
      {make<TaskUpdatedEvent>(titled<Task>("Edit")), C::task, R"(Updated task "Edit")", ""},
      {make<MindMapCreatedEvent>(named<MindMap>("Ideas")), C::mindMap, R"(Created mind map "Ideas")", ""},
      {make<MindMapUpdatedEvent>(named<MindMap>("Ideas")), C::mindMap, R"(Saved mind map "Ideas")", ""},
      {make<ResearchBoardCreatedEvent>(named<ResearchBoard>("Maps")), C::researchBoard,
       R"(Created research board "Maps")", ""},
      {make<ResearchBoardUpdatedEvent>(named<ResearchBoard>("Maps")), C::researchBoard,
       R"(Saved research board "Maps")", ""},
      {make<WorldNodeCreatedEvent>(named<WorldNode>("Veshmar")), C::worldNode, R"(Created world node "Veshmar")", ""},
      {make<WorldNodeUpdatedEvent>(named<WorldNode>("Veshmar")), C::worldNode, R"(Updated world node "Veshmar")", ""},
      {make<WorldNodeDeletedEvent>("Veshmar"), C::worldNode, R"(Deleted world node "Veshmar")", ""},
      {make<WorldNodeTemplateSavedEvent>(named<WorldNodeTemplate>("Planet")), C::worldNode,
       R"(Saved world node template "Planet")", ""},
      {make<WorldNodeTemplateDeletedEvent>("Planet"), C::worldNode, R"(Deleted world node template "Planet")", ""},
      {make<FrontMatterPageCreatedEvent>(page("Foreword", FrontMatterPageType::foreword), "Harrowgate Tides"), C::book,
       R"(Created front matter page "Foreword" in "Harrowgate Tides")", ""},
      {make<FrontMatterPageCreatedEvent>(page(std::nullopt, FrontMatterPageType::titlePage), "Harrowgate Tides"), C::book,
       R"(Created front matter page "titlePage" in "Harrowgate Tides")", ""},
      {make<FrontMatterPageUpdatedEvent>(page(std::nullopt, FrontMatterPageType::aboutAuthor), "Harrowgate Tides"), C::book,
       R"(Updated front matter page "aboutAuthor" in "Harrowgate Tides")", ""},
      {make<FrontMatterPageDeletedEvent>("Foreword", "Harrowgate Tides"), C::book,
       R"(Deleted front matter page "Foreword" from "Harrowgate Tides")", ""},
      {make<CollaboratorInvitedEvent>(collaborator("Ann"), "Harrowgate Tides"), C::collaboration, R"(Invited "Ann" to "Harrowgate Tides")",
       ""},
      {make<CollaboratorInvitedEvent>(collaborator(std::nullopt), "Harrowgate Tides"), C::collaboration,
       R"(Invited "collaborator" to "Harrowgate Tides")", ""},
      {make<CollaboratorRoleChangedEvent>(collaborator("Ann"), "Harrowgate Tides"), C::collaboration,
       R"(Updated role for "Ann" in "Harrowgate Tides")", ""},
      {make<SceneCommentCreatedEvent>(), C::collaboration, "Added a comment", ""},
      {make<SceneCommentResolvedEvent>(), C::collaboration, "Resolved a comment", ""},
      {make<SceneCommentDeletedEvent>(), C::collaboration, "Deleted a comment", ""},
      {make<CollaboratorRemovedEvent>("Ann", "Harrowgate Tides"), C::collaboration, R"(Removed "Ann" from "Harrowgate Tides")", ""},
      {make<EpubExportedEvent>("Harrowgate Tides", "First"), C::book, R"(Exported "Harrowgate Tides" (First) as EPUB)", ""},
      {make<PdfExportedEvent>("Harrowgate Tides", "First"), C::book, R"(Exported "Harrowgate Tides" (First) as PDF)", ""},
      {make<DocxExportedEvent>("Harrowgate Tides", "First"), C::book, R"(Exported "Harrowgate Tides" (First) as DOCX)", ""},
      {make<ProjectFolderExportedEvent>("Saga"), C::project, R"(Exported "Saga" as a Markdown/Mermaid folder)", ""},
      {make<DiscussionPostCreatedEvent>("Hi"), C::collaboration, R"(Submitted discussion post "Hi" for review)", ""},
      {make<DiscussionCommentCreatedEvent>("Hi"), C::collaboration, R"(Commented on "Hi")", ""},
      {make<DiscussionPostApprovedEvent>("Hi"), C::collaboration, R"(Approved discussion post "Hi")", ""},
      {make<DiscussionPostRejectedEvent>("Hi"), C::collaboration, R"(Rejected discussion post "Hi")", ""},
      {make<DiscussionCommentApprovedEvent>(), C::collaboration, "Approved a discussion comment", ""},
      {make<DiscussionCommentRejectedEvent>(), C::collaboration, "Rejected a discussion comment", ""},
      {make<DocxImportedEvent>("Harrowgate Tides", 1), C::book, R"(Imported "Harrowgate Tides" from Word (1 scene))", "1 scene"},
      {make<DocxImportedEvent>("Harrowgate Tides", 0), C::book, R"(Imported "Harrowgate Tides" from Word (0 scenes))", "0 scenes"},
      {make<DocxImportedEvent>("Harrowgate Tides", 2), C::book, R"(Imported "Harrowgate Tides" from Word (2 scenes))", "2 scenes"},
      {make<MarkdownImportedEvent>("Harrowgate Tides", 1), C::book, R"(Imported "Harrowgate Tides" from Markdown (1 scene))", "1 scene"},
      {make<MarkdownImportedEvent>("Harrowgate Tides", 3), C::book, R"(Imported "Harrowgate Tides" from Markdown (3 scenes))", "3 scenes"},
      {make<ScrivenerImportedEvent>("Harrowgate Tides", 1, 1), C::book, R"(Imported "Harrowgate Tides" from Scrivener (1 chapters, 1 scenes))",
       QString::fromUtf8("1 chapters \u00B7 1 scenes")},
      {make<MindMapDeletedEvent>("Ideas"), C::mindMap, R"(Deleted mind map "Ideas")", ""},
      {make<ResearchBoardDeletedEvent>("Maps"), C::researchBoard, R"(Deleted research board "Maps")", ""},
      {make<TimelineCreatedEvent>(named<Timeline>("Ages")), C::timelineEvent, R"(Created timeline "Ages")", ""},
      {make<TimelineUpdatedEvent>(named<Timeline>("Ages")), C::timelineEvent, R"(Updated timeline "Ages")", ""},
      {make<TimelineDeletedEvent>("Ages"), C::timelineEvent, R"(Deleted timeline "Ages")", ""},
      {make<PlotCreatedEvent>(named<Plot>("Arc")), C::plot, R"(Created plot "Arc")", ""},
      {make<PlotUpdatedEvent>(named<Plot>("Arc")), C::plot, R"(Updated plot "Arc")", ""},
      {make<PlotDeletedEvent>("Arc"), C::plot, R"(Deleted plot "Arc")", ""},
      {make<PlotChapterCreatedEvent>(titled<PlotChapter>("Act")), C::plot, R"(Created plot chapter "Act")", ""},
      {make<PlotChapterUpdatedEvent>(titled<PlotChapter>("Act")), C::plot, R"(Updated plot chapter "Act")", ""},
      {make<PlotChapterDeletedEvent>("Act"), C::plot, R"(Deleted plot chapter "Act")", ""},
      {make<PlotSceneCreatedEvent>(titled<PlotScene>("Beat")), C::plot, R"(Created plot scene "Beat")", ""},
      {make<PlotSceneUpdatedEvent>(titled<PlotScene>("Beat")), C::plot, R"(Updated plot scene "Beat")", ""},
      {make<PlotSceneDeletedEvent>("Beat"), C::plot, R"(Deleted plot scene "Beat")", ""},
      {make<SceneSnapshotCreatedEvent>(titled<SceneRevision>("v1")), C::scene, R"(Saved scene snapshot "v1")", ""},
      {make<SceneSnapshotDeletedEvent>("v1"), C::scene, R"(Deleted scene snapshot "v1")", ""},
      {make<AiDraftAcceptedEvent>("expand"), C::scene, "Used an AI expand draft", ""},
      {make<SprintCompletedEvent>(25, 1200), C::scene, "Finished a 25-min writing sprint (1200 words)", ""},
      {make<TeamCreatedEvent>(named<Team>("Guild")), C::collaboration, R"(Created team "Guild")", ""},
      {make<TeamUpdatedEvent>(named<Team>("Guild")), C::collaboration, R"(Updated team "Guild")", ""},
      {make<TeamDeletedEvent>("Guild"), C::collaboration, R"(Deleted team "Guild")", ""},
      {make<TeamMemberInvitedEvent>("Ann", "Guild"), C::collaboration, R"(Invited "Ann" to team "Guild")", ""},
      {make<TeamMemberRoleUpdatedEvent>("Ann", "Guild"), C::collaboration,
       R"(Updated role for "Ann" in team "Guild")", ""},
      {make<TeamMemberRemovedEvent>("Ann", "Guild"), C::collaboration, R"(Removed "Ann" from team "Guild")", ""},
      {make<TeamInviteAcceptedEvent>("Guild"), C::collaboration, R"(Accepted invite to team "Guild")", ""},
      {make<TeamInviteDeclinedEvent>("Guild"), C::collaboration, R"(Declined invite to team "Guild")", ""},
      {make<TeamLeftEvent>("Guild"), C::collaboration, R"(Left team "Guild")", ""},
      {make<TeamProjectAddedEvent>("Saga", "Guild"), C::collaboration, R"(Added project "Saga" to team "Guild")", ""},
      {make<TeamProjectRemovedEvent>("Saga", "Guild"), C::collaboration,
       R"(Removed project "Saga" from team "Guild")", ""},
      {make<CoverArtGeneratedEvent>("Fantasy", "Oil", QString("Harrowgate Tides"), false), C::book,
       R"(Generated cover art for "Harrowgate Tides")", QString::fromUtf8("Oil \u00B7 Fantasy")},
      {make<CoverArtGeneratedEvent>("Fantasy", "Oil", QString("Harrowgate Tides"), true), C::book,
       R"(Generated front & back covers for "Harrowgate Tides")", QString::fromUtf8("Oil \u00B7 Fantasy")},
      {make<CoverArtGeneratedEvent>("Fantasy", "Oil", QString(""), false), C::book,
       QString::fromUtf8("Generated cover art (Oil \u00B7 Fantasy)"), QString::fromUtf8("Oil \u00B7 Fantasy")},
      {make<CoverArtGeneratedEvent>("Fantasy", "Oil", std::nullopt, true), C::book,
       QString::fromUtf8("Generated front & back covers (Oil \u00B7 Fantasy)"),
       QString::fromUtf8("Oil \u00B7 Fantasy")},
      {make<NamesGeneratedEvent>("Title", "Sci-fi", 1), C::book, "Generated 1 Title name (Sci-fi)", ""},
      {make<NamesGeneratedEvent>("Character", "Sci-fi", 0), C::worldNode, "Generated 0 Character names (Sci-fi)", ""},
      {make<NamesGeneratedEvent>("title", "Sci-fi", 5), C::worldNode, "Generated 5 title names (Sci-fi)", ""},
  };
}

// The table is built afresh for this loop and lives until it ends. The checks do not stop at the
// first mismatch, so one run reports every row that is off.
TEST(AppEvents, EveryEventHasItsTextSecondLineAndArea) {
  for (const Row& row : everyEvent()) {
    // The expected text names the row in a failure message, which would otherwise show just the
    // differing values, and an empty second line or an area is shared by many rows.
    SCOPED_TRACE(row.text.toStdString());
    // Cover art has the most forms. With a title the text is Generated cover art for "Harrowgate
    // Tides", or front & back covers when the last argument is true. An empty title and a missing
    // one are treated alike: the style and genre move into brackets instead, as in (Oil ·
    // Fantasy).
    EXPECT_EQ(row.event->text(), row.text);
    // The second line may repeat part of the text. Two scenes imported from Word give "2 scenes"
    // here as well as in the brackets of the text, and cover art gives style before genre although
    // its constructor takes them the other way round.
    EXPECT_EQ(row.event->subDescription(), row.sub);
    EXPECT_EQ(row.event->component(), row.component);
  }
}

TEST(AppEvents, TimestampComesFromTheEventClockAtConstruction) {
  // Milliseconds since 1970. The last three digits are there to show that fractions of a second
  // survive: 1'700'000'000 seconds is 22:13:20 on 14 November 2023, and the 123 has to come out as
  // .123.
  FakeClock clock(Timestamp::fromMillis(1'700'000'000'123));
  // Optionals, because the events must be built inside the scope below but read after it has
  // closed.
  std::optional<SceneDeletedEvent> first;
  std::optional<SceneDeletedEvent> second;
  {
    // The scope is given the clock's address, so the clock is declared outside the block and
    // outlives it.
    const AppEventClockScope scope(&clock);
    first.emplace("a");
    // Moved between the two constructions, so each event has to read the clock when it is made.
    // Reading it when timestamp() is called would lose the difference, as both calls come after
    // the scope.
    clock.advance(std::chrono::seconds(2));
    second.emplace("b");
  }
  EXPECT_EQ(first->timestamp().toIso(), "2023-11-14T22:13:20.123Z");
  // Two seconds are 2'000'000 microseconds. The match is exact because the fake clock moves by
  // what advance() is told and not with real time.
  EXPECT_EQ(second->timestamp().micros() - first->timestamp().micros(), 2'000'000);
  // The scope gave the clock back: later events read the system time again.
  const SceneDeletedEvent later("c");
  // Had the fake clock stayed in place, this event would carry the same time as the second one.
  // The margin is 1000 seconds, so the system clock must be past 22:30:02 on that same day in
  // 2023, far more than the test itself could take.
  EXPECT_GT(later.timestamp().micros(), second->timestamp().micros() + 1'000'000'000);
}

}  // namespace
}  // namespace qv
