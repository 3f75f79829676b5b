// The manuscript tree: projects, books, drafts, parts, chapters, scenes and scene texts, with their
// orders, counts and cascades.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/update_project_request.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>

namespace qv::server {

namespace {

// These names are the kinds under which the records are stored and looked up, also in the SQL of
// deleteProject. Changing one would leave the records already stored under the old name unfound.
const QString kProject = QStringLiteral("Project");
const QString kBook = QStringLiteral("Book");
const QString kDraft = QStringLiteral("Draft");
const QString kPart = QStringLiteral("BookPart");
const QString kChapter = QStringLiteral("Chapter");
const QString kScene = QStringLiteral("Scene");
const QString kProfile = QStringLiteral("AuthorProfile");
const QString kWordGoal = QStringLiteral("AuthorWordGoal");

// The answer of calls that have nothing to give back, and of reads that find nothing.
Json null() { return Json(); }

// A signed-in caller whose profile record is gone is refused as unauthorized rather than told that
// something was not found.
StoredRecord myProfile(const CallContext& ctx) {
  auto profile = ctx.store.record(kProfile, ctx.me().profileId);
  if (!profile) throw CallError::unauthorized();
  return std::move(*profile);
}

// The author a call names must be the caller (support staff may look at anyone from their studio; a
// connector acting for them may not).
void requireSelf(const CallContext& ctx, const QString& profileId) {
  // The caller's own id passes without reading the database; the stored profile is read only for
  // someone else's id.
  if (profileId == ctx.me().profileId) return;
  if (!ctx.me().connectorScopes && decode<AuthorProfile>(myProfile(ctx)).isSupportStaff) return;
  // The answer is the same whether or not a profile with that id exists, so it tells a caller
  // nothing about other authors.
  throw CallError::notFound();
}

// ---- the tree as the studio loads it ----

// The stored records are their record JSON without child lists, and in each of them the child list is the
// last field the record form writes when the fields after it are absent (as they are here). So the tree is
// the stored JSON text with its lists appended: the same text the record codec would write, without reading
// and writing every scene of a large project again.
QByteArray withChildren(const StoredRecord& row, const std::vector<std::pair<const char*, QByteArray>>& lists) {
  QByteArray body = row.body.toUtf8();
  // An empty object "{}" takes the slow path below, since appending to it would put a comma
  // straight after the brace.
  bool appendable = body.size() > 2 && body.endsWith('}');
  for (const auto& [key, children] : lists) appendable = appendable && !body.contains('"' + QByteArray(key) + "\":");
  if (appendable) {
    // A key's text could only be there as a key: inside a string its quotes would be escaped.
    body.chop(1);
    // The closing brace was taken off and is put back after the lists: {"id":"x"} with an empty
    // "books" list becomes {"id":"x","books":[]}. The children are pasted in unparsed, so they
    // must be valid JSON already.
    for (const auto& [key, children] : lists) body += ",\"" + QByteArray(key) + "\":" + children;
    return body + '}';
  }
  // A record that holds a list already gets it replaced in place.
  Json json = row.json();
  for (const auto& [key, children] : lists) json[key] = parseJson(children);
  return dumpJson(json);
}

// A JSON array of texts that are JSON values each.
QByteArray arrayOf(const std::vector<QByteArray>& items) {
  // Room for both brackets and a comma per item, one more than needed, so the buffer is allocated
  // once even for a long draft.
  qsizetype size = 2;
  for (const QByteArray& item : items) size += item.size() + 1;
  QByteArray out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out + ']';
}

// The stored bodies go out as they are, without child lists, so this suits only kinds that have no
// children to show, such as parts.
QByteArray rowsText(const std::vector<StoredRecord>& rows) {
  std::vector<QByteArray> items;
  items.reserve(rows.size());
  for (const StoredRecord& row : rows) items.push_back(row.body.toUtf8());
  return arrayOf(items);
}

// A draft's chapters with their scenes: two statements for the whole draft, not one per chapter.
QByteArray chaptersText(const Store& store, const QString& draftId) {
  // The scenes come grouped by the id of their chapter, and a chapter without scenes may have no
  // entry.
  const auto scenes = store.grandchildBodies(kScene, kChapter, draftId);
  // One lasting empty list for chapters without scenes: the choice below then works on references
  // and copies no scene bodies.
  static const std::vector<QByteArray> kNone;
  std::vector<QByteArray> chapters;
  for (const StoredRecord& c : store.children(kChapter, draftId)) {
    const auto it = scenes.constFind(c.id);
    chapters.push_back(withChildren(c, {{"scenes", arrayOf(it == scenes.cend() ? kNone : *it)}}));
  }
  return arrayOf(chapters);
}

// withChildren appends the lists in the order given, so "chapters" comes before "parts" in the
// answer.
QByteArray draftText(const Store& store, const StoredRecord& row) {
  return withChildren(row, {{"chapters", chaptersText(store, row.id)}, {"parts", rowsText(store.children(kPart, row.id))}});
}

// Each draft is read in full, with every scene record but no scene text; getSceneContent serves
// the texts one at a time.
QByteArray bookText(const Store& store, const StoredRecord& row) {
  std::vector<QByteArray> drafts;
  for (const StoredRecord& d : store.children(kDraft, row.id)) drafts.push_back(draftText(store, d));
  return withChildren(row, {{"drafts", arrayOf(drafts)}});
}

// The project with its books; given a reader, only the books that author may read.
QByteArray projectTree(const Store& store, const StoredRecord& row, const QString& reader = QString()) {
  std::vector<QByteArray> books;
  for (const StoredRecord& b : store.children(kBook, row.id)) {
    // An empty `reader` means no filter, not a reader without rights. A caller that serves someone
    // with access to only some books must pass that id, or the whole project goes out.
    if (reader.isEmpty() || Access::mayUseBook(store, reader, b.id, Need::read)) books.push_back(bookText(store, b));
  }
  std::vector<std::pair<const char*, QByteArray>> lists{{"books", arrayOf(books)}};
  // Picture books, comics and scripts belong to the project, not to a shared book: a reader who sees
  // only some books gets none of them.
  if (reader.isEmpty()) {
    for (auto& list : visualListsOfProject(store, row.id)) lists.push_back(std::move(list));
  }
  return withChildren(row, lists);
}

// ---- counts and orders ----

// Whether a stored count record already holds these sums (the codec leaves an absent count out).
bool holdsCounts(const StoredRecord& row, std::int64_t words, std::int64_t characters) {
  const Json json = row.json();
  const auto w = json.find("wordCount");
  const auto c = json.find("characterCount");
  // A count that is absent is not the same as a count of 0: such a record is written once, with
  // its sums, and matches from then on.
  return w != json.end() && w->is_number_integer() && w->get<std::int64_t>() == words && c != json.end() &&
         c->is_number_integer() && c->get<std::int64_t>() == characters;
}

// Sums the scenes' words into their chapter and the chapters' into their draft. The sums come from the
// database; a record whose sums stay as they were is not written again (a save that keeps its counts,
// as most saves of a scene being written do, changes neither).
void recount(Store& store, const QString& chapterId) {
  // Works upward from one chapter: scenes of 300 and 450 words give the chapter 750, and with
  // another chapter of 250 the draft gets 1000. Call it after the scene's own record has been
  // written or removed, since it sums what is stored.
  const auto chapterRow = store.record(kChapter, chapterId);
  if (!chapterRow) return;
  static const QStringList kCounts{QStringLiteral("wordCount"), QStringLiteral("characterCount")};
  std::vector<qint64> sums = store.sumsOfChildren(kScene, chapterId, kCounts);
  std::int64_t words = sums[0];
  std::int64_t characters = sums[1];
  // The chapter has to be written before the draft is summed, because the draft's sum reads the
  // chapters' stored counts.
  if (!holdsCounts(*chapterRow, words, characters)) {
    Chapter chapter = decode<Chapter>(*chapterRow);
    chapter.wordCount = words;
    chapter.characterCount = characters;
    rewrite(store, *chapterRow, chapter);
  }
  // The draft is checked even when the chapter kept its counts, so a chapter that was added or
  // removed beside it still reaches the draft's sum.
  const auto draftRow = store.record(kDraft, chapterRow->parent);
  if (!draftRow) return;
  sums = store.sumsOfChildren(kChapter, draftRow->id, kCounts);
  words = sums[0];
  characters = sums[1];
  if (holdsCounts(*draftRow, words, characters)) return;
  Draft draft = decode<Draft>(*draftRow);
  draft.wordCount = words;
  draft.characterCount = characters;
  rewrite(store, *draftRow, draft);
}

// Numbers a parent's children 0, 1, 2... in their present order (and chapters and scenes 1, 2, 3...).
template <class R>
void renumber(Store& store, const QString& parent) {
  // After the middle one of three children is removed, the rest sit at 0 and 2 and become 0 and 1.
  // Makers of new children use the number of siblings as the next index, so the gap has to be
  // closed or a new child would share a place with an old one.
  const QString kind = kindOf<R>();
  qint64 index = 0;
  for (const StoredRecord& row : store.children(kind, parent)) {
    R record = decode<R>(row);
    // A type without this field is still ordered, by the index given to rewrite() as the row's own
    // sort value.
    if constexpr (requires { record.sortOrder; }) record.sortOrder = index;
    if constexpr (std::is_same_v<R, Chapter>) record.chapterNumber = index + 1;
    if constexpr (std::is_same_v<R, Scene>) record.sceneNumber = index + 1;
    rewrite(store, row, record, index);
    ++index;
  }
}

// ---- making ----

Scene newScene(Store& store, const StoredRecord& chapter, const QString& title, const std::optional<QString>& notes,
               const QString& owner) {
  // The number of siblings is the next free index, as long as they are numbered 0, 1, 2 without
  // gaps; renumber() sees to that after a deletion.
  const qint64 index = qint64(store.children(kScene, chapter.id).size());
  Scene scene;
  scene.chapterId = Uuid::parse(chapter.id);
  scene.contentId = Uuid::mint();
  scene.title = title;
  scene.sceneNumber = index + 1;
  scene.sortOrder = index;
  scene.status = QStringLiteral("draft");
  scene.wordCount = 0;
  scene.notes = notes;
  scene.createdAt = serverNow();
  store.put(storedOf(scene, chapter.id, chapter.project, owner, index));
  // The text is filed under the scene's id, not under its contentId. An empty text is stored at
  // once, so the scene has a text record from the start.
  store.putSceneText(scene.id.toString(), QString(), serverNow().toIso());
  return scene;
}

// Adds a chapter at the end of the draft. It does not check that `partId` belongs to this draft;
// createChapter does that before it calls.
Chapter newChapter(Store& store, const StoredRecord& draft, const QString& title, const std::optional<Uuid>& partId,
                   bool withScene, const QString& owner) {
  const qint64 index = qint64(store.children(kChapter, draft.id).size());
  Chapter chapter;
  chapter.draftId = Uuid::parse(draft.id);
  chapter.title = title;
  chapter.chapterNumber = index + 1;
  chapter.sortOrder = index;
  chapter.partId = partId;
  chapter.wordCount = 0;
  chapter.createdAt = serverNow();
  // The row is made before the scenes are put into `chapter`, so the stored record carries no
  // child list while the returned one does. withChildren relies on stored records without lists
  // for its fast path.
  const StoredRecord row = storedOf(chapter, draft.id, draft.project, owner, index);
  store.put(row);
  // The chapter's row is stored by now, and the scene takes its parent and project from it.
  // Without a first scene the caller still gets an empty list rather than none.
  if (withScene) chapter.scenes = std::vector<Scene>{newScene(store, row, QStringLiteral("Scene 1"), std::nullopt, owner)};
  else chapter.scenes = std::vector<Scene>{};
  return chapter;
}

// Only the new draft's flag is set here; a sibling that is active stays so. The callers pass true
// only for the first draft of a book.
Draft newDraft(Store& store, const StoredRecord& book, const QString& name, bool active, const QString& owner) {
  const auto siblings = store.children(kDraft, book.id);
  Draft draft;
  draft.bookId = Uuid::parse(book.id);
  draft.name = name;
  draft.version = qint64(siblings.size()) + 1;
  draft.status = QStringLiteral("draft");
  draft.isActive = active;
  draft.isLocked = false;
  draft.wordCount = 0;
  draft.createdAt = serverNow();
  store.put(storedOf(draft, book.id, book.project, owner, qint64(siblings.size())));
  return draft;
}

// Copies a draft's parts, chapters, scenes and scene texts into another draft.
void copyDraftContent(Store& store, const QString& fromDraft, const StoredRecord& toDraft, const QString& owner) {
  std::map<QString, Uuid> partIds;
  for (const StoredRecord& row : store.children(kPart, fromDraft)) {
    BookPart part = decode<BookPart>(row);
    partIds[part.id.toString()] = part.id = Uuid::mint();
    part.draftId = Uuid::parse(toDraft.id);
    part.createdAt = serverNow();
    // The source's sort value is kept, so the copies stand in the same order without being
    // renumbered.
    store.put(storedOf(part, toDraft.id, toDraft.project, owner, row.sort));
  }
  for (const StoredRecord& row : store.children(kChapter, fromDraft)) {
    Chapter chapter = decode<Chapter>(row);
    chapter.id = Uuid::mint();
    chapter.draftId = Uuid::parse(toDraft.id);
    if (chapter.partId) {
      const auto it = partIds.find(chapter.partId->toString());
      chapter.partId = it == partIds.end() ? std::optional<Uuid>() : std::optional<Uuid>(it->second);
    }
    chapter.createdAt = serverNow();
    // The copied record keeps the chapter's other fields, its counts among them, and takes the new
    // draft's project and the copying author as owner.
    const StoredRecord chapterRow = storedOf(chapter, toDraft.id, toDraft.project, owner, row.sort);
    store.put(chapterRow);
    for (const StoredRecord& sceneRow : store.children(kScene, row.id)) {
      Scene scene = decode<Scene>(sceneRow);
      // Kept before the new id is minted, because the text to copy is still filed under the old
      // one.
      const QString oldId = scene.id.toString();
      scene.id = Uuid::mint();
      scene.contentId = Uuid::mint();
      scene.chapterId = chapter.id;
      scene.createdAt = serverNow();
      store.put(storedOf(scene, chapterRow.id, toDraft.project, owner, sceneRow.sort));
      const auto text = store.sceneText(oldId);
      // A scene without a text record gets an empty text in the copy, as a new scene does.
      store.putSceneText(scene.id.toString(), text ? text->content : QString(), serverNow().toIso());
    }
  }
  // The new draft began with a count of 0, and the sum can be taken only when all its chapters are
  // stored.
  recountDraft(store, toDraft.id);
}

}  // namespace

// Recounts every chapter of a draft (after a copy or a deletion).
void recountDraft(Store& store, const QString& draftId) {
  // Each recount also renews the draft's sum, so after the last chapter both levels agree.
  const auto chapters = store.children(kChapter, draftId);
  for (const StoredRecord& c : chapters) recount(store, c.id);
  // Without chapters no recount runs, and the draft would keep the words of the chapter that was
  // deleted last.
  if (chapters.empty()) {
    if (const auto row = store.record(kDraft, draftId)) {
      Draft draft = decode<Draft>(*row);
      draft.wordCount = 0;
      draft.characterCount = 0;
      rewrite(store, *row, draft);
    }
  }
}

namespace {

// ---- removing ----

void removeScene(Store& store, const QString& sceneId) {
  // The text lives apart from the record and has to be removed with it. The helpers in this group
  // check no access; the handlers do so before calling them.
  store.remove(kScene, sceneId);
  store.removeSceneText(sceneId);
}

void removeChapter(Store& store, const QString& chapterId) {
  // Removal goes from the bottom up, each level clearing its children first, so that no scene or
  // scene text stays behind without its parent.
  for (const StoredRecord& s : store.children(kScene, chapterId)) removeScene(store, s.id);
  store.remove(kChapter, chapterId);
}

void removeDraft(Store& store, const QString& draftId) {
  for (const StoredRecord& c : store.children(kChapter, draftId)) removeChapter(store, c.id);
  // Parts hang on the draft beside the chapters, not above them, so they are removed separately.
  for (const StoredRecord& p : store.children(kPart, draftId)) store.remove(kPart, p.id);
  store.remove(kDraft, draftId);
}

void removeBook(Store& store, const QString& bookId) {
  for (const StoredRecord& d : store.children(kDraft, bookId)) removeDraft(store, d.id);
  store.remove(kBook, bookId);
}

// Counts every scene of the project, whatever draft it is in: a book of 50000 words with a full
// copy as its second draft counts 100000. The sum stops at the largest number instead of
// overflowing.
std::int64_t projectWords(const Store& store, const QString& projectId) {
  std::int64_t words = 0;
  for (const StoredRecord& s : store.ofProject(kScene, projectId)) words = saturatingAdd(words, decode<Scene>(s).wordCount);
  return words;
}

// Today's word goal record of the author, made when the first words of the day come.
std::optional<StoredRecord> todaysGoal(const Store& store, const QString& profileId) {
  // The day is the UTC day, not the author's own: at 08:00 in a zone nine hours ahead, words still
  // go to the goal of the day before.
  const QDate day = QDateTime::currentDateTimeUtc().date();
  const QString today = day.toString(Qt::ISODate);
  // A goal is kept with the moment it was made as its sort order: only the goals made since today began
  // are read, not one for every day the author has written.
  const qint64 dayBegan = day.startOfDay(QTimeZone::utc()).toMSecsSinceEpoch();
  for (const StoredRecord& row : store.ofOwnerFrom(kWordGoal, profileId, dayBegan)) {
    const AuthorWordGoal goal = decode<AuthorWordGoal>(row);
    // The query only bounds the start of the day, so the date itself is compared here; a goal
    // without a creation time is never today's.
    if (goal.createdAt && goal.createdAt->toIso().startsWith(today)) return row;
  }
  return std::nullopt;
}

// Counts the words toward today's goal and gives back today's goal as it is stored now (none when no
// words came today yet).
std::optional<StoredRecord> countTowardGoal(Store& store, const QString& profileId, std::int64_t words) {
  auto row = todaysGoal(store, profileId);
  // A save that changes no count creates no goal, so a day gets its record only when words come or
  // go.
  if (words == 0) return row;
  if (row) {
    AuthorWordGoal goal = decode<AuthorWordGoal>(*row);
    // Deleting counts against the day but never below zero: 100 words and a change of -150 leave
    // 0, not -50.
    goal.currentWordCount = std::max<std::int64_t>(0, saturatingAdd(goal.currentWordCount.value_or(0), words));
    goal.updatedAt = serverNow();
    return rewrite(store, *row, goal);
  }
  // The target is copied from the profile when the day's goal is made; a later change of the daily
  // goal does not alter it here.
  const auto profile = store.record(kProfile, profileId);
  AuthorWordGoal goal;
  goal.authorId = Uuid::parse(profileId);
  goal.currentWordCount = std::max<std::int64_t>(0, words);
  goal.targetWordCount = profile ? decode<AuthorProfile>(*profile).dailyWordGoal : std::nullopt;
  goal.createdAt = goal.updatedAt = serverNow();
  // The creation time in milliseconds is the sort value by which todaysGoal finds the record
  // again. The project stays empty, so deleting a project leaves the writing history alone.
  StoredRecord made = storedOf(goal, profileId, QString(), profileId, goal.createdAt->millis());
  store.put(made);
  return made;
}

// Renames a record of the tree: the new title trimmed and not empty, the change told to the other sessions.
template <class R>
Handler renameHandler(const char* idKey, const char* titleKey, QString R::*member, const char* emptyMessage) {
  // The handler outlives this call and holds copies of the pointers, not of the texts, so the keys
  // and the message must be string literals or last as long.
  return [=](CallContext& ctx) {
    const QString kind = kindOf<R>();
    const StoredRecord row = Access::requireRecord(ctx, kind, ctx.uuid(idKey), Need::write);
    R record = decode<R>(row);
    record.*member = ctx.text(titleKey).trimmed();
    // Checked after trimming and before the rewrite, so a title of blanks is refused and the
    // stored one stays.
    if ((record.*member).isEmpty()) throw CallError::badRequest(QString::fromLatin1(emptyMessage));
    record.updatedAt = serverNow();
    rewrite(ctx.store, row, record);
    ctx.changed(row.project, entityTypeOf(kind), row.id);
    return toJson(record);
  };
}

}  // namespace

// Most handlers follow one order: check access, decode the stored record, change it, rewrite it,
// tell the other sessions with changed(), and answer. What is registered with reads() may not
// write, so a handler that starts to store something has to move to on().
void installManuscriptRoutes(Router& router) {
  const QString P = QStringLiteral("projects");

  // ---- projects ----
  router.reads(P, QStringLiteral("getFullProjectsForAuthor"), [](CallContext& ctx) {
    const QString profileId = ctx.uuid("profileId");
    requireSelf(ctx, profileId);
    std::vector<QByteArray> trees;
    for (const QString& id : Access::readableProjects(ctx.store, profileId)) {
      // An id whose project record is missing is passed over, so one stale entry does not fail the
      // whole list.
      if (const auto row = ctx.store.record(kProject, id)) trees.push_back(projectTree(ctx.store, *row));
    }
    // The trees are finished JSON text and go out as they are; parsing them again would undo what
    // withChildren saves.
    return ctx.answerEncoded(arrayOf(trees));
  });
  router.reads(P, QStringLiteral("getProjectsForAuthor"), [](CallContext& ctx) {
    // Only the id of the profile sent is used; its other fields have no effect.
    const AuthorProfile profile = argument<AuthorProfile>(ctx, "profile");
    requireSelf(ctx, profile.id.toString());
    Json out = Json::array();
    for (const QString& id : Access::readableProjects(ctx.store, profile.id.toString())) {
      // The bare records, without books, for callers that need no tree.
      if (const auto row = ctx.store.record(kProject, id)) out.push_back(row->json());
    }
    return out;
  });
  router.reads(P, QStringLiteral("getAuthorCurrentProject"), [](CallContext& ctx) {
    const QString profileId = ctx.uuid("profileId");
    requireSelf(ctx, profileId);
    const auto profileRow = ctx.store.record(kProfile, profileId);
    if (!profileRow) return null();
    const AuthorProfile profile = decode<AuthorProfile>(*profileRow);
    if (!profile.currentProjectId) return null();
    const QString projectId = profile.currentProjectId->toString();
    const auto row = ctx.store.record(kProject, projectId);
    // A current project that was deleted, or that the author may no longer see, reads as none. The
    // id in the profile is left alone, since a reading call may not write.
    if (!row || !Access::maySeeProject(ctx.store, profileId, projectId)) return null();
    // A collaborator of some of its books sees those alone.
    const bool whole = Access::mayUseProject(ctx.store, profileId, projectId, Need::read);
    return ctx.answerEncoded(projectTree(ctx.store, *row, whole ? QString() : profileId));
  });
  router.on(P, QStringLiteral("setAuthorCurrentProject"), [](CallContext& ctx) {
    // The profile sent only says whose it is. The change is made on the stored profile, so old or
    // altered fields in the call cannot overwrite it.
    const AuthorProfile sent = argument<AuthorProfile>(ctx, "profile");
    requireSelf(ctx, sent.id.toString());
    const QString projectId = ctx.uuid("projectId");
    // Being able to see the project is enough, which lets a collaborator of a single book open it
    // too.
    Access::requireVisibleProject(ctx, projectId);
    const auto row = ctx.store.record(kProfile, sent.id.toString());
    if (!row) throw CallError::notFound();
    AuthorProfile profile = decode<AuthorProfile>(*row);
    profile.currentProjectId = Uuid::parse(projectId);
    profile.updatedAt = serverNow();
    rewrite(ctx.store, *row, profile);
    return null();
  });
  router.on(P, QStringLiteral("createProject"), [](CallContext& ctx) {
    const NewProjectRequest req = argument<NewProjectRequest>(ctx, "req");
    const QString me = ctx.me().profileId;
    if (req.name.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A project needs a name"));
    Project project;
    project.name = req.name.trimmed();
    project.type = req.type;
    project.createdAt = serverNow();
    project.updatedAt = project.createdAt;
    project.authorId = Uuid::parse(me);
    const QString id = project.id.toString();
    // A project has no parent and names itself as its project, so a query by project finds its own
    // row as well; deleteProject counts on this. Its sort value is the moment it was made.
    ctx.store.put(storedOf(project, QString(), id, me, project.createdAt.millis()));
    // A first project becomes the current one, so the studio opens on it.
    StoredRecord profileRow = myProfile(ctx);
    AuthorProfile profile = decode<AuthorProfile>(profileRow);
    // A current project whose record is gone counts as none, so an author who deleted it gets the
    // new one as current.
    if (!profile.currentProjectId || !ctx.store.record(kProject, profile.currentProjectId->toString())) {
      profile.currentProjectId = project.id;
      rewrite(ctx.store, profileRow, profile);
    }
    ctx.changed(id, QStringLiteral("project"), id);
    return toJson(project);
  });
  router.on(P, QStringLiteral("updateProject"), [](CallContext& ctx) {
    const UpdateProjectRequest req = argument<UpdateProjectRequest>(ctx, "req");
    const QString id = req.projectId.toString();
    const StoredRecord row = Access::requireRecord(ctx, kProject, id, Need::write);
    Project project = decode<Project>(row);
    // A blank name keeps the old one instead of failing, so a caller may change the type alone.
    if (!req.name.trimmed().isEmpty()) project.name = req.name.trimmed();
    if (req.type) project.type = *req.type;
    project.updatedAt = serverNow();
    rewrite(ctx.store, row, project);
    ctx.changed(id, QStringLiteral("project"), id);
    return toJson(project);
  });
  router.on(P, QStringLiteral("togglePinProject"), [](CallContext& ctx) {
    const QString id = ctx.uuid("projectId");
    const StoredRecord row = Access::requireRecord(ctx, kProject, id, Need::write);
    Project project = decode<Project>(row);
    // The flag is part of the project's record, so it is the same for everyone who works on it.
    // The update time stays, as the content did not change.
    project.isPinned = !project.isPinned;
    rewrite(ctx.store, row, project);
    return toJson(project);
  });
  router.on(P, QStringLiteral("deleteProject"), [](CallContext& ctx) {
    const QString id = ctx.uuid("projectId");
    const StoredRecord row = Access::requireRecord(ctx, kProject, id, Need::write);
    // Only the project's own author removes it, with everything in it.
    if (row.owner != ctx.me().profileId) throw CallError::forbidden();
    // The texts must go first: they are found through the scene records, which the next statement
    // removes.
    ctx.store.run(QStringLiteral("DELETE FROM scene_texts WHERE scene_id IN (SELECT id FROM records WHERE kind = ? AND"
                                 " project = ?)"),
                  {kScene, id});
    // This takes the project's own row too, as it carries its own id as project. Profiles are
    // spared whatever project they carry, and those that still point here are handled by
    // getAuthorCurrentProject and createProject.
    ctx.store.run(QStringLiteral("DELETE FROM records WHERE project = ? AND kind <> ?"), {id, kProfile});
    ctx.changed(id, QStringLiteral("project"), id);
    return null();
  });
  router.reads(P, QStringLiteral("getProjectWordCount"), [](CallContext& ctx) {
    const QString id = ctx.uuid("projectId");
    Access::requireProject(ctx, id, Need::read);
    std::int64_t target = 0;
    for (const StoredRecord& b : ctx.store.children(kBook, id)) {
      // A book without a target adds 0, so targets of 80000 and none give 80000.
      target = saturatingAdd(target, decode<Book>(b).targetWordCount.value_or(0));
    }
    Json pair = Json::object();
    // The answer is a pair under "p": the words written first, the target second.
    pair["p"] = Json::array({projectWords(ctx.store, id), target});
    return pair;
  });

  // ---- books ----
  router.reads(P, QStringLiteral("getBooksForProject"), [](CallContext& ctx) {
    const QString id = ctx.uuid("projectId");
    // Needs access to the whole project; a collaborator of some of its books gets those through
    // getAuthorCurrentProject.
    Access::requireProject(ctx, id, Need::read);
    return listJson(decodeAll<Book>(ctx.store.children(kBook, id)));
  });
  router.on(P, QStringLiteral("createBook"), [](CallContext& ctx) {
    const NewBookRequest req = argument<NewBookRequest>(ctx, "req");
    if (!req.project) throw CallError::badRequest(QStringLiteral("A book needs its project"));
    const QString projectId = req.project->id.toString();
    Access::requireProject(ctx, projectId, Need::write);
    if (req.title.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A book needs a title"));
    // Counted before the book is stored, so it is the index of the new last place.
    const qint64 index = qint64(ctx.store.children(kBook, projectId).size());
    Book book;
    book.projectId = req.project->id;
    book.title = req.title.trimmed();
    book.subtitle = req.subtitle;
    book.genre = req.genre;
    book.status = QStringLiteral("draft");
    book.sortOrder = index;
    book.createdAt = serverNow();
    const StoredRecord row = storedOf(book, projectId, projectId, ctx.me().profileId, index);
    ctx.store.put(row);
    // A flag that is absent means no: the book then opens with a draft, a chapter and an empty
    // scene ready to write in.
    if (!req.skipInitialDraft.value_or(false)) {
      Draft draft = newDraft(ctx.store, row, QStringLiteral("First Draft"), true, ctx.me().profileId);
      // newChapter needs the stored row, for its id and project, while newDraft returns the
      // decoded draft. The row was written just above, so it is there.
      const StoredRecord draftRow = *ctx.store.record(kDraft, draft.id.toString());
      newChapter(ctx.store, draftRow, QStringLiteral("Chapter 1"), std::nullopt, true, ctx.me().profileId);
    }
    ctx.changed(projectId, QStringLiteral("book"), row.id);
    // Read back from the store, so the answer includes the draft, chapter and scene made above.
    return ctx.answerEncoded(bookText(ctx.store, row));
  });
  // Replaces the record with what was sent, apart from the fields set below. A field the caller
  // leaves out is therefore not kept from the stored book.
  router.on(P, QStringLiteral("updateBook"), [](CallContext& ctx) {
    Book sent = argument<Book>(ctx, "book");
    const StoredRecord row = Access::requireRecord(ctx, kBook, sent.id.toString(), Need::write);
    const Book stored = decode<Book>(row);
    // The book stays where it is: its project, order and creation come from the store.
    sent.projectId = stored.projectId;
    // Child lists and the embedded project are dropped before storing: they have records of their
    // own, and a list kept here would be an outdated second copy in the book's record.
    sent.project = std::nullopt;
    sent.sortOrder = stored.sortOrder;
    sent.createdAt = stored.createdAt;
    sent.updatedAt = serverNow();
    sent.drafts = std::nullopt;
    sent.plots = std::nullopt;
    sent.frontMatterPages = std::nullopt;
    sent.collaborators = std::nullopt;
    rewrite(ctx.store, row, sent);
    ctx.changed(row.project, QStringLiteral("book"), row.id);
    return toJson(sent);
  });
  router.on(P, QStringLiteral("renameBook"), renameHandler<Book>("bookId", "newTitle", &Book::title, "A book needs a title"));
  router.on(P, QStringLiteral("deleteBook"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kBook, ctx.uuid("bookId"), Need::write);
    // `row` is a copy, so its parent and project can still be used after the removal. Renumbering
    // comes second because it numbers the books that are left.
    removeBook(ctx.store, row.id);
    renumber<Book>(ctx.store, row.parent);
    ctx.changed(row.project, QStringLiteral("book"), row.id);
    return null();
  });

  // ---- drafts ----
  router.reads(P, QStringLiteral("getDraftsForBook"), [](CallContext& ctx) {
    const StoredRecord book = Access::requireRecord(ctx, kBook, ctx.uuid("bookId"), Need::read);
    return listJson(decodeAll<Draft>(ctx.store.children(kDraft, book.id)));
  });
  router.on(P, QStringLiteral("createDraft"), [](CallContext& ctx) {
    const NewDraftRequest req = argument<NewDraftRequest>(ctx, "req");
    const StoredRecord book = Access::requireRecord(ctx, kBook, req.bookId.toString(), Need::write);
    if (req.name.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A draft needs a name"));
    // Asked before the draft is made, which would otherwise count itself. Only a book's first
    // draft starts active; a later one waits for setDraftActive.
    const bool first = ctx.store.children(kDraft, book.id).empty();
    Draft draft = newDraft(ctx.store, book, req.name.trimmed(), first, ctx.me().profileId);
    const StoredRecord row = *ctx.store.record(kDraft, draft.id.toString());
    if (req.sourceDraftId) {
      // Reading the source is enough to copy it, and it may belong to another book as long as that
      // is in the same project.
      const StoredRecord source = Access::requireRecord(ctx, kDraft, req.sourceDraftId->toString(), Need::read);
      if (source.project != book.project) throw CallError::badRequest(QStringLiteral("The draft to copy is in another project"));
      Draft withBase = decode<Draft>(row);
      withBase.baseDraftId = req.sourceDraftId;
      // The base has to be written before the copy. copyDraftContent ends by storing the draft's
      // new counts, and a later rewrite from this older `row` would set them back to 0.
      rewrite(ctx.store, row, withBase);
      copyDraftContent(ctx.store, source.id, row, ctx.me().profileId);
    } else if (!req.skipInitialContent.value_or(false)) {
      // Reached only without a source: a copied draft has the chapters of its source and gets no
      // extra one.
      newChapter(ctx.store, row, QStringLiteral("Chapter 1"), std::nullopt, true, ctx.me().profileId);
    }
    ctx.changed(book.project, QStringLiteral("draft"), row.id);
    // `row` was read before the base and the counts were stored, so the draft is fetched again for
    // the answer.
    return ctx.answerEncoded(draftText(ctx.store, *ctx.store.record(kDraft, row.id)));
  });
  router.on(P, QStringLiteral("renameDraft"), renameHandler<Draft>("draftId", "newTitle", &Draft::name, "A draft needs a name"));
  router.on(P, QStringLiteral("setDraftActive"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kDraft, ctx.uuid("draftId"), Need::write);
    for (const StoredRecord& sibling : ctx.store.children(kDraft, row.parent)) {
      Draft each = decode<Draft>(sibling);
      // Only drafts whose flag has to change are written: with A active among A, B and C, choosing
      // C writes A and C and leaves B. Choosing the active draft again writes none.
      if (each.isActive == (sibling.id == row.id)) continue;
      each.isActive = sibling.id == row.id;
      rewrite(ctx.store, sibling, each);
    }
    ctx.changed(row.project, QStringLiteral("draft"), row.id);
    // `row` still holds the flag from before the loop, so the stored draft is read again.
    return toJson(decode<Draft>(*ctx.store.record(kDraft, row.id)));
  });
  router.on(P, QStringLiteral("deleteDraft"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kDraft, ctx.uuid("draftId"), Need::write);
    // Noted before the draft is gone, since it decides below whether another one must take its
    // place.
    const bool wasActive = decode<Draft>(row).isActive;
    removeDraft(ctx.store, row.id);
    renumber<Draft>(ctx.store, row.parent);
    // A book keeps an active draft while it has any.
    const auto rest = ctx.store.children(kDraft, row.parent);
    if (wasActive && !rest.empty()) {
      Draft first = decode<Draft>(rest.front());
      first.isActive = true;
      // The rows in `rest` were read after renumbering, so this rewrite starts from their new
      // places and not from the old ones.
      rewrite(ctx.store, rest.front(), first);
    }
    ctx.changed(row.project, QStringLiteral("draft"), row.id);
    return null();
  });

  // ---- chapters ----
  router.reads(P, QStringLiteral("getChaptersAndScenesForDraft"), [](CallContext& ctx) {
    const StoredRecord draft = Access::requireRecord(ctx, kDraft, ctx.uuid("draftId"), Need::read);
    return ctx.answerEncoded(chaptersText(ctx.store, draft.id));
  });
  router.on(P, QStringLiteral("createChapter"), [](CallContext& ctx) {
    const NewChapterRequest req = argument<NewChapterRequest>(ctx, "req");
    const StoredRecord draft = Access::requireRecord(ctx, kDraft, req.draftId.toString(), Need::write);
    if (req.title.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A chapter needs a title"));
    if (req.partId) {
      // The part must hang on the same draft as the new chapter, which then can never point to a
      // part that its draft does not list.
      const auto part = ctx.store.record(kPart, req.partId->toString());
      if (!part || part->parent != draft.id) throw CallError::badRequest(QStringLiteral("The part is not in this draft"));
    }
    // The counts need no renewal, as a new chapter and its first scene have no words.
    const Chapter chapter = newChapter(ctx.store, draft, req.title.trimmed(), req.partId,
                                       !req.skipInitialScene.value_or(false), ctx.me().profileId);
    ctx.changed(draft.project, QStringLiteral("chapter"), chapter.id.toString());
    return toJson(chapter);
  });
  router.on(P, QStringLiteral("renameChapter"), renameHandler<Chapter>("chapterId", "newTitle", &Chapter::title, "A chapter needs a title"));
  router.on(P, QStringLiteral("deleteChapter"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kChapter, ctx.uuid("chapterId"), Need::write);
    // The order matters: the chapter goes first, the others close the gap, and then the draft is
    // summed without it. recountDraft also covers the case that this was the last chapter.
    removeChapter(ctx.store, row.id);
    renumber<Chapter>(ctx.store, row.parent);
    recountDraft(ctx.store, row.parent);
    ctx.changed(row.project, QStringLiteral("chapter"), row.id);
    return null();
  });

  // ---- scenes ----
  router.on(P, QStringLiteral("createScene"), [](CallContext& ctx) {
    const NewSceneRequest req = argument<NewSceneRequest>(ctx, "req");
    const StoredRecord chapter = Access::requireRecord(ctx, kChapter, req.chapterId.toString(), Need::write);
    if (req.name.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A scene needs a title"));
    // The scene goes to the end of its chapter with 0 words, so chapter and draft keep their
    // counts.
    const Scene scene = newScene(ctx.store, chapter, req.name.trimmed(), req.notes, ctx.me().profileId);
    ctx.changed(chapter.project, QStringLiteral("scene"), scene.id.toString());
    return toJson(scene);
  });
  router.on(P, QStringLiteral("renameScene"), renameHandler<Scene>("sceneId", "newName", &Scene::title, "A scene needs a title"));
  router.on(P, QStringLiteral("updateSceneSynopsis"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::write);
    Scene scene = decode<Scene>(row);
    // A field sent as null stays as it is.
    if (const auto summary = ctx.optText("summary")) scene.summary = *summary;
    if (const auto status = ctx.optText("status")) scene.status = *status;
    scene.updatedAt = serverNow();
    rewrite(ctx.store, row, scene);
    ctx.changed(row.project, QStringLiteral("scene"), row.id);
    return toJson(scene);
  });
  router.on(P, QStringLiteral("reorderScene"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::write);
    const bool up = ctx.boolean("moveUp");
    auto siblings = ctx.store.children(kScene, row.parent);
    const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const StoredRecord& s) { return s.id == row.id; });
    const auto index = std::distance(siblings.begin(), at);
    // The neighbour to change places with; it can be -1 for the first scene or one past the end
    // for the last.
    const auto other = up ? index - 1 : index + 1;
    // At either end nothing is written and no session is told, but the caller still gets the list
    // as it is.
    if (other >= 0 && other < std::ssize(siblings)) {
      // Moving C up in A, B, C swaps places 2 and 1 and gives A, C, B. The loop then writes all of
      // them with sort orders 0, 1, 2 and scene numbers 1, 2, 3, so older gaps close as well.
      std::swap(siblings[std::size_t(index)], siblings[std::size_t(other)]);
      for (std::size_t i = 0; i < siblings.size(); ++i) {
        Scene scene = decode<Scene>(siblings[i]);
        scene.sortOrder = qint64(i);
        scene.sceneNumber = qint64(i) + 1;
        rewrite(ctx.store, siblings[i], scene, qint64(i));
      }
      ctx.changed(row.project, QStringLiteral("scene"), row.id);
    }
    return listJson(decodeAll<Scene>(ctx.store.children(kScene, row.parent)));
  });
  router.on(P, QStringLiteral("deleteScene"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::write);
    removeScene(ctx.store, row.id);
    // After the gap is closed, recount takes the scene's words out of the chapter and the draft.
    renumber<Scene>(ctx.store, row.parent);
    recount(ctx.store, row.parent);
    ctx.changed(row.project, QStringLiteral("scene"), row.id);
    return null();
  });
  router.reads(P, QStringLiteral("getSceneContent"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::read);
    const auto text = ctx.store.sceneText(row.id);
    // An empty text answers null, just like a missing one, so a scene just created reads as having
    // no content yet.
    if (!text || text->content.isEmpty()) return null();
    return Json(text->content.toStdString());
  });
  router.on(P, QStringLiteral("saveSceneContent"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::write);
    const QString content = ctx.text("content");
    // One moment stamps the text, the scene's record and the answer, so the three agree on when
    // the save happened.
    const Timestamp at = serverNow();
    ctx.store.putSceneText(row.id, content, at.toIso());
    Scene scene = decode<Scene>(row);
    // The studio's counts of the text: at most what a scene's text can hold (a negative one reads as 0).
    scene.wordCount = std::max<qint64>(0, ctx.integerIn("wordCount", std::numeric_limits<qint64>::min(), kMostWords));
    scene.characterCount =
        std::max<qint64>(0, ctx.integerIn("characterCount", std::numeric_limits<qint64>::min(), text_caps::kContent));
    // The change in words since the last save, as the studio reports it; it is negative when text
    // was deleted. It serves the goal and the quests, not the counts of chapter and draft.
    const qint64 diff = ctx.integerIn("wordCountDiff", -kMostWords, kMostWords);
    scene.updatedAt = at;
    rewrite(ctx.store, row, scene);
    // Must follow the rewrite above, because the chapter's sum is taken from the stored scene
    // records.
    recount(ctx.store, row.parent);
    // The words go to the caller, not to the owner of the book: a collaborator's writing counts
    // toward the collaborator's own goal. The goal returned already includes them and is handed on
    // to the quests.
    const auto today = countTowardGoal(ctx.store, ctx.me().profileId, diff);
    countWritingForQuests(ctx.store, ctx.me().profileId, diff, today);
    ctx.changed(row.project, QStringLiteral("scene"), row.id);
    return Json(at.toIsoStd());
  });
  router.reads(P, QStringLiteral("getSceneLastUpdated"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kScene, ctx.uuid("sceneId"), Need::read);
    const auto text = ctx.store.sceneText(row.id);
    // This is the time of the text, not of the record, so renaming a scene or changing its
    // synopsis does not move it.
    return text ? Json(text->updatedAt.toStdString()) : null();
  });
  router.reads(P, QStringLiteral("getTodaysWordGoal"), [](CallContext& ctx) {
    const QString profileId = ctx.uuid("authorId");
    requireSelf(ctx, profileId);
    // Null until the first change in words of the UTC day, since a reading call makes no goal.
    const auto row = todaysGoal(ctx.store, profileId);
    return row ? row->json() : null();
  });
  router.reads(P, QStringLiteral("getWordGoalHistory"), [](CallContext& ctx) {
    const QString profileId = ctx.uuid("authorId");
    requireSelf(ctx, profileId);
    return rowsJson(ctx.store.ofOwner(kWordGoal, profileId));
  });

  // ---- parts ----
  const QString BP = QStringLiteral("bookPart");
  router.on(BP, QStringLiteral("createPart"), [](CallContext& ctx) {
    const StoredRecord draft = Access::requireRecord(ctx, kDraft, ctx.uuid("draftId"), Need::write);
    const QString title = ctx.text("title").trimmed();
    if (title.isEmpty()) throw CallError::badRequest(QStringLiteral("A part needs a title"));
    // Parts are ordered among themselves, apart from the chapters of the same draft.
    const qint64 index = qint64(ctx.store.children(kPart, draft.id).size());
    BookPart part;
    part.draftId = Uuid::parse(draft.id);
    part.title = title;
    part.sortOrder = index;
    part.createdAt = serverNow();
    ctx.store.put(storedOf(part, draft.id, draft.project, ctx.me().profileId, index));
    ctx.changed(draft.project, QStringLiteral("bookPart"), part.id.toString());
    return toJson(part);
  });
  router.on(BP, QStringLiteral("renamePart"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kPart, ctx.uuid("partId"), Need::write);
    BookPart part = decode<BookPart>(row);
    part.title = ctx.text("title").trimmed();
    if (part.title.isEmpty()) throw CallError::badRequest(QStringLiteral("A part needs a title"));
    // Unlike updateSceneSynopsis, a call without a subtitle removes the stored one, so a caller
    // who wants to keep it has to send it again.
    part.subtitle = ctx.optText("subtitle");
    part.updatedAt = serverNow();
    rewrite(ctx.store, row, part);
    ctx.changed(row.project, QStringLiteral("bookPart"), row.id);
    return toJson(part);
  });
  router.on(BP, QStringLiteral("assignChapterToPart"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kChapter, ctx.uuid("chapterId"), Need::write);
    Chapter chapter = decode<Chapter>(row);
    if (const auto partId = ctx.optUuid("partId")) {
      const auto part = ctx.store.record(kPart, *partId);
      // The chapter's parent is its draft, so this compares the two drafts and refuses a part from
      // any other.
      if (!part || part->parent != row.parent) throw CallError::badRequest(QStringLiteral("The part is not in this draft"));
      chapter.partId = Uuid::parse(*partId);
    } else {
      // No part id in the call takes the chapter out of its part; it keeps its place in the draft.
      chapter.partId = std::nullopt;
    }
    chapter.updatedAt = serverNow();
    rewrite(ctx.store, row, chapter);
    ctx.changed(row.project, QStringLiteral("chapter"), row.id);
    return toJson(chapter);
  });
  router.on(BP, QStringLiteral("deletePart"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kPart, ctx.uuid("partId"), Need::write);
    // Its chapters stay in the draft, outside any part.
    for (const StoredRecord& c : ctx.store.children(kChapter, row.parent)) {
      Chapter chapter = decode<Chapter>(c);
      // The draft's chapters are all looked at, because the link is stored in the chapter and the
      // part has no list of its own. The links are cleared before the part is removed, so none
      // points to a missing part.
      if (!chapter.partId || chapter.partId->toString() != row.id) continue;
      chapter.partId = std::nullopt;
      rewrite(ctx.store, c, chapter);
    }
    ctx.store.remove(kPart, row.id);
    renumber<BookPart>(ctx.store, row.parent);
    ctx.changed(row.project, QStringLiteral("bookPart"), row.id);
    return null();
  });
  router.on(BP, QStringLiteral("reorderParts"), [](CallContext& ctx) {
    const Json& ids = ctx.value("orderedPartIds");
    if (!ids.is_array()) throw CallError::badRequest(QStringLiteral("orderedPartIds must be a list"));
    QString draftId;
    qint64 index = 0;
    for (const Json& each : ids) {
      if (!each.is_string()) throw CallError::badRequest(QStringLiteral("orderedPartIds must be a list of ids"));
      // Access is checked for each id, so one part the caller may not change fails the call.
      const StoredRecord row = Access::requireRecord(ctx, kPart, jsonToQString(each.get<std::string>()), Need::write);
      // The first part decides the draft, and the rest must belong to it.
      if (draftId.isEmpty()) draftId = row.parent;
      if (row.parent != draftId) throw CallError::badRequest(QStringLiteral("The parts are not of one draft"));
      BookPart part = decode<BookPart>(row);
      part.sortOrder = index;
      // The place in the list becomes the order, both in the record and as the row's sort value:
      // ids C, A, B get 0, 1, 2. A part left out keeps its old value, so the list should name all
      // parts of the draft.
      rewrite(ctx.store, row, part, index);
      ++index;
    }
    // An empty list names no draft; it changes nothing and tells nobody. Otherwise one message
    // with the draft's id stands for all the parts moved.
    if (!draftId.isEmpty()) {
      const auto draft = ctx.store.record(kDraft, draftId);
      if (draft) ctx.changed(draft->project, QStringLiteral("bookPart"), draftId);
    }
    return null();
  });
}

}  // namespace qv::server
