/*
 * Declares the events for changes to projects, books and everything written inside them. Created,
 * edited and renamed events carry the full record, while most deleted ones carry only names, so
 * they can be built without it. Each class fixes its data at construction and overrides text(); a
 * few book and chapter events also override subDescription() for a second line, and the rest keep
 * what AppEvent gives. The records are held by value, which is why their full definitions are
 * included here.
 */
#pragma once

// Projects, books, drafts, chapters, scenes and their pages, snapshots and writing sessions.

#include "studio/events/app_event.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/scene_revision.h"

namespace qv {

class CoverUploadedEvent final : public AppEvent {
 public:
  explicit CoverUploadedEvent(Book book);
  const Book book;
  QString text() const override;
};

class CurrentProjectChangedEvent final : public AppEvent {
 public:
  CurrentProjectChangedEvent(AuthorProfile profile, Project project);
  // Declared before project, so it is initialized first; the constructor's initializer list keeps
  // the same order.
  const AuthorProfile profile;
  const Project project;
  QString text() const override;
};

// The created, edited and deleted project events have identical fields, so a receiver tells them
// apart by class alone.
class ProjectCreatedEvent final : public AppEvent {
 public:
  explicit ProjectCreatedEvent(Project project);
  const Project project;
  QString text() const override;
};

class ProjectEditedEvent final : public AppEvent {
 public:
  explicit ProjectEditedEvent(Project project);
  const Project project;
  QString text() const override;
};

class ProjectDeletedEvent final : public AppEvent {
 public:
  explicit ProjectDeletedEvent(Project project);
  const Project project;
  QString text() const override;
};

class BookCreatedEvent final : public AppEvent {
 public:
  explicit BookCreatedEvent(Book book);
  const Book book;
  QString text() const override;
  // Depends on the nested project in the Book, so the caller should pass a record that has it
  // loaded if the second line is wanted.
  QString subDescription() const override;
};

class BookEditedEvent final : public AppEvent {
 public:
  explicit BookEditedEvent(Book book);
  const Book book;
  QString text() const override;
  QString subDescription() const override;
};

class BookDeletedEvent final : public AppEvent {
 public:
  // Title first, then project name. Both are QStrings, so a swap would compile and only show in
  // the texts.
  BookDeletedEvent(QString bookTitle, QString projectName);
  const QString bookTitle;
  const QString projectName;
  QString text() const override;
  QString subDescription() const override;
};

class ChapterCreatedEvent final : public AppEvent {
 public:
  explicit ChapterCreatedEvent(Chapter chapter);
  // Supplies both lines: the title for text(), the nested draft and book for subDescription().
  const Chapter chapter;
  QString text() const override;
  QString subDescription() const override;
};

// Has no second line, even when the Chapter carries its draft.
class ChapterRenamedEvent final : public AppEvent {
 public:
  explicit ChapterRenamedEvent(Chapter chapter);
  const Chapter chapter;
  QString text() const override;
};

class ChapterDeletedEvent final : public AppEvent {
 public:
  explicit ChapterDeletedEvent(QString chapterTitle);
  const QString chapterTitle;
  QString text() const override;
};

class DraftCreatedEvent final : public AppEvent {
 public:
  explicit DraftCreatedEvent(Draft draft);
  const Draft draft;
  QString text() const override;
};

// Names the draft that became active; the one active before is not recorded.
class DraftActivatedEvent final : public AppEvent {
 public:
  explicit DraftActivatedEvent(Draft draft);
  const Draft draft;
  QString text() const override;
};

class DraftRenamedEvent final : public AppEvent {
 public:
  explicit DraftRenamedEvent(Draft draft);
  const Draft draft;
  QString text() const override;
};

class DraftDeletedEvent final : public AppEvent {
 public:
  explicit DraftDeletedEvent(QString draftName);
  const QString draftName;
  QString text() const override;
};

// Creation and renaming both keep the whole Scene, so a receiver can read more from it than the
// title used in the text.
class SceneCreatedEvent final : public AppEvent {
 public:
  explicit SceneCreatedEvent(Scene scene);
  const Scene scene;
  QString text() const override;
};

class SceneRenamedEvent final : public AppEvent {
 public:
  explicit SceneRenamedEvent(Scene scene);
  const Scene scene;
  QString text() const override;
};

class SceneDeletedEvent final : public AppEvent {
 public:
  explicit SceneDeletedEvent(QString sceneTitle);
  const QString sceneTitle;
  QString text() const override;
};

// The book's title is passed separately, as the text takes it from this argument and not from the
// page.
class FrontMatterPageCreatedEvent final : public AppEvent {
 public:
  FrontMatterPageCreatedEvent(FrontMatterPage page, QString bookTitle);
  const FrontMatterPage page;
  const QString bookTitle;
  QString text() const override;
};

class FrontMatterPageUpdatedEvent final : public AppEvent {
 public:
  FrontMatterPageUpdatedEvent(FrontMatterPage page, QString bookTitle);
  const FrontMatterPage page;
  const QString bookTitle;
  QString text() const override;
};

// Both parts are plain strings, page title first.
class FrontMatterPageDeletedEvent final : public AppEvent {
 public:
  FrontMatterPageDeletedEvent(QString pageTitle, QString bookTitle);
  const QString pageTitle;
  const QString bookTitle;
  QString text() const override;
};

// Holds a SceneRevision, whose title is the snapshot's name in the text.
class SceneSnapshotCreatedEvent final : public AppEvent {
 public:
  explicit SceneSnapshotCreatedEvent(SceneRevision revision);
  const SceneRevision revision;
  QString text() const override;
};

class SceneSnapshotDeletedEvent final : public AppEvent {
 public:
  explicit SceneSnapshotDeletedEvent(QString snapshotTitle);
  const QString snapshotTitle;
  QString text() const override;
};

// Knows the mode but not the scene the draft went into.
class AiDraftAcceptedEvent final : public AppEvent {
 public:
  explicit AiDraftAcceptedEvent(QString mode);
  const QString mode;
  QString text() const override;
};

// Holds two ints in the order minutes, words. Swapped arguments would compile, and a sprint of 25
// minutes and 640 words would read as 640 minutes and 25 words.
class SprintCompletedEvent final : public AppEvent {
 public:
  SprintCompletedEvent(int minutes, int words);
  const int minutes;
  const int words;
  QString text() const override;
};

}  // namespace qv
