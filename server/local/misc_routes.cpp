// Tasks, world-node mentions, notification choices, the global search, authors' public profiles and
// favourites, and the support staff's look-up of authors.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/author_favorite.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/definitions/world_node_mention.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

const QString kTask = QStringLiteral("Task");
const QString kMention = QStringLiteral("WorldNodeMention");
const QString kPreference = QStringLiteral("UserNotificationPreference");
const QString kFavorite = QStringLiteral("AuthorFavorite");

// A task belongs to its author, or to a team its author is in; its project (of its linked item) is not
// looked at.
bool mayUseTask(const CallContext& ctx, const Task& task) {
  // The assignee passes as well as the author. The team comes last, so no membership is looked up
  // for a caller named on the task itself, and a task with no team is closed to everyone else.
  const QString& me = ctx.me().profileId;
  if (task.authorProfileId.toString() == me) return true;
  if (task.assignedToProfileId && task.assignedToProfileId->toString() == me) return true;
  return task.teamId && Access::isTeamMember(ctx.store, me, task.teamId->toString());
}

// A task as a list shows it: with what its author and its assignee show of their profiles, so that a
// board can name them.
Json shownTask(const Store& store, const StoredRecord& row) {
  // Works on a decoded copy, so the profiles are filled in for this reply and nothing is written
  // back. Where shownProfile gives nothing, the task goes out with that field as it was stored.
  Task task = decode<Task>(row);
  if (auto author = Access::shownProfile(store, task.authorProfileId.toString())) task.authorProfile = std::move(*author);
  if (task.assignedToProfileId) {
    if (auto assignee = Access::shownProfile(store, task.assignedToProfileId->toString())) {
      task.assignedToProfile = std::move(*assignee);
    }
  }
  return toJson(task);
}

// Tells the team's other members that the caller added or changed one of its tasks, so that their team
// task lists load again. `before` is the task as it was; none for a new one.
void notifyTeamOfTask(CallContext& ctx, const Task& task, const std::optional<Task>& before) {
  // createTask and updateTask call this for every task they save, so a task in no team ends here.
  // Only the team the task is in now is told. One moved from team A to team B is announced in B,
  // and one taken out of its team is announced nowhere.
  if (!task.teamId) return;
  const QString teamId = task.teamId->toString();
  const auto team = ctx.store.record(QStringLiteral("Team"), teamId);
  // The task is already stored at this point, so a team without a record only means that no notice
  // goes out.
  if (!team) return;
  const QString name = decode<Team>(*team).name;
  QString title;
  // The test for a new task must come first, because the next condition reads `before`.
  if (!before) {
    // All three texts go in with one arg call. With chained calls, a task title holding "%3" would
    // itself be filled in with the team's name.
    title = QStringLiteral("%1 added the task %2 to the team %3").arg(callerName(ctx), task.title, name);
  } else if (task.status == QStringLiteral("completed") && before->status != task.status) {
    // Only the step into "completed" gives this text. A later edit of a task that was completed
    // already has the same status before and after, so it reads as changed.
    title = QStringLiteral("%1 completed the task %2 in the team %3").arg(callerName(ctx), task.title, name);
  } else {
    title = QStringLiteral("%1 changed the task %2 in the team %3").arg(callerName(ctx), task.title, name);
  }
  // Each member as they chose for task notifications; e-mail is not sent from this server.
  for (const QString& member : Access::membersOf(ctx.store, teamId)) {
    // A member who never chose anything for task notifications is told, since wantsInApp answers
    // true when there is no record.
    if (wantsInApp(ctx.store, member, NotificationEventGroup::taskAssignment))
      notifyAuthor(ctx, member, EventComponent::task, title);
  }
}

// Reads the caller's profile from the store on each call, so a change of isSupportStaff counts
// from the next admin call on. A caller with no profile record is refused as unauthorized, before
// any question of staff rights.
AuthorProfile ownProfile(const CallContext& ctx) {
  const auto row = ctx.store.record(QStringLiteral("AuthorProfile"), ctx.me().profileId);
  if (!row) throw CallError::unauthorized();
  return decode<AuthorProfile>(*row);
}

// What an author shows the public: the profile without its private settings and lists, with the works
// the author lists and their blog when it is public.
Json publicProfile(const Store& store, const AuthorProfile& profile) {
  // Starts from an empty profile and copies field by field. A field added to AuthorProfile later
  // therefore stays out of the public view until it is named here; copying the whole profile and
  // clearing parts would work the other way round.
  AuthorProfile shown;
  shown.id = profile.id;
  shown.authUserId = profile.authUserId;
  shown.penName = profile.penName;
  shown.avatarUrl = profile.avatarUrl;
  shown.bio = profile.bio;
  shown.websiteUrl = profile.websiteUrl;
  shown.isPublic = profile.isPublic;
  shown.questLevel = profile.questLevel;
  shown.questPoints = profile.questPoints;
  shown.createdAt = profile.createdAt;
  const QString id = profile.id.toString();
  std::vector<PublishedWork> works;
  for (const StoredRecord& row : store.children(QStringLiteral("PublishedWork"), id)) works.push_back(decode<PublishedWork>(row));
  // An author without works gets no publishedWorks at all rather than an empty list.
  if (!works.empty()) shown.publishedWorks = std::move(works);
  // Only the first blog record is looked at. If that one is private, no blog is shown, even if the
  // author had a second one that is public.
  for (const StoredRecord& row : store.ofOwner(QStringLiteral("Blog"), id)) {
    Blog blog = decode<Blog>(row);
    if (blog.isPublic) shown.blog = std::move(blog);
    break;
  }
  return toJson(shown);
}

// Whether one of the author's listed works has this genre (the directory's genre names, in any case).
bool listsWorkOfGenre(const Store& store, const QString& profileId, const QString& genre) {
  // Compares whole names after trimming the work's side; the caller trims `genre`. So "fantasy"
  // finds a work filed as "Fantasy " but not one filed as "Urban Fantasy". A work without a genre
  // counts as an empty name, which cannot match because getPublicAuthors asks only for a genre
  // that is not empty.
  for (const StoredRecord& row : store.children(QStringLiteral("PublishedWork"), profileId)) {
    const QString workGenre = decode<PublishedWork>(row).genre.value_or(QString()).trimmed();
    if (workGenre.compare(genre, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// One kind of record the global search looks through. `kind` is the store's name for it, and
// `titleField` is the key in its stored JSON that is matched and shown. `resultType` and
// `sectionHint` go to the client unchanged. All four are read as Latin-1.
struct Searchable {
  const char* kind;
  const char* titleField;
  const char* resultType;
  const char* sectionHint;
};

// The order counts: within one project the hits come out in this order, and the search stops at a
// fixed number of them, so later rows are the first to be cut. A new kind needs only a row here,
// provided its records are stored under their project.
const Searchable kSearchable[] = {
    {"Project", "name", "project", "projects"},
    {"Book", "title", "book", "manuscript"},
    {"Chapter", "title", "chapter", "manuscript"},
    {"Scene", "title", "scene", "manuscript"},
    {"WorldNode", "name", "worldNode", "worldBuilding"},
    {"Plot", "name", "plot", "planning"},
    {"ResearchBoard", "name", "researchBoard", "planning"},
    {"MindMap", "name", "mindMap", "planning"},
    {"Timeline", "name", "timeline", "planning"},
    {"Note", "name", "note", "planning"},
    {"PictureBookDocument", "title", "pictureBook", "pictureBooks"},
    {"ComicBookDocument", "title", "comicBook", "comicBooks"},
    {"ScreenplayDocument", "title", "screenplayDocument", "screenplays"},
};

}  // namespace

// The first record for the group decides, which is enough because setPreference keeps one record
// for each group. With no record the answer is yes; with one, a channel other than inApp or both
// means no.
bool wantsInApp(const Store& store, const QString& profileId, NotificationEventGroup group) {
  for (const StoredRecord& row : store.ofOwner(kPreference, profileId)) {
    const UserNotificationPreference preference = decode<UserNotificationPreference>(row);
    if (preference.eventGroup != group) continue;
    return preference.channel == NotificationChannel::inApp || preference.channel == NotificationChannel::both;
  }
  return true;
}

Json withOwnProfileLists(const Store& store, Json profile) {
  // Anything but an object, such as null for a missing profile, goes back untouched, since it has
  // no id to look up and cannot take named fields.
  if (!profile.is_object()) return profile;
  const QString id = jsonToQString(profile.value("id", std::string()));
  const std::vector<StoredRecord> works = store.children(QStringLiteral("PublishedWork"), id);
  if (!works.empty()) profile["publishedWorks"] = rowsJson(works);
  // This is the author's own view, so the blog is added whether it is public or not, where
  // publicProfile leaves a private one out. Again only the first blog record counts.
  for (const StoredRecord& row : store.ofOwner(QStringLiteral("Blog"), id)) {
    profile["blog"] = row.json();
    break;
  }
  return profile;
}

// Registers the handlers by area and name. Calls that only look things up go in with `reads`, and
// those that can change the store go in with `on`; a new handler should keep to that split.
void installMiscRoutes(Router& r) {
  const QString T = QStringLiteral("task");
  r.reads(T, QStringLiteral("getTasks"), [](CallContext& ctx) {
    // The id sent is only compared. The rows below are loaded by the caller's own id, so the
    // argument cannot widen the list.
    if (ctx.uuid("authorProfileId") != ctx.me().profileId) throw CallError::notFound();
    const auto linked = ctx.optUuid("linkedEntityId");
    Json out = Json::array();
    // Goes by owner, which createTask sets to the author. The author's tasks in teams are
    // therefore listed here too, while tasks others assigned to the author are not.
    for (const StoredRecord& row : ctx.store.ofOwner(kTask, ctx.me().profileId)) {
      const Task task = decode<Task>(row);
      // With a linked item asked for, a task linked to nothing is dropped as well as one linked
      // elsewhere.
      if (linked && (!task.linkedEntityId || task.linkedEntityId->toString() != *linked)) continue;
      out.push_back(shownTask(ctx.store, row));
    }
    return out;
  });
  r.reads(T, QStringLiteral("getTeamTasks"), [](CallContext& ctx) {
    const QString teamId = ctx.uuid("teamId");
    if (!Access::isTeamMember(ctx.store, ctx.me().profileId, teamId)) throw CallError::notFound();
    Json out = Json::array();
    // A team's tasks are found by their parent, so createTask and updateTask must keep the parent
    // equal to the task's team.
    for (const StoredRecord& row : ctx.store.children(kTask, teamId)) out.push_back(shownTask(ctx.store, row));
    return out;
  });
  r.on(T, QStringLiteral("createTask"), [](CallContext& ctx) {
    Task task = argument<Task>(ctx, "task");
    // Whatever author the client sent is replaced by the caller, and the author's profile is not
    // stored with the task; shownTask adds it fresh whenever a list is read.
    task.authorProfileId = Uuid::parse(ctx.me().profileId);
    task.authorProfile = std::nullopt;
    if (task.teamId && !Access::isTeamMember(ctx.store, ctx.me().profileId, task.teamId->toString())) {
      throw CallError::notFound();
    }
    // The client picks the id, so one already in use is refused here rather than handed on to the
    // store.
    if (ctx.store.record(kTask, task.id.toString())) throw CallError::badRequest(QStringLiteral("A task with this id exists already"));
    task.createdAt = serverNow();
    // The parent is the team, or the author for a task in no team. The owner is the author in both
    // cases, so getTasks finds the task either way, and getTeamTasks finds it only through the
    // team.
    const QString parent = task.teamId ? task.teamId->toString() : ctx.me().profileId;
    ctx.store.put(storedOf(task, parent, QString(), ctx.me().profileId, task.createdAt.millis()));
    notifyTeamOfTask(ctx, task, std::nullopt);
    return toJson(task);
  });
  r.on(T, QStringLiteral("updateTask"), [](CallContext& ctx) {
    Task sent = argument<Task>(ctx, "task");
    const auto row = ctx.store.record(kTask, sent.id.toString());
    // An unknown id is answered with null, whereas a task the caller may not use is an error.
    if (!row) return Json();
    const Task stored = decode<Task>(*row);
    // The right to change the task is judged on the stored copy. The sent one could name the
    // caller as assignee and so pass by its own content.
    if (!mayUseTask(ctx, stored)) throw CallError::notFound();
    // The task may move to another team of the caller's, or out of any team back to its author's own list.
    if (sent.teamId && sent.teamId != stored.teamId &&
        !Access::isTeamMember(ctx.store, ctx.me().profileId, sent.teamId->toString())) {
      throw CallError::notFound();
    }
    // Author and creation time stay as stored, whatever was sent, so a team member who edits a
    // task does not become its author.
    sent.authorProfileId = stored.authorProfileId;
    sent.createdAt = stored.createdAt;
    sent.updatedAt = serverNow();
    StoredRecord moved = *row;
    // The parent follows the team. When a team member takes the task out of its team, it goes back
    // under its author, not under the member who made the change.
    moved.parent = sent.teamId ? sent.teamId->toString() : stored.authorProfileId.toString();
    rewrite(ctx.store, moved, sent);
    notifyTeamOfTask(ctx, sent, stored);
    return toJson(sent);
  });

  const QString WM = QStringLiteral("worldNodeMention");
  r.on(WM, QStringLiteral("syncMentions"), [](CallContext& ctx) {
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::write);
    const Json& mentions = ctx.value("mentions");
    // This check stands before the delete, so a call with a wrong argument leaves the scene's
    // present mentions in place.
    if (!mentions.is_array()) throw CallError::badRequest(QStringLiteral("mentions must be a list"));
    // The list is the scene's whole set: what is not in it any more goes.
    ctx.store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND parent = ?"), {kMention, scene.id});
    for (const Json& each : mentions) {
      WorldNodeMention mention = fromJson<WorldNodeMention>(each);
      const auto node = ctx.store.record(QStringLiteral("WorldNode"), mention.worldNodeId.toString());
      // A mention of a node that is gone, or that belongs to another project, is passed over
      // without an error, and the rest of the list is still saved.
      if (!node || node->project != scene.project) continue;
      // Scene and project come from the checked scene record, not from what was sent, and copies
      // of the node and the scene are dropped so that none is stored inside the mention.
      mention.sceneId = Uuid::parse(scene.id);
      mention.projectId = Uuid::parse(scene.project);
      mention.worldNode = std::nullopt;
      mention.scene = std::nullopt;
      // Each sync gives every mention a new id, so an id does not outlast the next sync and
      // nothing should hold on to it.
      mention.id = Uuid::mint();
      // The scene as parent is what the delete above and getMentionedWorldNodes go by. The
      // position in the text serves as the sort value.
      ctx.store.put(storedOf(mention, scene.id, scene.project, ctx.me().profileId, mention.charOffset));
    }
    return Json();
  });
  r.reads(WM, QStringLiteral("getMentionedWorldNodes"), [](CallContext& ctx) {
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::read);
    Json out = Json::array();
    QStringList seen;
    for (const StoredRecord& row : ctx.store.children(kMention, scene.id)) {
      const QString nodeId = decode<WorldNodeMention>(row).worldNodeId.toString();
      // A node is listed once however often the scene names it: mentions of A, B and A give A and
      // B.
      if (seen.contains(nodeId)) continue;
      seen << nodeId;
      // A mention can outlive its node; such a one is left out of the answer.
      if (const auto node = ctx.store.record(QStringLiteral("WorldNode"), nodeId)) out.push_back(node->json());
    }
    return out;
  });
  r.reads(WM, QStringLiteral("getMentionedScenes"), [](CallContext& ctx) {
    const StoredRecord node = Access::requireRecord(ctx, QStringLiteral("WorldNode"), ctx.uuid("worldNodeId"), Need::read);
    Json out = Json::array();
    QStringList seen;
    // Mentions hang under their scene, so the way back from a node goes by the stored field. Each
    // row's parent is then the id of the scene, and a scene that names the node several times is
    // listed once.
    for (const StoredRecord& row : ctx.store.withField(kMention, QStringLiteral("worldNodeId"), node.id)) {
      if (seen.contains(row.parent)) continue;
      seen << row.parent;
      if (const auto scene = ctx.store.record(QStringLiteral("Scene"), row.parent)) out.push_back(scene->json());
    }
    return out;
  });

  const QString NP = QStringLiteral("notificationPreferences");
  r.reads(NP, QStringLiteral("getPreferences"), [](CallContext& ctx) {
    // Holds only the groups the author has set. A group missing from the list is one for which
    // wantsInApp answers yes.
    return rowsJson(ctx.store.ofOwner(kPreference, ctx.me().profileId));
  });
  r.on(NP, QStringLiteral("setPreference"), [](CallContext& ctx) {
    const auto group = Protocol::instance().deserialize<NotificationEventGroup>(ctx.value("group"));
    const auto channel = Protocol::instance().deserialize<NotificationChannel>(ctx.value("channel"));
    // Looks for the group's record first and rewrites it, so that there is one for each group. A
    // second one would have no effect, as wantsInApp stops at the first it meets.
    for (const StoredRecord& row : ctx.store.ofOwner(kPreference, ctx.me().profileId)) {
      UserNotificationPreference preference = decode<UserNotificationPreference>(row);
      if (preference.eventGroup != group) continue;
      preference.channel = channel;
      preference.updatedAt = serverNow();
      rewrite(ctx.store, row, preference);
      return toJson(preference);
    }
    UserNotificationPreference preference;
    preference.authorId = Uuid::parse(ctx.me().profileId);
    preference.eventGroup = group;
    preference.channel = channel;
    preference.createdAt = preference.updatedAt = serverNow();
    ctx.store.put(storedOf(preference, ctx.me().profileId, QString(), ctx.me().profileId, preference.createdAt->millis()));
    return toJson(preference);
  });

  r.reads(QStringLiteral("search"), QStringLiteral("search"), [](CallContext& ctx) {
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    const QString query = ctx.text("query").trimmed();
    Json out = Json::array();
    // Every title contains the empty text, so without this an empty query would return everything
    // the caller can read, up to the limit.
    if (query.isEmpty()) return out;
    for (const QString& projectId : Access::readableProjects(ctx.store, ctx.me().profileId)) {
      for (const Searchable& s : kSearchable) {
        const QString kind = QString::fromLatin1(s.kind);
        // The project is fetched by its own id, all other kinds by the project they lie in. The
        // result is used without a test, so readableProjects must give only ids of projects that
        // are stored.
        std::vector<StoredRecord> rows = kind == u"Project" ? std::vector<StoredRecord>{*ctx.store.record(kind, projectId)}
                                                            : ctx.store.ofProject(kind, projectId);
        for (const StoredRecord& row : rows) {
          const Json json = row.json();
          // The title is taken from the stored JSON under the key in the table, without decoding
          // the record. A record without that key has an empty title and cannot match.
          const QString title = jsonToQString(json.value(s.titleField, std::string()));
          if (!title.contains(query, Qt::CaseInsensitive)) continue;
          SearchResult hit;
          hit.id = Uuid::parse(row.id);
          hit.resultType = QString::fromLatin1(s.resultType);
          hit.title = title;
          hit.sectionHint = QString::fromLatin1(s.sectionHint);
          hit.projectId = Uuid::parse(projectId);
          out.push_back(toJson(hit));
          // The limit holds for the whole search, not for each project. It is tested after each
          // hit, so the list never passes 100, and projects further on are not read at all.
          if (out.size() >= 100) return out;
        }
      }
    }
    return out;
  });

  const QString SO = QStringLiteral("social");
  r.reads(SO, QStringLiteral("getPublicAuthors"), [](CallContext& ctx) {
    const QString query = ctx.optText("query").value_or(QString());
    const QString genre = ctx.optText("genre").value_or(QString()).trimmed();
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofKind(QStringLiteral("AuthorProfile"))) {
      const AuthorProfile profile = decode<AuthorProfile>(row);
      // An empty query is contained in every pen name, even a missing one, so it lists all public
      // authors.
      if (!profile.isPublic || !profile.penName.value_or(QString()).contains(query, Qt::CaseInsensitive)) continue;
      // Asked last because it loads the author's works, which is needed only for authors who
      // passed the tests before it.
      if (!genre.isEmpty() && !listsWorkOfGenre(ctx.store, row.id, genre)) continue;
      out.push_back(publicProfile(ctx.store, profile));
    }
    return out;
  });
  r.reads(SO, QStringLiteral("getPublicAuthorById"), [](CallContext& ctx) {
    const auto row = ctx.store.record(QStringLiteral("AuthorProfile"), ctx.uuid("authorId"));
    if (!row) return Json();
    const AuthorProfile profile = decode<AuthorProfile>(*row);
    // A private profile gives the same null as an unknown id. Its owner still gets it, in the
    // public form.
    return profile.isPublic || row->id == ctx.me().profileId ? publicProfile(ctx.store, profile) : Json();
  });
  r.reads(SO, QStringLiteral("getMyFavorites"), [](CallContext& ctx) {
    if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofOwner(kFavorite, ctx.me().profileId)) {
      const auto favorite = ctx.store.record(QStringLiteral("AuthorProfile"), decode<AuthorFavorite>(row).favoritedAuthorId.toString());
      // A favourite who is no longer public is left out of the answer, but the record stays, so
      // the author shows up again on going public once more.
      if (favorite && decode<AuthorProfile>(*favorite).isPublic) out.push_back(publicProfile(ctx.store, decode<AuthorProfile>(*favorite)));
    }
    return out;
  });
  // Both calls share one handler, as they differ only in what they do once the record has been
  // looked for. `add` is captured by value because the loop variable is gone by the time a call
  // comes in.
  for (const bool add : {true, false}) {
    r.on(SO, add ? QStringLiteral("favoriteAuthor") : QStringLiteral("unfavoriteAuthor"), [add](CallContext& ctx) {
      if (ctx.uuid("authorId") != ctx.me().profileId) throw CallError::notFound();
      const QString favorite = ctx.uuid("favoritedAuthorId");
      for (const StoredRecord& row : ctx.store.ofOwner(kFavorite, ctx.me().profileId)) {
        if (decode<AuthorFavorite>(row).favoritedAuthorId.toString() != favorite) continue;
        // Repeating either call does no harm: a favourite that exists is not stored twice, and
        // removing one that is not there simply ends in the null below.
        if (!add) ctx.store.remove(kFavorite, row.id);
        return Json();
      }
      if (!add) return Json();
      // Only adding requires the author to exist, so a favourite whose profile has since gone can
      // still be removed.
      if (!ctx.store.record(QStringLiteral("AuthorProfile"), favorite)) throw CallError::notFound();
      AuthorFavorite record;
      record.authorId = Uuid::parse(ctx.me().profileId);
      record.favoritedAuthorId = Uuid::parse(favorite);
      record.createdAt = serverNow();
      ctx.store.put(storedOf(record, ctx.me().profileId, QString(), ctx.me().profileId, record.createdAt->millis()));
      return Json();
    });
  }

  const QString AD = QStringLiteral("admin");
  // The server's administrators are the authors whose profile marks them as staff: the first author and
  // those the server is started with as administrators. Every other admin call refuses anyone else.
  r.reads(AD, QStringLiteral("ping"), [](CallContext& ctx) { return Json(ownProfile(ctx).isSupportStaff); });
  r.reads(AD, QStringLiteral("searchAuthors"), [](CallContext& ctx) {
    if (!ownProfile(ctx).isSupportStaff) throw CallError::forbidden();
    const QString query = ctx.text("query").trimmed();
    // A missing limit, or one that is not a whole number, counts as 25. Others are held between 0
    // and 100: 500 becomes 100, and -3 becomes 0, which gives an empty list.
    const qint64 limit = std::clamp<qint64>(ctx.value("limit").is_number_integer() ? ctx.integer("limit") : 25, 0, 100);
    if (query.isEmpty()) return Json::array();
    // By pen name or by the e-mail address of the account.
    QSet<QString> byEmail;
    // The addresses are compared here and not in the SQL, so they follow the same rule as pen
    // names, and a % or _ in the query is ordinary text.
    QSqlQuery q = ctx.store.run(QStringLiteral("SELECT profile_id, email FROM accounts"));
    while (q.next()) {
      if (q.value(1).toString().contains(query, Qt::CaseInsensitive)) byEmail.insert(q.value(0).toString());
    }
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofKind(QStringLiteral("AuthorProfile"))) {
      if (qint64(out.size()) >= limit) break;
      const AuthorProfile profile = decode<AuthorProfile>(row);
      // One test covers both ways to match, so an author found by name and by e-mail is listed
      // once. Unlike the public directory, this includes private profiles and returns them as
      // stored.
      if (profile.penName.value_or(QString()).contains(query, Qt::CaseInsensitive) || byEmail.contains(row.id)) {
        out.push_back(row.json());
      }
    }
    return out;
  });
  r.on(AD, QStringLiteral("logImpersonationStart"), [](CallContext& ctx) {
    if (!ownProfile(ctx).isSupportStaff) throw CallError::forbidden();
    ActivityLog log;
    log.component = EventComponent::server;
    // The call only writes this entry; it changes nothing in what the caller may see. The entry
    // belongs to the staff member, and the author viewed is named in the text alone.
    log.description = QStringLiteral("Started viewing author %1").arg(ctx.uuid("targetAuthorId"));
    log.authorId = Uuid::parse(ctx.me().profileId);
    log.timestamp = serverNow();
    ctx.store.put(storedOf(log, ctx.me().profileId, QString(), ctx.me().profileId, log.timestamp->millis()));
    return Json();
  });
}

}  // namespace qv::server
