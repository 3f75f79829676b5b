#pragma once

// The writes on projects, books and the manuscript tree. Online each calls the server, fires its
// event and invalidates the loaders; the manuscript writes offline patch the cached project tree and
// queue the write for replay.

#include "client/protocol/definitions/all_records.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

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
  static QCoro::Task<Book> createBook(state::Ref& ref, NewBookRequest request, Uuid projectId);
  static QCoro::Task<Draft> createDraft(state::Ref& ref, NewDraftRequest request);
  static QCoro::Task<void> createPart(state::Ref& ref, Uuid draftId, QString title);
  static QCoro::Task<void> createChapter(state::Ref& ref, NewChapterRequest request);
  static QCoro::Task<void> createChapterInPart(state::Ref& ref, Uuid draftId, Uuid partId);
  static QCoro::Task<std::optional<Scene>> createScene(state::Ref& ref, NewSceneRequest request);
  static QCoro::Task<void> renameBook(state::Ref& ref, Uuid bookId, QString title);
  static QCoro::Task<void> renameDraft(state::Ref& ref, Uuid draftId, QString name);
  static QCoro::Task<void> renamePart(state::Ref& ref, Uuid partId, QString title, std::optional<QString> subtitle);
  static QCoro::Task<void> renameChapter(state::Ref& ref, Uuid chapterId, QString title);
  static QCoro::Task<void> renameScene(state::Ref& ref, Uuid sceneId, QString title);
  static QCoro::Task<void> deleteBook(state::Ref& ref, Uuid bookId, QString bookTitle, QString projectName,
                                      std::optional<Uuid> projectId);
  static QCoro::Task<void> deleteDraft(state::Ref& ref, Uuid draftId, QString draftName);
  static QCoro::Task<void> deletePart(state::Ref& ref, Uuid partId);
  static QCoro::Task<void> deleteChapter(state::Ref& ref, Uuid chapterId, QString chapterTitle);
  static QCoro::Task<void> deleteScene(state::Ref& ref, Uuid sceneId, QString sceneTitle);
  static QCoro::Task<void> moveChapterToPart(state::Ref& ref, Uuid chapterId, std::optional<Uuid> partId);
  static QCoro::Task<void> reorderParts(state::Ref& ref, std::vector<Uuid> orderedIds);

  // Scene text. Returns the server's new stamp online (may be none), the local time offline.
  static QCoro::Task<std::optional<Timestamp>> saveSceneContent(state::Ref& ref, Uuid sceneId, QString content,
                                                                std::int64_t wordCount, std::int64_t wordCountDiff,
                                                                std::int64_t characterCount);
  // The offline road of a scene save: the disk cache and a queued save (with the scene's stamp as
  // baseline when it is loaded), to be sent when the server can be reached. Returns the local time.
  static QCoro::Task<Timestamp> queueSceneContent(state::Ref& ref, Uuid sceneId, QString content,
                                                  std::int64_t wordCount, std::int64_t wordCountDiff,
                                                  std::int64_t characterCount);
  static QCoro::Task<std::pair<std::int64_t, std::int64_t>> getProjectWordCount(state::Ref& ref, Uuid projectId);

  // Whole projects and a book's own fields; these need the server.
  static QCoro::Task<Project> createProject(state::Ref& ref, NewProjectRequest request);
  static QCoro::Task<Project> updateProject(state::Ref& ref, UpdateProjectRequest request);
  static QCoro::Task<void> deleteProject(state::Ref& ref, Project project);
  static QCoro::Task<void> togglePinProject(state::Ref& ref, Uuid projectId);
  static QCoro::Task<void> updateBook(state::Ref& ref, Book book, std::optional<Project> project);
  static QCoro::Task<QString> uploadBookCover(state::Ref& ref, PickedFile file, Book book);
  static QCoro::Task<void> assignBookFormat(state::Ref& ref, Uuid bookId, Uuid formatId);
  static QCoro::Task<void> setDraftActive(state::Ref& ref, Uuid draftId);
};

class AuthorActions {
 public:
  AuthorActions() = delete;
  static QCoro::Task<void> setActiveProject(state::Ref& ref, Project project);
  static QCoro::Task<void> setSetupStep(state::Ref& ref, std::int64_t step);
  static QCoro::Task<void> updateDailyWordGoal(state::Ref& ref, std::int64_t goal);
  static QCoro::Task<void> logActivity(Client* client, ActivityLog entry);  // the process-wide client
};

}  // namespace qv
