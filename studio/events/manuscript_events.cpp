/*
 * Gives the manuscript events their component, their stored data and their wording. Each
 * constructor hands a fixed EventComponent to AppEvent and moves its arguments into the const
 * fields; text() then builds the line from those fields on each call, so it reflects the record as
 * it was when the event was made. Book creation, editing and deletion and chapter creation add a
 * second line through subDescription(). The shared helpers from event_texts.h supply the parts
 * that depend on nested or optional records.
 */
#include "studio/events/manuscript_events.h"

#include "studio/events/event_texts.h"

namespace qv {

using namespace Qt::StringLiterals;

// In the initializer, book(std::move(book)) names the field outside the parentheses and the
// parameter inside. Code added to the body would see the parameter, already moved from, so it
// should read this->book.
CoverUploadedEvent::CoverUploadedEvent(Book book) : AppEvent(EventComponent::book), book(std::move(book)) {}
// The title goes in bare here, without quoted().
QString CoverUploadedEvent::text() const { return u"Uploaded new cover for book "_s + book.title; }

CurrentProjectChangedEvent::CurrentProjectChangedEvent(AuthorProfile profile, Project project)
    : AppEvent(EventComponent::project), profile(std::move(profile)), project(std::move(project)) {}
// Only the project is named; the profile is there for receivers of the event and does not show in
// the text.
QString CurrentProjectChangedEvent::text() const { return u"Changed current project to "_s + quoted(project.name); }

ProjectCreatedEvent::ProjectCreatedEvent(Project project)
    : AppEvent(EventComponent::project), project(std::move(project)) {}
QString ProjectCreatedEvent::text() const { return u"Created project "_s + quoted(project.name); }

ProjectEditedEvent::ProjectEditedEvent(Project project)
    : AppEvent(EventComponent::project), project(std::move(project)) {}
QString ProjectEditedEvent::text() const { return u"Edited project "_s + quoted(project.name); }

// Takes the full Project, where the other deleted events in this group take plain names.
ProjectDeletedEvent::ProjectDeletedEvent(Project project)
    : AppEvent(EventComponent::project), project(std::move(project)) {}
QString ProjectDeletedEvent::text() const { return u"Deleted project "_s + quoted(project.name); }

BookCreatedEvent::BookCreatedEvent(Book book) : AppEvent(EventComponent::book), book(std::move(book)) {}
QString BookCreatedEvent::text() const { return u"Created book "_s + quoted(book.title); }
// Empty when the Book was passed without its nested project, so whether this line appears depends
// on how complete the caller's record is.
QString BookCreatedEvent::subDescription() const { return bookProjectLine(book); }

BookEditedEvent::BookEditedEvent(Book book) : AppEvent(EventComponent::book), book(std::move(book)) {}
QString BookEditedEvent::text() const { return u"Edited book "_s + quoted(book.title); }
QString BookEditedEvent::subDescription() const { return bookProjectLine(book); }

BookDeletedEvent::BookDeletedEvent(QString bookTitle, QString projectName)
    : AppEvent(EventComponent::book), bookTitle(std::move(bookTitle)), projectName(std::move(projectName)) {}
QString BookDeletedEvent::text() const { return u"Deleted book "_s + quoted(bookTitle); }
// No Book is kept after a deletion, so bookProjectLine can't be used and the line comes from the
// stored name: "Saga" gives "in Saga".
QString BookDeletedEvent::subDescription() const { return u"in "_s + projectName; }

ChapterCreatedEvent::ChapterCreatedEvent(Chapter chapter)
    : AppEvent(EventComponent::chapter), chapter(std::move(chapter)) {}
QString ChapterCreatedEvent::text() const { return u"Chapter created "_s + quoted(chapter.title); }
// Needs the nested draft, and the book inside it for the full form; a Chapter without a draft
// gives an empty line.
QString ChapterCreatedEvent::subDescription() const { return chapterDraftLine(chapter); }

ChapterRenamedEvent::ChapterRenamedEvent(Chapter chapter)
    : AppEvent(EventComponent::chapter), chapter(std::move(chapter)) {}
// The old title is not kept. The record passed in must already hold the new one, since that is
// what follows "to"; the same goes for renamed drafts and scenes.
QString ChapterRenamedEvent::text() const { return u"Renamed chapter to "_s + quoted(chapter.title); }

ChapterDeletedEvent::ChapterDeletedEvent(QString chapterTitle)
    : AppEvent(EventComponent::chapter), chapterTitle(std::move(chapterTitle)) {}
QString ChapterDeletedEvent::text() const { return u"Deleted chapter "_s + quoted(chapterTitle); }

DraftCreatedEvent::DraftCreatedEvent(Draft draft) : AppEvent(EventComponent::draft), draft(std::move(draft)) {}
QString DraftCreatedEvent::text() const { return u"Created draft "_s + quoted(draft.name); }

DraftActivatedEvent::DraftActivatedEvent(Draft draft) : AppEvent(EventComponent::draft), draft(std::move(draft)) {}
QString DraftActivatedEvent::text() const { return u"Activated draft "_s + quoted(draft.name); }

DraftRenamedEvent::DraftRenamedEvent(Draft draft) : AppEvent(EventComponent::draft), draft(std::move(draft)) {}
QString DraftRenamedEvent::text() const { return u"Renamed draft to "_s + quoted(draft.name); }

DraftDeletedEvent::DraftDeletedEvent(QString draftName)
    : AppEvent(EventComponent::draft), draftName(std::move(draftName)) {}
QString DraftDeletedEvent::text() const { return u"Deleted draft "_s + quoted(draftName); }

SceneCreatedEvent::SceneCreatedEvent(Scene scene) : AppEvent(EventComponent::scene), scene(std::move(scene)) {}
QString SceneCreatedEvent::text() const { return u"Created scene "_s + quoted(scene.title); }

SceneRenamedEvent::SceneRenamedEvent(Scene scene) : AppEvent(EventComponent::scene), scene(std::move(scene)) {}
QString SceneRenamedEvent::text() const { return u"Renamed scene to "_s + quoted(scene.title); }

SceneDeletedEvent::SceneDeletedEvent(QString sceneTitle)
    : AppEvent(EventComponent::scene), sceneTitle(std::move(sceneTitle)) {}
QString SceneDeletedEvent::text() const { return u"Deleted scene "_s + quoted(sceneTitle); }

FrontMatterPageCreatedEvent::FrontMatterPageCreatedEvent(FrontMatterPage page, QString bookTitle)
    : AppEvent(EventComponent::book), page(std::move(page)), bookTitle(std::move(bookTitle)) {}
QString FrontMatterPageCreatedEvent::text() const {
  // pageLabel stands in for a missing or empty title with the page type's name, so an untitled
  // page still gets a label between the quotes.
  return u"Created front matter page "_s + quoted(pageLabel(page)) + u" in "_s + quoted(bookTitle);
}

FrontMatterPageUpdatedEvent::FrontMatterPageUpdatedEvent(FrontMatterPage page, QString bookTitle)
    : AppEvent(EventComponent::book), page(std::move(page)), bookTitle(std::move(bookTitle)) {}
QString FrontMatterPageUpdatedEvent::text() const {
  return u"Updated front matter page "_s + quoted(pageLabel(page)) + u" in "_s + quoted(bookTitle);
}

FrontMatterPageDeletedEvent::FrontMatterPageDeletedEvent(QString pageTitle, QString bookTitle)
    : AppEvent(EventComponent::book), pageTitle(std::move(pageTitle)), bookTitle(std::move(bookTitle)) {}
QString FrontMatterPageDeletedEvent::text() const {
  // Uses pageTitle as given: with no page record there is no type to fall back on, so the caller
  // has to choose the label for an untitled page.
  return u"Deleted front matter page "_s + quoted(pageTitle) + u" from "_s + quoted(bookTitle);
}

// Snapshots have no component of their own and count as scene events.
SceneSnapshotCreatedEvent::SceneSnapshotCreatedEvent(SceneRevision revision)
    : AppEvent(EventComponent::scene), revision(std::move(revision)) {}
QString SceneSnapshotCreatedEvent::text() const { return u"Saved scene snapshot "_s + quoted(revision.title); }

SceneSnapshotDeletedEvent::SceneSnapshotDeletedEvent(QString snapshotTitle)
    : AppEvent(EventComponent::scene), snapshotTitle(std::move(snapshotTitle)) {}
QString SceneSnapshotDeletedEvent::text() const { return u"Deleted scene snapshot "_s + quoted(snapshotTitle); }

AiDraftAcceptedEvent::AiDraftAcceptedEvent(QString mode) : AppEvent(EventComponent::scene), mode(std::move(mode)) {}
// The mode is put into the sentence as it is: "outline" gives "Used an AI outline draft".
QString AiDraftAcceptedEvent::text() const { return u"Used an AI "_s + mode + u" draft"_s; }

SprintCompletedEvent::SprintCompletedEvent(int minutes, int words)
    : AppEvent(EventComponent::scene), minutes(minutes), words(words) {}
QString SprintCompletedEvent::text() const {
  // 25 minutes and 640 words give "Finished a 25-min writing sprint (640 words)".
  return u"Finished a "_s + QString::number(minutes) + u"-min writing sprint ("_s + QString::number(words) +
         u" words)"_s;
}

}  // namespace qv
