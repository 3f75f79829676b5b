// The plain record methods of every endpoint besides the manuscript tree, from one table: list by a parent
// (a project, a scene, a book...) or by the caller, read one, create, update and delete. Each record kind
// names the field that holds its parent and the kind of that parent, which is also what access is
// checked against; records without a parent belong to the author who made them.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/ai_relay.h"
#include "server/local/record_io.h"
#include "server/local/stream_hub.h"
#include "server/local/world_templates.h"
#include "export/fixed_layout/comic_book_editing.h"
#include "export/fixed_layout/picture_book_editing.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/name_generator_history.h"
#include "client/protocol/definitions/plot_thread.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

// One row ties a kind to the key holding its parent's id and to the kind of that parent, and the
// shared handlers take the rest from it. storeNew and storeUpdate read or rewrite that key,
// projectOfParent picks the access check, and ownedKinds reads the rows backwards to find what a
// delete takes along. An empty parentKind marks an account-wide kind, whose key holds the profile
// id of the account that stored it.
struct KindSpec {
  const char* kind;
  const char* parentField;  // the record's key holding its parent's id
  const char* parentKind;   // "Project", another kind, or "" when the parent is the author
};

// Where each kind hangs. A kind absent here is not stored by the table.
const std::vector<KindSpec>& kinds() {
  // Built once, on the first call. Scene and Book stand here only as parents, so listing comments
  // or pages works while create or update of those two kinds themselves would fail in specOf.
  // Adding a row also changes deletes: the new kind is then removed with its parent.
  static const std::vector<KindSpec> all{
      {"MindMap", "projectId", "Project"},
      {"Note", "projectId", "Project"},
      {"PlanningFolder", "projectId", "Project"},
      {"ResearchBoard", "projectId", "Project"},
      {"Timeline", "projectId", "Project"},
      {"TimelineLane", "timelineId", "Timeline"},
      {"TimelineEvent", "timelineId", "Timeline"},
      {"WorldNode", "projectId", "Project"},
      {"WorldNodeTemplate", "projectId", "Project"},
      {"SceneComment", "sceneId", "Scene"},
      {"SceneTag", "projectId", "Project"},
      {"SceneRevision", "sceneId", "Scene"},
      {"FrontMatterPage", "bookId", "Book"},
      {"PlotThread", "projectId", "Project"},
      {"ComicBookDocument", "projectId", "Project"},
      {"PictureBookDocument", "projectId", "Project"},
      {"CharacterSheet", "projectId", "Project"},
      {"StyleBible", "projectId", "Project"},
      {"IllustrationAsset", "projectId", "Project"},
      {"ScreenplaySeason", "projectId", "Project"},
      {"ScreenplayBibleEntry", "projectId", "Project"},
      {"ActivityLog", "authorId", ""},
      {"AppNotification", "authorId", ""},
      {"CustomColorScheme", "authorId", ""},
      {"BookFormat", "authorId", ""},
      {"NameGeneratorHistory", "authorId", ""},
      {"CoverArtGeneratorHistory", "authorId", ""},
      {"PublishedWork", "authorId", ""},
  };
  return all;
}

// A linear search by exact, case-sensitive name. A miss is a 500 and not a 400, because the kind
// comes from the route registrations below and never from the call. The handlers look the kind up
// while serving a call, so a forgotten row shows at the first request and not at the start.
const KindSpec& specOf(const QString& kind) {
  for (const KindSpec& spec : kinds()) {
    if (kind == QLatin1String(spec.kind)) return spec;
  }
  throw CallError(500, {}, QStringLiteral("No table entry for ") + kind);
}

// Gives an empty string when the key is absent or holds something other than a string, so callers
// need one test for all of these: an id of 7 or null reads the same as no id.
QString field(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

// The project of a parent record, after checking the caller may use it.
QString projectOfParent(const CallContext& ctx, const KindSpec& spec, const QString& parentId, Need need) {
  const QString parentKind = QString::fromLatin1(spec.parentKind);
  // An account-wide kind has no project. The empty string returned here is what later tells
  // storeNew to report no project change.
  if (parentKind.isEmpty()) {
    // Another author's id gets the same 404 as an id that does not exist, so the answer does not
    // tell the two apart.
    if (parentId != ctx.me().profileId) throw CallError::notFound();
    return QString();
  }
  if (parentKind == u"Project") {
    Access::requireProject(ctx, parentId, need);
    return parentId;
  }
  // The child takes the project of its parent's row, not one named by the call. A lane sent with
  // timeline T, where T is stored under project P, is checked against T and then stored with
  // project P.
  return Access::requireRecord(ctx, parentKind, parentId, need).project;
}

// A record argument checked against its wire form by the record registry.
Json recordArgument(const CallContext& ctx, const char* key, const QString& kind) {
  // The record is kept as the JSON that was sent. The decoded form is thrown away and serves only
  // as the check, so keys the decoder does not complain about stay in what is stored.
  Json record = ctx.object(key);
  // Only the decoding sits inside the try. An error that ctx.object raises for the argument itself
  // passes through with its own status instead of being wrapped as a 400 here.
  try {
    Protocol::instance().deserializeNamed(kind.toStdString(), record);
  } catch (const std::exception& e) {
    throw CallError::badRequest(QStringLiteral("Invalid %1: %2").arg(QLatin1String(key), QString::fromUtf8(e.what())));
  }
  // A create may leave out the id and gets a fresh one. An update sent without an id gets one too,
  // but as it was just minted it names no stored row, so no existing record can be overwritten by
  // accident.
  if (field(record, "id").isEmpty()) record["id"] = Uuid::mint().toStdString();
  return record;
}

// The most visual traits one character sheet keeps: far more than anyone describes a character by.
constexpr std::size_t kMostSheetTraits = 200;

// A trait as the sheet keeps it: checked against its wire form, with an id, naming the sheet it is
// part of, and without the copy of a sheet a trait may carry (the sheet holds it already).
Json sheetTrait(const Json& sent, const QString& sheetId) {
  // The type test has to come first: erasing a key or assigning by key on a JSON string or number
  // would throw an error of the JSON library instead of the 400 given here.
  if (!sent.is_object()) throw CallError::badRequest(QStringLiteral("Invalid traits: each trait must be a record"));
  Json trait = sent;
  trait.erase("characterSheet");
  if (field(trait, "id").isEmpty()) trait["id"] = Uuid::mint().toStdString();
  // Overwrites whatever sheet id the trait carried, so a trait copied from another sheet becomes
  // part of the one being saved.
  trait["characterSheetId"] = sheetId.toStdString();
  // The id, the sheet id and the creation time are filled in before the decoder runs, so a trait
  // sent without them is judged in its completed form. A null time counts as missing, while a time
  // that was sent is kept.
  if (const auto at = trait.find("createdAt"); at == trait.end() || at->is_null()) trait["createdAt"] = serverNow().toIsoStd();
  try {
    Protocol::instance().deserializeNamed("VisualTrait", trait);
  } catch (const std::exception& e) {
    throw CallError::badRequest(QStringLiteral("Invalid traits: %1").arg(QString::fromUtf8(e.what())));
  }
  return trait;
}

// The traits a saved character sheet keeps, inside the stored sheet (its "traits" list), so that every
// read of the sheet gives them back: those sent beside the sheet, else those the sheet itself carries,
// else, when the call names none, the ones it kept before.
void keepSheetTraits(const CallContext& ctx, Json& sheet, const std::optional<StoredRecord>& before) {
  // Three sources in order of weight. With two traits sent beside the sheet and five inside it,
  // the two are kept. With null beside it, the five are. With neither, those of the stored sheet
  // stay. An empty list counts as sent, so it clears the traits, whereas leaving the list out
  // preserves them.
  const Json& beside = ctx.value("traits");
  const QString sheetId = field(sheet, "id");
  const Json* sent = nullptr;
  if (!beside.is_null()) {
    if (!beside.is_array()) throw CallError::badRequest(QStringLiteral("Invalid traits: expected a list"));
    sent = &beside;
  } else if (const auto own = sheet.find("traits"); own != sheet.end() && !own->is_null()) {
    sent = &*own;
  }
  if (!sent) {
    // The key may still be there holding null. It is erased so that a sheet without earlier traits
    // is stored without the key, and so that only a real list from the stored sheet can take its
    // place.
    sheet.erase("traits");
    if (!before) return;
    const Json kept = before->json();
    if (const auto it = kept.find("traits"); it != kept.end() && it->is_array()) sheet["traits"] = *it;
    return;
  }
  // Tested before any trait is decoded or copied: 200 traits pass, 201 fail the whole call and
  // nothing is stored.
  if (sent->size() > kMostSheetTraits) {
    throw CallError::badRequest(QStringLiteral("A character sheet keeps at most %1 traits").arg(kMostSheetTraits));
  }
  // The new list is built apart and moved in at the end, because `sent` may point at
  // sheet["traits"] itself. Writing into the sheet during the loop would change the list being
  // read.
  Json traits = Json::array();
  for (const Json& trait : *sent) traits.push_back(sheetTrait(trait, sheetId));
  sheet["traits"] = std::move(traits);
}

// Kinds stored by other routes that hang under a kind of the table, and go when their parent goes.
const std::vector<std::pair<const char*, const char*>>& ownedElsewhere() {
  // Each pair is parent kind, then child kind, and a parent may occur more than once. Only
  // ownedKinds reads this list. The child kinds have no row in kinds(), so they must not be passed
  // to specOf or to the handlers built on it.
  static const std::vector<std::pair<const char*, const char*>> all{
      {"PlotThread", "PlotThreadCell"},
      {"IllustrationAsset", "CreativeReviewThread"},
      {"IllustrationAsset", "CreativeRevision"},
      {"PictureBookDocument", "PictureBookSpread"},
      {"PictureBookDocument", "CreativeProgress"},
      {"ComicBookDocument", "ComicBookSpread"},
      {"ComicBookDocument", "CreativeProgress"},
      {"ScreenplaySeason", "ScreenplayEpisode"},
  };
  return all;
}

// The kinds a record of `kind` can be the parent of.
std::vector<QString> ownedKinds(const QString& kind) {
  // Joins both tables. "Timeline" gives TimelineLane and TimelineEvent from the first one,
  // "PictureBookDocument" gives PictureBookSpread and CreativeProgress from the second, and "Note"
  // gives an empty list, which ends the recursion in removeTree.
  std::vector<QString> out;
  for (const KindSpec& spec : kinds()) {
    if (kind == QLatin1String(spec.parentKind)) out.push_back(QString::fromLatin1(spec.kind));
  }
  for (const auto& [parentKind, childKind] : ownedElsewhere()) {
    if (kind == QLatin1String(parentKind)) out.push_back(QString::fromLatin1(childKind));
  }
  return out;
}

// Works from the leaves up, the record's own row going last. It checks no access and reports no
// change, so the caller must have done requireRecord with Need::write first and must call
// ctx.changed itself afterwards.
void removeTree(Store& store, const QString& kind, const QString& id) {
  // Whatever hangs under the record (lanes and events of a timeline, ...) goes with it. Ids are unique
  // within a kind only, so a child is looked up under the kinds this one can own: a record of another
  // kind that happens to share the id keeps its own children.
  for (const QString& childKind : ownedKinds(kind)) {
    // The recursion ends because no kind in the two tables leads back to itself. A row that made a
    // kind its own parent would let the depth follow the stored data, and a loop in that data
    // would then never finish.
    for (const StoredRecord& child : store.children(childKind, id)) removeTree(store, childKind, child.id);
  }
  store.remove(kind, id);
}

// The records under a parent the call names, after checking the caller may read the parent.
Handler listBy(QString kind, const char* argKey) {
  // The handler keeps the bare pointer in argKey, as the other handler makers here do, so it must
  // be a string literal or something else that outlives the router. The kind is a QString held by
  // value.
  return [kind, argKey](CallContext& ctx) {
    const QString parentId = ctx.uuid(argKey);
    // Called for its check alone; the project it returns is not needed. It throws before any row
    // is read when the caller may not read the parent.
    projectOfParent(ctx, specOf(kind), parentId, Need::read);
    return rowsJson(ctx.store.children(kind, parentId));
  };
}

// The caller's own records of an account-wide kind; `argKey`, when given, must name the caller.
// The shared records of a kind (schemes, formats) whose name holds the query, each with what its author
// shows of their profile as `author`: the gallery names who made it from the account that stored it.
Handler publicGallery(QString kind) {
  return [kind](CallContext& ctx) {
    // Without a query the search text is empty, and an empty string is contained in every name, so
    // the whole public gallery is returned.
    const QString query = ctx.optText("query").value_or(QString());
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofKind(kind)) {
      Json json = row.json();
      // A record without an isPublic key counts as private. The name is matched anywhere and
      // without regard to case: "dark" finds "My Dark Theme".
      if (!json.value("isPublic", false) || !field(json, "name").contains(query, Qt::CaseInsensitive)) continue;
      // The stored copy of an author is dropped even when no profile is found to replace it, so
      // the entry then carries no author at all and not an outdated one.
      json.erase("author");
      if (const auto author = Access::shownProfile(ctx.store, row.owner)) json["author"] = toJson(*author);
      out.push_back(std::move(json));
    }
    return out;
  };
}

// Lists by the owner column, which storeNew fills from the session. With an argKey the call must
// also send the caller's own profile id, and any other id is a 404. Without one, as for the two
// generator histories, no id is asked for.
Handler listMine(QString kind, const char* argKey = nullptr) {
  return [kind, argKey](CallContext& ctx) {
    if (argKey && ctx.uuid(argKey) != ctx.me().profileId) throw CallError::notFound();
    return rowsJson(ctx.store.ofOwner(kind, ctx.me().profileId));
  };
}

Handler getOne(QString kind, const char* argKey) {
  return [kind, argKey](CallContext& ctx) {
    try {
      return Access::requireRecord(ctx, kind, ctx.uuid(argKey), Need::read).json();
    } catch (const CallError& e) {
      // A missing record is a normal answer here and comes back as null. Other failures, such as a
      // malformed id reported with another status, still reach the caller as errors.
      if (e.status() == 404) return Json();
      throw;
    }
  };
}

// The caller's pen name, as their profile has it.
std::optional<QString> myPenName(const CallContext& ctx) {
  // Empty both when the account has no stored profile and when the profile has no pen name.
  // stampAuthor treats the two alike and removes the name from the comment.
  const auto row = ctx.store.record(QStringLiteral("AuthorProfile"), ctx.me().profileId);
  return row ? decode<AuthorProfile>(*row).penName : std::nullopt;
}

// Who made a record comes from the session, never from the record the call sends: a comment's author
// is the caller (with the caller's pen name) however the sent comment names someone else.
void stampAuthor(const CallContext& ctx, const QString& kind, Json& record) {
  // An account-wide record's author profile is its owner's, looked up when shown; one sent along (a
  // public colour scheme naming another author) is not kept.
  if (QLatin1String(specOf(kind).parentKind).isEmpty()) record.erase("author");
  // Runs for new comments only. The pen name is copied into the comment at this moment, and
  // keepAuthor carries that copy through later updates, so a comment goes on showing the name its
  // author had when writing it.
  if (kind == u"SceneComment") {
    record["authorProfileId"] = ctx.me().profileId.toStdString();
    if (const auto pen = myPenName(ctx)) record["authorPenName"] = pen->toStdString();
    else record.erase("authorPenName");
  }
}

// An update keeps who made the record, as stored.
void keepAuthor(const QString& kind, const StoredRecord& row, Json& record) {
  if (QLatin1String(specOf(kind).parentKind).isEmpty()) record.erase("author");
  // Someone else with write access may update a comment, for instance to resolve it. Restoring
  // both keys from the stored row keeps the first author's name on it, where stamping the caller
  // would hand the comment over. A key the stored row lacks is removed from the sent record too.
  if (kind != u"SceneComment") return;
  const Json stored = row.json();
  for (const char* key : {"authorProfileId", "authorPenName"}) {
    if (const auto it = stored.find(key); it != stored.end()) record[key] = *it;
    else record.erase(key);
  }
}

// The path of every new record of the table's kinds. Author and parent are settled first, then
// access to the parent is checked, then the id, and only then is the row written and the change
// reported. A failure at any check leaves the store as it was. The returned JSON is the record as
// stored, with the id and the stamped fields.
Json storeNew(CallContext& ctx, const QString& kind, Json record) {
  const KindSpec& spec = specOf(kind);
  stampAuthor(ctx, kind, record);
  QString parentId;
  if (QLatin1String(spec.parentKind).isEmpty()) {
    // Account-wide records always belong to the caller, whatever the sent record says.
    parentId = ctx.me().profileId;
    // Written into the body as well as the row, so the record and the parent column agree. A sent
    // authorId naming someone else is replaced here.
    record[spec.parentField] = parentId.toStdString();
  } else {
    parentId = field(record, spec.parentField);
  }
  const QString project = projectOfParent(ctx, spec, parentId, Need::write);
  const QString id = field(record, "id");
  // Any kind's: a record sharing another's id would be taken for it where children are looked up by parent.
  if (ctx.store.idInUse(id)) throw CallError::badRequest(QStringLiteral("A record with this id exists already"));
  StoredRecord row;
  row.kind = kind;
  row.id = id;
  row.parent = parentId;
  row.project = project;
  row.owner = ctx.me().profileId;
  const auto sort = record.find("sortOrder");
  // The order among siblings. A record with sortOrder 3 gets 3, while one without it, or with a
  // fraction or a string there, gets the present time in milliseconds and so sorts by when it was
  // made.
  row.sort = sort != record.end() && sort->is_number_integer() ? sort->get<qint64>()
                                                                  : serverNow().millis();
  row.body = QString::fromUtf8(dumpJson(record));
  ctx.store.put(row);
  // Sent after the row is written, so whoever reloads on the news finds the record. The type is
  // the kind with a small first letter: a TimelineLane is reported as "timelineLane". Account-wide
  // records have no project to report to.
  if (!project.isEmpty()) ctx.changed(project, entityTypeOf(kind), id);
  return record;
}

Handler create(QString kind, const char* argKey) {
  return [kind, argKey](CallContext& ctx) { return storeNew(ctx, kind, recordArgument(ctx, argKey, kind)); };
}

// Replaces the whole body: a field missing from the sent record is gone afterwards, apart from the
// parent key and the author fields put back here. Handlers that change one field therefore start
// from the stored JSON or the decoded record. The access check is made on the stored row, never on
// the project or parent the sent record claims.
Json storeUpdate(CallContext& ctx, const QString& kind, Json record) {
  const KindSpec& spec = specOf(kind);
  const StoredRecord row = Access::requireRecord(ctx, kind, field(record, "id"), Need::write);
  // A record stays under its parent: moving it elsewhere is not an update.
  record[spec.parentField] = row.parent.toStdString();
  keepAuthor(kind, row, record);
  // Set only when the record already has the key, so kinds without such a field do not gain one.
  // The time sent by the caller is replaced by the server's.
  if (record.contains("updatedAt")) record["updatedAt"] = serverNow().toIsoStd();
  // Starting from a copy of the row keeps kind, id, parent, project and owner. When a second
  // author of the project edits a note, it still belongs to the one who made it. The sort value
  // changes only if the record holds a whole-number sortOrder.
  StoredRecord out = row;
  const auto sort = record.find("sortOrder");
  if (sort != record.end() && sort->is_number_integer()) out.sort = sort->get<qint64>();
  out.body = QString::fromUtf8(dumpJson(record));
  ctx.store.put(out);
  if (!row.project.isEmpty()) ctx.changed(row.project, entityTypeOf(kind), row.id);
  return record;
}

Handler update(QString kind, const char* argKey) {
  return [kind, argKey](CallContext& ctx) {
    // recordArgument yields a record that has passed the decoder, which storeUpdate relies on
    // since it does not check the form itself.
    Json record = recordArgument(ctx, argKey, kind);
    return storeUpdate(ctx, kind, std::move(record));
  };
}

// Deletes the record and what hangs under it; answers true, or nothing when `answersBool` is false.
Handler remove(QString kind, const char* argKey, bool answersBool) {
  return [kind, argKey, answersBool](CallContext& ctx) {
    // Fetched before the delete because the row's project is needed afterwards to report the
    // change, when the row is no longer there. One change is reported for the record, none for the
    // children that went with it.
    const StoredRecord row = Access::requireRecord(ctx, kind, ctx.uuid(argKey), Need::write);
    removeTree(ctx.store, kind, row.id);
    if (!row.project.isEmpty()) ctx.changed(row.project, entityTypeOf(kind), row.id);
    return answersBool ? Json(true) : Json();
  };
}

// The title of a comic or picture book of the illustration's project whose stored layout still shows it,
// if one does. A layout that cannot be read shows nothing here, as it shows nothing in the studio.
template <class Doc, class Spread, class Editing>
std::optional<QString> bookShowing(const Store& store, const StoredRecord& asset) {
  const Uuid assetId = Uuid::parse(asset.id);
  // Only books of the illustration's own project are looked at. The try stands inside the loop, so
  // one unreadable book is passed over and the books after it are still searched.
  for (const StoredRecord& row : store.children(kindOf<Doc>(), asset.project)) {
    try {
      // All spreads of the book are decoded and handed over together, and one reference is enough.
      // The first book found ends the search, so the message names a single title even if several
      // books use the picture.
      if (Editing::countAssetReferences(decodeAll<Spread>(store.children(kindOf<Spread>(), row.id)), assetId) > 0)
        return decode<Doc>(row).title;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// An illustration a book still shows is kept: deleting it would leave that book's pages with empty frames.
Handler deleteAsset() {
  return [](CallContext& ctx) {
    const QString kind = QStringLiteral("IllustrationAsset");
    const StoredRecord row = Access::requireRecord(ctx, kind, ctx.uuid("assetId"), Need::write);
    // Comic books are searched first, and picture books only when no comic shows the illustration.
    // Both searches come before removeTree, so a refused delete leaves the review threads and
    // revisions under the asset untouched.
    std::optional<QString> user = bookShowing<ComicBookDocument, ComicBookSpread, ComicBookEditing>(ctx.store, row);
    if (!user) user = bookShowing<PictureBookDocument, PictureBookSpread, PictureBookEditing>(ctx.store, row);
    if (user) throw CallError::badRequest(QStringLiteral("Used by \u201C%1\u201D").arg(*user));
    removeTree(ctx.store, kind, row.id);
    ctx.changed(row.project, entityTypeOf(kind), row.id);
    return Json(true);
  };
}

// Record-and-list pairs of the planning endpoints: list for a project, create, update, delete (true).
void planningSet(Router& r, const char* endpoint, const char* kind, const char* list, const char* createName,
                 const char* updateName, const char* deleteName, const char* recordArg, const char* idArg) {
  // Registers four routes on one endpoint. For notes these are getNotesForProject, createNote,
  // updateNote and deleteNote, where create and update read the argument "note" and delete reads
  // "noteId". The list argument is fixed as "projectId", so the kind must hang under a project in
  // the table.
  const QString e = QString::fromLatin1(endpoint);
  const QString k = QString::fromLatin1(kind);
  r.reads(e, QString::fromLatin1(list), listBy(k, "projectId"));
  r.on(e, QString::fromLatin1(createName), create(k, recordArg));
  r.on(e, QString::fromLatin1(updateName), update(k, recordArg));
  r.on(e, QString::fromLatin1(deleteName), remove(k, idArg, true));
}

}  // namespace

// Lists and lookups are registered with reads, and the handlers that can change the store with on.
// Keep to that split when adding a route. A kind passed to listBy, create, update or remove with
// project data needs its row in kinds() or ownedElsewhere() to be found or cleaned up with its
// parent.
void installRecordRoutes(Router& r) {
  planningSet(r, "mindMap", "MindMap", "getMindMapsForProject", "createMindMap", "updateMindMap", "deleteMindMap",
              "mindMap", "mindMapId");
  planningSet(r, "note", "Note", "getNotesForProject", "createNote", "updateNote", "deleteNote", "note", "noteId");
  planningSet(r, "planningFolder", "PlanningFolder", "getFoldersForProject", "createFolder", "updateFolder",
              "deleteFolder", "folder", "folderId");
  planningSet(r, "researchBoard", "ResearchBoard", "getResearchBoardsForProject", "createResearchBoard",
              "updateResearchBoard", "deleteResearchBoard", "researchBoard", "researchBoardId");
  // Timelines do not go through planningSet, since their list, create and update treat lanes and
  // events specially. Only the delete is the plain one, and removeTree takes the lanes and events
  // along.
  r.on(QStringLiteral("timeline"), QStringLiteral("deleteTimeline"), remove(QStringLiteral("Timeline"), "timelineId", true));
  const QString T = QStringLiteral("timeline");
  r.on(T, QStringLiteral("createTimelineLane"), create(QStringLiteral("TimelineLane"), "lane"));
  r.on(T, QStringLiteral("updateTimelineLane"), update(QStringLiteral("TimelineLane"), "lane"));
  r.on(T, QStringLiteral("deleteTimelineLane"), remove(QStringLiteral("TimelineLane"), "laneId", true));
  // A timeline loads with its lanes and events; lanes and events are stored on their own.
  r.reads(T, QStringLiteral("getTimelinesForProject"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::read);
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.children(QStringLiteral("Timeline"), projectId)) {
      // The two lists are assigned, not added to, so whatever the stored timeline body holds there
      // is replaced by the rows found under it.
      Timeline timeline = decode<Timeline>(row);
      timeline.lanes = decodeAll<TimelineLane>(ctx.store.children(QStringLiteral("TimelineLane"), row.id));
      timeline.events = decodeAll<TimelineEvent>(ctx.store.children(QStringLiteral("TimelineEvent"), row.id));
      out.push_back(toJson(timeline));
    }
    return out;
  });
  // The loop registers the create and the update twin of each handler. `creating` is captured by
  // value, because the handlers run long after the loop variable is gone.
  for (const bool creating : {true, false}) {
    r.on(T, creating ? QStringLiteral("createTimeline") : QStringLiteral("updateTimeline"), [creating](CallContext& ctx) {
      Json record = recordArgument(ctx, "timeline", QStringLiteral("Timeline"));
      // Studio records may carry their lanes and events, as the list above sends them. Storing
      // them inside the timeline would leave a second copy that grows stale as soon as a lane is
      // edited on its own.
      record.erase("lanes");
      record.erase("events");
      return creating ? storeNew(ctx, QStringLiteral("Timeline"), std::move(record))
                      : storeUpdate(ctx, QStringLiteral("Timeline"), std::move(record));
    });
    // The event's links are the two id lists sent beside it, each checked to be of the event's project.
    r.on(T, creating ? QStringLiteral("createTimelineEvent") : QStringLiteral("updateTimelineEvent"), [creating](CallContext& ctx) {
      TimelineEvent event = argument<TimelineEvent>(ctx, "event");
      // Gives the write check and also the project that the links below are compared with.
      const StoredRecord timeline = Access::requireRecord(ctx, QStringLiteral("Timeline"), event.timelineId.toString(), Need::write);
      std::vector<TimelineEventSceneLink> scenes;
      std::vector<TimelineEventWorldNodeLink> nodes;
      for (const auto& [key, kind] : {std::pair{"sceneIds", "Scene"}, std::pair{"worldNodeIds", "WorldNode"}}) {
        const Json& ids = ctx.value(key);
        // Both lists must be sent as lists; null is refused. They replace the event's links and
        // are not merged with them, so an empty list removes every link of that sort.
        if (!ids.is_array()) throw CallError::badRequest(QStringLiteral("%1 must be a list").arg(QLatin1String(key)));
        for (const Json& id : ids) {
          Uuid parsed;
          // An entry that is not an id fails the whole call, while an id that names nothing usable
          // is passed over below. The first is a malformed request, the second can come from a
          // scene deleted a moment ago.
          if (!id.is_string() || !Uuid::tryParse(jsonToQString(id.get<std::string>()), parsed)) {
            throw CallError::badRequest(QStringLiteral("%1 must be a list of ids").arg(QLatin1String(key)));
          }
          const auto linked = ctx.store.record(QString::fromLatin1(kind), parsed.toString());
          // Dropped without an error. Of the scene ids A, B and C, with B deleted and C in another
          // project, the event keeps a link to A alone.
          if (!linked || linked->project != timeline.project) continue;
          if (QLatin1String(kind) == QLatin1String("Scene")) {
            TimelineEventSceneLink link;
            link.eventId = event.id;
            link.sceneId = parsed;
            link.createdAt = serverNow();
            scenes.push_back(link);
          } else {
            TimelineEventWorldNodeLink link;
            link.eventId = event.id;
            link.worldNodeId = parsed;
            link.createdAt = serverNow();
            nodes.push_back(link);
          }
        }
      }
      // The embedded timeline and scene are not stored with the event, and the single sceneId is
      // cleared too, so the link lists are the one place that says which scenes and world nodes
      // belong to it.
      event.timeline = std::nullopt;
      event.scene = std::nullopt;
      event.sceneId = std::nullopt;
      event.sceneLinks = std::move(scenes);
      event.worldNodeLinks = std::move(nodes);
      return creating ? storeNew(ctx, QStringLiteral("TimelineEvent"), toJson(event))
                      : storeUpdate(ctx, QStringLiteral("TimelineEvent"), toJson(event));
    });
  }
  r.on(T, QStringLiteral("deleteTimelineEvent"), remove(QStringLiteral("TimelineEvent"), "eventId", true));

  const QString W = QStringLiteral("world");
  r.reads(W, QStringLiteral("getAllNodes"), listBy(QStringLiteral("WorldNode"), "projectId"));
  r.on(W, QStringLiteral("createNode"), create(QStringLiteral("WorldNode"), "node"));
  r.on(W, QStringLiteral("updateNode"), update(QStringLiteral("WorldNode"), "node"));
  r.on(W, QStringLiteral("deleteNode"), remove(QStringLiteral("WorldNode"), "nodeId", true));
  // The character an AI chat speaks as: what the caller may read of the node, for the relay's prompt.
  r.reads(AiRelay::kInternalEndpoint, QStringLiteral("characterProfile"), [](CallContext& ctx) {
    const Json node = Access::requireRecord(ctx, QStringLiteral("WorldNode"), ctx.uuid("nodeId"), Need::read).json();
    Json out = Json::object();
    // Only these three keys leave the node. A key the node lacks is left out and not sent as null.
    for (const char* key : {"name", "notes", "extraFields"}) {
      if (const auto it = node.find(key); it != node.end()) out[key] = *it;
    }
    return out;
  });
  // The built-in templates come first, then the project's own.
  r.reads(W, QStringLiteral("getTemplates"), [](CallContext& ctx) {
    // Calls the list handler directly, so the access check and the uuid check of projectId run
    // here as well. Someone without access to the project gets the error and not the built-in
    // templates.
    Json own = listBy(QStringLiteral("WorldNodeTemplate"), "projectId")(ctx);
    Json all = Json::array();
    for (const WorldNodeTemplate& t : builtInWorldTemplates()) all.push_back(toJson(t));
    for (Json& t : own) all.push_back(std::move(t));
    return all;
  });
  r.on(W, QStringLiteral("saveTemplate"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("WorldNodeTemplate");
    Json record = recordArgument(ctx, "template", kind);
    // Must come before the lookup below. A built-in id normally has no stored row, so the save
    // would otherwise go to storeNew and create a project record under the id of a built-in
    // template.
    if (isBuiltInWorldTemplate(field(record, "id"))) {
      throw CallError::badRequest(QStringLiteral("A built-in template cannot be changed: clone it to make your own"));
    }
    // Saves either way: a known id is updated, an unknown one created. The lookup checks no access
    // and only picks the path; storeUpdate checks the stored record and storeNew the parent named
    // in the new one.
    return ctx.store.record(kind, field(record, "id")) ? storeUpdate(ctx, kind, std::move(record))
                                                        : storeNew(ctx, kind, std::move(record));
  });
  r.on(W, QStringLiteral("deleteTemplate"), [](CallContext& ctx) {
    // A built-in template stays: the answer false reads as a template that cannot go.
    if (isBuiltInWorldTemplate(ctx.uuid("templateId"))) return Json(false);
    return remove(QStringLiteral("WorldNodeTemplate"), "templateId", true)(ctx);
  });
  // A node's place in the world tree is its parentId key, while the row's parent column stays the
  // project. The move therefore edits the body only, and deletes or lists by project are not
  // affected.
  r.on(W, QStringLiteral("moveNode"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("WorldNode");
    const StoredRecord row = Access::requireRecord(ctx, kind, ctx.uuid("nodeId"), Need::write);
    Json record = row.json();
    if (const auto parent = ctx.optUuid("newParentId")) {
      const auto target = ctx.store.record(kind, *parent);
      // The target is fetched without an access check of its own. Being in the same project as the
      // node, which the caller may write, is what allows it.
      if (!target || target->project != row.project) throw CallError::badRequest(QStringLiteral("No such parent node"));
      record["parentId"] = parent->toStdString();
    } else {
      record.erase("parentId");
    }
    // storeUpdate copies this number into the row's sort value, so the stored body and the order
    // of the list change together.
    record["sortOrder"] = ctx.integer("newSortOrder");
    storeUpdate(ctx, kind, std::move(record));
    return Json(true);
  });

  const QString C = QStringLiteral("comment");
  r.reads(C, QStringLiteral("getCommentsForScene"), listBy(QStringLiteral("SceneComment"), "sceneId"));
  r.on(C, QStringLiteral("createComment"), create(QStringLiteral("SceneComment"), "comment"));
  r.on(C, QStringLiteral("deleteComment"), remove(QStringLiteral("SceneComment"), "commentId", true));
  r.on(C, QStringLiteral("replyToComment"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("SceneComment");
    const StoredRecord parent = Access::requireRecord(ctx, kind, ctx.uuid("parentId"), Need::write);
    SceneComment reply;
    // The parent of a comment row is its scene. The reply hangs under that same scene and names
    // the comment it answers only in parentId, so getCommentsForScene returns replies and first
    // comments in one flat list.
    reply.sceneId = Uuid::parse(parent.parent);
    reply.authorProfileId = Uuid::parse(ctx.me().profileId);
    reply.authorPenName = myPenName(ctx);
    reply.parentId = Uuid::parse(parent.id);
    reply.body = ctx.text("body");
    reply.createdAt = serverNow();
    return storeNew(ctx, kind, toJson(reply));
  });
  for (const bool resolve : {true, false}) {
    r.on(C, resolve ? QStringLiteral("resolveComment") : QStringLiteral("unresolveComment"), [resolve](CallContext& ctx) {
      const QString kind = QStringLiteral("SceneComment");
      // Goes through the typed record so that the time can be set or cleared as an optional. The
      // author fields are put back from the stored row by storeUpdate, so whoever resolves a
      // comment does not become its author.
      SceneComment comment = decode<SceneComment>(Access::requireRecord(ctx, kind, ctx.uuid("commentId"), Need::write));
      comment.resolvedAt = resolve ? std::optional<Timestamp>(serverNow()) : std::nullopt;
      comment.updatedAt = serverNow();
      return storeUpdate(ctx, kind, toJson(comment));
    });
  }

  const QString ST = QStringLiteral("sceneTags");
  r.reads(ST, QStringLiteral("getAllTags"), listBy(QStringLiteral("SceneTag"), "projectId"));
  r.on(ST, QStringLiteral("createTag"), create(QStringLiteral("SceneTag"), "tag"));
  r.reads(ST, QStringLiteral("getTagsForScene"), [](CallContext& ctx) {
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::read);
    Json out = Json::array();
    for (const StoredRecord& link : ctx.store.children(QStringLiteral("SceneTagLink"), scene.id)) {
      // Links and tags are separate rows. A link whose tag is no longer stored is passed over, so
      // the list can be shorter than the number of links.
      if (const auto tag = ctx.store.record(QStringLiteral("SceneTag"), field(link.json(), "tagId"))) out.push_back(tag->json());
    }
    return out;
  });
  r.on(ST, QStringLiteral("linkTagToScene"), [](CallContext& ctx) {
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::write);
    // Reading the tag is enough, as only the scene gains something. Both belonging to one project
    // is tested next, since a caller may have access to two projects and mix their ids.
    const StoredRecord tag = Access::requireRecord(ctx, QStringLiteral("SceneTag"), ctx.uuid("tagId"), Need::read);
    if (tag.project != scene.project) throw CallError::badRequest(QStringLiteral("The tag is of another project"));
    // Linking the same tag twice gives back the first link, writes nothing and reports no change,
    // so a repeated call is harmless to the list.
    for (const StoredRecord& link : ctx.store.children(QStringLiteral("SceneTagLink"), scene.id)) {
      if (field(link.json(), "tagId") == tag.id) return link.json();
    }
    SceneTagLink link;
    link.sceneId = Uuid::parse(scene.id);
    link.tagId = Uuid::parse(tag.id);
    link.createdAt = serverNow();
    ctx.store.put(storedOf(link, scene.id, scene.project, ctx.me().profileId, link.createdAt.millis()));
    // Reported as a change of the scene, because the studio shows tags with the scene and the link
    // is not a record of the table.
    ctx.changed(scene.project, QStringLiteral("scene"), scene.id);
    return toJson(link);
  });
  r.on(ST, QStringLiteral("unlinkTagFromScene"), [](CallContext& ctx) {
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::write);
    const QString tagId = ctx.uuid("tagId");
    bool removed = false;
    for (const StoredRecord& link : ctx.store.children(QStringLiteral("SceneTagLink"), scene.id)) {
      // The remove stands left of the `||` on purpose. Written the other way round, the first
      // success would skip the call for any later link to the same tag.
      if (field(link.json(), "tagId") == tagId) removed = ctx.store.remove(link.kind, link.id) || removed;
    }
    if (removed) ctx.changed(scene.project, QStringLiteral("scene"), scene.id);
    return Json(removed);
  });

  const QString FM = QStringLiteral("frontMatter");
  r.reads(FM, QStringLiteral("getPagesForBook"), listBy(QStringLiteral("FrontMatterPage"), "bookId"));
  r.on(FM, QStringLiteral("createPage"), create(QStringLiteral("FrontMatterPage"), "page"));
  r.on(FM, QStringLiteral("updatePage"), update(QStringLiteral("FrontMatterPage"), "page"));
  r.on(FM, QStringLiteral("deletePage"), remove(QStringLiteral("FrontMatterPage"), "pageId", true));

  const QString SR = QStringLiteral("sceneRevisions");
  r.reads(SR, QStringLiteral("getRevisionsForScene"), listBy(QStringLiteral("SceneRevision"), "sceneId"));
  r.on(SR, QStringLiteral("createRevision"), create(QStringLiteral("SceneRevision"), "revision"));
  r.on(SR, QStringLiteral("deleteRevision"), remove(QStringLiteral("SceneRevision"), "revisionId", true));

  const QString PT = QStringLiteral("plotThread");
  r.reads(PT, QStringLiteral("listThreads"), listBy(QStringLiteral("PlotThread"), "projectId"));
  r.on(PT, QStringLiteral("updateThread"), update(QStringLiteral("PlotThread"), "thread"));
  r.on(PT, QStringLiteral("deleteThread"), remove(QStringLiteral("PlotThread"), "threadId", false));
  r.on(PT, QStringLiteral("createThread"), [](CallContext& ctx) {
    PlotThread thread;
    thread.projectId = Uuid::parse(ctx.uuid("projectId"));
    if (const auto book = ctx.optUuid("bookId")) thread.bookId = Uuid::parse(*book);
    thread.name = ctx.text("name");
    thread.color = ctx.optText("color");
    // The new thread goes to the end: with three threads in the project, numbered 0 to 2, it gets
    // 3. storeNew takes the same number as the row's sort value.
    thread.sortOrder = qint64(ctx.store.children(QStringLiteral("PlotThread"), thread.projectId.toString()).size());
    thread.createdAt = serverNow();
    return storeNew(ctx, QStringLiteral("PlotThread"), toJson(thread));
  });

  const QString CB = QStringLiteral("comicBook");
  r.reads(CB, QStringLiteral("getDocumentsForProject"), listBy(QStringLiteral("ComicBookDocument"), "projectId"));
  r.reads(CB, QStringLiteral("getDocument"), getOne(QStringLiteral("ComicBookDocument"), "documentId"));
  r.on(CB, QStringLiteral("createDocument"), create(QStringLiteral("ComicBookDocument"), "document"));
  const QString PB = QStringLiteral("pictureBook");
  r.reads(PB, QStringLiteral("getDocumentsForProject"), listBy(QStringLiteral("PictureBookDocument"), "projectId"));
  r.reads(PB, QStringLiteral("getDocument"), getOne(QStringLiteral("PictureBookDocument"), "documentId"));
  r.on(PB, QStringLiteral("createDocument"), create(QStringLiteral("PictureBookDocument"), "document"));
  r.reads(PB, QStringLiteral("getAssetsForProject"), listBy(QStringLiteral("IllustrationAsset"), "projectId"));
  r.on(PB, QStringLiteral("deleteAsset"), deleteAsset());
  r.on(PB, QStringLiteral("updateAssetAltText"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("IllustrationAsset");
    // Starts from the stored JSON and changes one key, because storeUpdate writes the whole body.
    // Passing a record with only altText would lose the rest of the asset.
    Json record = Access::requireRecord(ctx, kind, ctx.uuid("assetId"), Need::write).json();
    record["altText"] = ctx.text("altText").toStdString();
    return storeUpdate(ctx, kind, std::move(record));
  });

  const QString IL = QStringLiteral("illustration");
  r.reads(IL, QStringLiteral("listCharacterSheets"), listBy(QStringLiteral("CharacterSheet"), "projectId"));
  r.reads(IL, QStringLiteral("listStyleBibles"), listBy(QStringLiteral("StyleBible"), "projectId"));
  r.on(IL, QStringLiteral("deleteCharacterSheet"), remove(QStringLiteral("CharacterSheet"), "sheetId", false));
  r.on(IL, QStringLiteral("deleteStyleBible"), remove(QStringLiteral("StyleBible"), "bibleId", false));
  r.on(IL, QStringLiteral("saveCharacterSheet"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("CharacterSheet");
    Json record = recordArgument(ctx, "sheet", kind);
    // The project is sent twice, beside the sheet and inside it, and the two must agree before
    // anything is looked up.
    if (field(record, "projectId") != ctx.uuid("projectId")) throw CallError::badRequest(QStringLiteral("The record is of another project"));
    // Read before the save, since keepSheetTraits needs the old body to carry its traits over. The
    // same lookup then decides between update and create.
    const std::optional<StoredRecord> before = ctx.store.record(kind, field(record, "id"));
    keepSheetTraits(ctx, record, before);
    return before ? storeUpdate(ctx, kind, std::move(record)) : storeNew(ctx, kind, std::move(record));
  });
  r.on(IL, QStringLiteral("saveStyleBible"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("StyleBible");
    Json record = recordArgument(ctx, "bible", kind);
    if (field(record, "projectId") != ctx.uuid("projectId")) throw CallError::badRequest(QStringLiteral("The record is of another project"));
    return ctx.store.record(kind, field(record, "id")) ? storeUpdate(ctx, kind, std::move(record))
                                                       : storeNew(ctx, kind, std::move(record));
  });

  const QString SP = QStringLiteral("screenplay");
  r.reads(SP, QStringLiteral("listBibleEntries"), listBy(QStringLiteral("ScreenplayBibleEntry"), "projectId"));

  // Account-wide records of the caller.
  const QString AL = QStringLiteral("activityLog");
  r.on(AL, QStringLiteral("logActivity"), create(QStringLiteral("ActivityLog"), "log"));
  r.reads(AL, QStringLiteral("getActivitiesForAuthor"), listMine(QStringLiteral("ActivityLog"), "authorProfileId"));

  const QString N = QStringLiteral("notifications");
  r.reads(N, QStringLiteral("getNotifications"), [](CallContext& ctx) {
    if (ctx.uuid("authorProfileId") != ctx.me().profileId) throw CallError::notFound();
    // A negative limit counts as 0 and gives an empty list. Without the clamp, the conversion to
    // size_t below would turn -1 into a huge size.
    const qint64 limit = std::max<qint64>(0, ctx.integer("limit"));
    auto rows = ctx.store.ofOwner(QStringLiteral("AppNotification"), ctx.me().profileId);
    std::reverse(rows.begin(), rows.end());  // newest first
    // The cut comes after the reversal, so the oldest rows are the ones dropped: of five
    // notifications with a limit of 2, the last two in the store's order are returned.
    if (qint64(rows.size()) > limit) rows.resize(std::size_t(limit));
    return rowsJson(rows);
  });
  r.on(N, QStringLiteral("createNotification"), [](CallContext& ctx) {
    Json record = storeNew(ctx, QStringLiteral("AppNotification"), recordArgument(ctx, "notification", QStringLiteral("AppNotification")));
    // Sent after the store has accepted the record, and with the JSON storeNew returned, so the
    // pushed notification carries its final id and the caller's authorId. A refused record is
    // never announced.
    ctx.hub.notify(ctx.me().profileId, record);
    return record;
  });
  r.on(N, QStringLiteral("deleteNotification"), remove(QStringLiteral("AppNotification"), "notificationId", false));
  r.on(N, QStringLiteral("markAsRead"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("AppNotification");
    Json record = Access::requireRecord(ctx, kind, ctx.uuid("notificationId"), Need::write).json();
    record["isRead"] = true;
    storeUpdate(ctx, kind, std::move(record));
    return Json();
  });
  r.on(N, QStringLiteral("markAllAsRead"), [](CallContext& ctx) {
    if (ctx.uuid("authorProfileId") != ctx.me().profileId) throw CallError::notFound();
    for (const StoredRecord& row : ctx.store.ofOwner(QStringLiteral("AppNotification"), ctx.me().profileId)) {
      Json record = row.json();
      // Leaves read notifications alone, which saves a write for each and keeps their updatedAt,
      // where they have one, from moving.
      if (record.value("isRead", false)) continue;
      record["isRead"] = true;
      storeUpdate(ctx, row.kind, std::move(record));
    }
    return Json();
  });
  r.on(N, QStringLiteral("deleteAllNotifications"), [](CallContext& ctx) {
    if (ctx.uuid("authorProfileId") != ctx.me().profileId) throw CallError::notFound();
    // One statement in place of a removeTree per row. That is enough because no kind hangs under
    // AppNotification in either table; if one ever does, its rows would have to be deleted here
    // too.
    ctx.store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND owner = ?"),
                  {QStringLiteral("AppNotification"), ctx.me().profileId});
    return Json();
  });

  const QString CS = QStringLiteral("colorScheme");
  r.reads(CS, QStringLiteral("listMySchemes"), listMine(QStringLiteral("CustomColorScheme"), "authorId"));
  r.reads(CS, QStringLiteral("getPublicSchemes"), publicGallery(QStringLiteral("CustomColorScheme")));
  r.on(CS, QStringLiteral("saveScheme"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("CustomColorScheme");
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    Json record = recordArgument(ctx, "scheme", kind);
    // Who made a scheme is the server's to say (the gallery names them), never the sender's.
    record.erase("author");
    // An existing id goes to storeUpdate, which demands write access to the stored scheme, so
    // sending the id of someone else's public scheme does not get past that check merely because
    // the authorId matches the caller.
    return ctx.store.record(kind, field(record, "id")) ? storeUpdate(ctx, kind, std::move(record))
                                                        : storeNew(ctx, kind, std::move(record));
  });
  r.on(CS, QStringLiteral("deleteScheme"), [](CallContext& ctx) {
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    // Builds the ordinary delete handler and runs it at once. The authorId test above is about the
    // argument; whether the scheme itself may be deleted is checked inside the handler.
    return remove(QStringLiteral("CustomColorScheme"), "schemeId", false)(ctx);
  });

  const QString BF = QStringLiteral("bookFormat");
  r.reads(BF, QStringLiteral("listMyFormats"), listMine(QStringLiteral("BookFormat"), "authorId"));
  r.reads(BF, QStringLiteral("getPublicFormats"), publicGallery(QStringLiteral("BookFormat")));
  r.on(BF, QStringLiteral("saveFormat"), [](CallContext& ctx) {
    const QString kind = QStringLiteral("BookFormat");
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    Json record = recordArgument(ctx, "format", kind);
    record.erase("author");
    return ctx.store.record(kind, field(record, "id")) ? storeUpdate(ctx, kind, std::move(record))
                                                        : storeNew(ctx, kind, std::move(record));
  });
  r.on(BF, QStringLiteral("deleteFormat"), [](CallContext& ctx) {
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    return remove(QStringLiteral("BookFormat"), "formatId", false)(ctx);
  });
  r.on(BF, QStringLiteral("assignFormatToBook"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, QStringLiteral("Book"), ctx.uuid("bookId"), Need::write);
    // No format id goes back to the built-in preset.
    const std::optional<QString> formatId = ctx.optUuid("formatId");
    if (formatId) {
      const auto format = ctx.store.record(QStringLiteral("BookFormat"), *formatId);
      // The format must be the caller's or public. A private format of another author answers just
      // like a missing one.
      if (!format || (format->owner != ctx.me().profileId && !format->json().value("isPublic", false))) {
        throw CallError::notFound();
      }
    }
    Book book = decode<Book>(row);
    // Only the id goes into the book, not the format's content, so later edits of the format reach
    // the book through the id.
    book.formatId = formatId ? std::optional<Uuid>(Uuid::parse(*formatId)) : std::nullopt;
    rewrite(ctx.store, row, book);
    ctx.changed(row.project, QStringLiteral("book"), row.id);
    return Json();
  });
  for (const auto& [endpoint, kind] : {std::pair{"bookFormat", "BookFormat"}, std::pair{"colorScheme", "CustomColorScheme"}}) {
    const QString k = QString::fromLatin1(kind);
    // Both choices are string literals, so the pointer the handler captures stays valid after this
    // loop has ended.
    const char* sourceKey = QLatin1String(kind) == QLatin1String("BookFormat") ? "sourceFormatId" : "sourceSchemeId";
    r.on(QString::fromLatin1(endpoint), QStringLiteral("saveCopy"), [k, sourceKey](CallContext& ctx) {
      if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
      const auto source = ctx.store.record(k, ctx.uuid(sourceKey));
      if (!source || (source->owner != ctx.me().profileId && !source->json().value("isPublic", false))) {
        throw CallError::notFound();
      }
      Json copy = source->json();
      // The copy needs its own id, as storeNew refuses one already in use. It also starts private,
      // so copying a public scheme does not put a second one in the gallery. The owner and
      // authorId need no line here: storeNew sets both to the caller.
      copy["id"] = Uuid::mint().toStdString();
      copy["isPublic"] = false;
      copy.erase("author");
      if (copy.contains("createdAt")) copy["createdAt"] = serverNow().toIsoStd();
      return storeNew(ctx, k, std::move(copy));
    });
  }

  const QString NG = QStringLiteral("nameGenerator");
  r.reads(NG, QStringLiteral("getHistory"), listMine(QStringLiteral("NameGeneratorHistory")));
  r.on(NG, QStringLiteral("deleteHistory"), remove(QStringLiteral("NameGeneratorHistory"), "historyId", false));
  r.on(NG, QStringLiteral("recordHistory"), [](CallContext& ctx) {
    NameGeneratorHistory history;
    history.authorId = Uuid::parse(ctx.me().profileId);
    history.nameType = ctx.text("nameType");
    history.genre = ctx.text("genre");
    history.setting = ctx.optText("setting");
    history.gender = ctx.text("gender");
    history.numRequested = ctx.integer("count");
    // The names are kept as the JSON text of their list.
    const Json& results = ctx.value("results");
    // Checked because the list is stored as text from here on: the record decoder would see only a
    // string and could not tell a list from anything else.
    if (!results.is_array()) throw CallError::badRequest(QStringLiteral("results must be a list"));
    history.results = QString::fromUtf8(dumpJson(results));
    history.createdAt = serverNow();
    storeNew(ctx, QStringLiteral("NameGeneratorHistory"), toJson(history));
    return Json();
  });
  const QString CA = QStringLiteral("coverArtGenerator");
  r.reads(CA, QStringLiteral("getHistory"), listMine(QStringLiteral("CoverArtGeneratorHistory")));
  r.on(CA, QStringLiteral("deleteHistory"), remove(QStringLiteral("CoverArtGeneratorHistory"), "historyId", false));

  const QString SO = QStringLiteral("social");
  r.on(SO, QStringLiteral("addPublishedWork"), [](CallContext& ctx) {
    // storeNew would put the caller in as author anyway. The test makes a call that names another
    // author fail instead of quietly adding the work to the caller's own list.
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    return storeNew(ctx, QStringLiteral("PublishedWork"), recordArgument(ctx, "work", QStringLiteral("PublishedWork")));
  });
  r.on(SO, QStringLiteral("updatePublishedWork"), update(QStringLiteral("PublishedWork"), "work"));
  r.on(SO, QStringLiteral("deletePublishedWork"), remove(QStringLiteral("PublishedWork"), "workId", false));
}

}  // namespace qv::server
