/*
 * Works out which book, draft or chapter a new item should go into, from the project tree and the
 * active workspace tab. Each resolver first tries to get its answer from the tab, and otherwise
 * takes a default from the project. Without a project all three give nothing. No state is kept
 * here: results are ids, or pointers into the project passed in, which stay valid only while it
 * lives unmodified.
 */
#include "studio/screens/palette/quick_creation_targets.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"

namespace qv {

namespace {

// Treats an absent list like an empty one, so the nested loops need no checks. The fallback is
// static because a reference is returned; a local vector would be gone by then.
template <class T>
const std::vector<T>& listOf(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

}  // namespace

const Book* _bookById(const Project& project, const QString& id) {
  for (const auto& book : listOf(project.books))
    if (book.id.toString() == id) return &book;
  return nullptr;
}

// Compares ids as text because a tab carries its target as a string.
const Chapter* _findChapter(const Project& project, const QString& id) {
  for (const auto& book : listOf(project.books))
    for (const auto& draft : listOf(book.drafts))
      for (const auto& chapter : listOf(draft.chapters))
        if (chapter.id.toString() == id) return &chapter;
  return nullptr;
}

const Scene* _findScene(const Project& project, const QString& id) {
  for (const auto& book : listOf(project.books))
    for (const auto& draft : listOf(book.drafts))
      for (const auto& chapter : listOf(draft.chapters))
        for (const auto& scene : listOf(chapter.scenes))
          if (scene.id.toString() == id) return &scene;
  return nullptr;
}

std::optional<Uuid> _bookIdForDraft(const Project& project, const Uuid& draftId) {
  const QString id = draftId.toString();
  for (const auto& book : listOf(project.books))
    for (const auto& draft : listOf(book.drafts))
      if (draft.id.toString() == id) return book.id;
  return std::nullopt;
}

// The first active draft wins, or the first of the list when none is active: of A, B and C with
// only B active, B is picked. Null only for an empty or absent list.
const Draft* _pickDraft(const std::optional<std::vector<Draft>>& drafts) {
  const auto& list = listOf(drafts);
  if (list.empty()) return nullptr;
  for (const auto& draft : list)
    if (draft.isActive) return &draft;
  return &list.front();
}

// Takes the first book that has a draft, skipping books without one; an active draft in a later
// book isn't considered.
const Draft* _defaultDraft(const Project& project) {
  for (const auto& book : listOf(project.books))
    if (!listOf(book.drafts).empty()) return _pickDraft(book.drafts);
  return nullptr;
}

std::optional<Uuid> _resolveDraftId(const std::optional<Project>& project,
                                    const std::optional<ActiveWorkspaceTab>& tab) {
  if (!project) return std::nullopt;
  if (tab) {
    switch (tab->kind) {
      case WorkspaceTabKind::book:
        if (const auto* book = _bookById(*project, tab->targetId))
          if (const auto* draft = _pickDraft(book->drafts)) return draft->id;
        break;
      case WorkspaceTabKind::scene:
        // A scene leads to its draft through its chapter, which takes a second lookup. If either
        // lookup fails, the default below applies.
        if (const auto* scene = _findScene(*project, tab->targetId))
          if (const auto* chapter = _findChapter(*project, scene->chapterId.toString())) return chapter->draftId;
        break;
      case WorkspaceTabKind::chapter:
        if (const auto* chapter = _findChapter(*project, tab->targetId)) return chapter->draftId;
        break;
      default:
        break;
    }
  }
  if (const auto* draft = _defaultDraft(*project)) return draft->id;
  return std::nullopt;
}

std::optional<Uuid> _resolveBookId(const std::optional<Project>& project,
                                   const std::optional<ActiveWorkspaceTab>& tab) {
  if (!project) return std::nullopt;
  if (tab) {
    switch (tab->kind) {
      case WorkspaceTabKind::book:
        // The tab's own id, held or not: a book opened a moment ago may not be in the tree yet.
        // An id that is not a UUID cannot name a book, so it falls to the default.
        if (Uuid id; Uuid::tryParse(tab->targetId, id)) return id;
        break;
      case WorkspaceTabKind::scene:
        if (const auto* scene = _findScene(*project, tab->targetId))
          if (const auto* chapter = _findChapter(*project, scene->chapterId.toString()))
            return _bookIdForDraft(*project, chapter->draftId);
        break;
      case WorkspaceTabKind::chapter:
        if (const auto* chapter = _findChapter(*project, tab->targetId))
          return _bookIdForDraft(*project, chapter->draftId);
        break;
      default:
        break;
    }
  }
  const auto& books = listOf(project->books);
  if (books.empty()) return std::nullopt;
  return books.front().id;
}

// A chapter tab's own id is used without looking it up, so a chapter missing from the tree still
// counts. The default is the last chapter of the default draft, whereas `_resolveBookId` defaults
// to the first book: with chapters 1 to 3, it is 3.
std::optional<Uuid> _resolveChapterId(const std::optional<Project>& project,
                                      const std::optional<ActiveWorkspaceTab>& tab) {
  if (!project) return std::nullopt;
  if (tab) {
    switch (tab->kind) {
      case WorkspaceTabKind::chapter:
        if (Uuid id; Uuid::tryParse(tab->targetId, id)) return id;
        break;
      case WorkspaceTabKind::scene:
        if (const auto* scene = _findScene(*project, tab->targetId)) return scene->chapterId;
        break;
      default:
        break;
    }
  }
  const auto* draft = _defaultDraft(*project);
  if (!draft) return std::nullopt;
  const auto& chapters = listOf(draft->chapters);
  if (chapters.empty()) return std::nullopt;
  return chapters.back().id;
}

}  // namespace qv
