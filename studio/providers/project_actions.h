#pragma once

// The writes on projects, books and the manuscript tree. Online each calls the server, fires its
// event and invalidates the loaders; the manuscript writes offline patch the cached project tree and
// queue the write for replay.

#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/update_project_request.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class Client;
namespace state {
class Ref;
}

// A picked image file: its path on disk and its name.
struct PickedFile {
  std::optional<QString> path;
  QString name;
};

class ProjectActions {
 public:
  ProjectActions() = delete;

  // Manuscript tree.
  static QCoro::Task<Book> createBook(state::SharedRef ref, NewBookRequest request, Uuid projectId);
  static QCoro::Task<Draft> createDraft(state::SharedRef ref, NewDraftRequest request);
  static QCoro::Task<void> createPart(state::SharedRef ref, Uuid draftId, QString title);
  static QCoro::Task<void> createChapter(state::SharedRef ref, NewChapterRequest request);
  static QCoro::Task<void> createChapterInPart(state::SharedRef ref, Uuid draftId, Uuid partId);
  static QCoro::Task<std::optional<Scene>> createScene(state::SharedRef ref, NewSceneRequest request);
  static QCoro::Task<void> renameBook(state::SharedRef ref, Uuid bookId, QString title);
  static QCoro::Task<void> renameDraft(state::SharedRef ref, Uuid draftId, QString name);
  static QCoro::Task<void> renamePart(state::SharedRef ref, Uuid partId, QString title, std::optional<QString> subtitle);
  static QCoro::Task<void> renameChapter(state::SharedRef ref, Uuid chapterId, QString title);
  static QCoro::Task<void> renameScene(state::SharedRef ref, Uuid sceneId, QString title);
  static QCoro::Task<void> deleteBook(state::SharedRef ref, Uuid bookId, QString bookTitle, QString projectName,
                                      std::optional<Uuid> projectId);
  static QCoro::Task<void> deleteDraft(state::SharedRef ref, Uuid draftId, QString draftName);
  static QCoro::Task<void> deletePart(state::SharedRef ref, Uuid partId);
  static QCoro::Task<void> deleteChapter(state::SharedRef ref, Uuid chapterId, QString chapterTitle);
  static QCoro::Task<void> deleteScene(state::SharedRef ref, Uuid sceneId, QString sceneTitle);
  static QCoro::Task<void> moveChapterToPart(state::SharedRef ref, Uuid chapterId, std::optional<Uuid> partId);
  static QCoro::Task<void> reorderParts(state::SharedRef ref, std::vector<Uuid> orderedIds);

  // Scene text. Returns the server's new stamp online (may be none), the local time offline.
  static QCoro::Task<std::optional<Timestamp>> saveSceneContent(state::SharedRef ref, Uuid sceneId, QString content,
                                                                std::int64_t wordCount, std::int64_t wordCountDiff,
                                                                std::int64_t characterCount);
  // The offline road of a scene save: the disk cache and a queued save (with the scene's stamp as
  // baseline when it is loaded), to be sent when the server can be reached. Returns the local time.
  static QCoro::Task<Timestamp> queueSceneContent(state::SharedRef ref, Uuid sceneId, QString content,
                                                  std::int64_t wordCount, std::int64_t wordCountDiff,
                                                  std::int64_t characterCount);
  static QCoro::Task<std::pair<std::int64_t, std::int64_t>> getProjectWordCount(state::SharedRef ref, Uuid projectId);

  // Whole projects and a book's own fields; these need the server.
  static QCoro::Task<Project> createProject(state::SharedRef ref, NewProjectRequest request);
  static QCoro::Task<Project> updateProject(state::SharedRef ref, UpdateProjectRequest request);
  static QCoro::Task<void> deleteProject(state::SharedRef ref, Project project);
  static QCoro::Task<void> togglePinProject(state::SharedRef ref, Uuid projectId);
  static QCoro::Task<void> updateBook(state::SharedRef ref, Book book, std::optional<Project> project);
  static QCoro::Task<QString> uploadBookCover(state::SharedRef ref, PickedFile file, Book book);
  static QCoro::Task<void> assignBookFormat(state::SharedRef ref, Uuid bookId, std::optional<Uuid> formatId);
  static QCoro::Task<void> setDraftActive(state::SharedRef ref, Uuid draftId);
};

class AuthorActions {
 public:
  AuthorActions() = delete;
  static QCoro::Task<void> setActiveProject(state::SharedRef ref, Project project);
  static QCoro::Task<void> setSetupStep(state::SharedRef ref, std::int64_t step);
  static QCoro::Task<void> updateDailyWordGoal(state::SharedRef ref, std::int64_t goal);
  static QCoro::Task<void> logActivity(Client* client, ActivityLog entry);  // the process-wide client
};

}  // namespace qv
