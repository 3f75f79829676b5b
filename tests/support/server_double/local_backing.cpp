/*
 * Seeds a local server's store with a test's starting data and relays calls made on a server
 * double into that server. The constructor creates one account, completes its profile and signs it
 * in; the profile id and authorization it keeps serve the later seeding and relayed calls. Seeding
 * skips the server's calls and writes rows straight into the store, where rowOf() flattens nested
 * JSON into one record per node, tied together by parent, project and owner. Relayed calls run
 * either in process, answering at once, or as HTTP posts whose answer is delivered when the reply
 * finishes. Both ways turn the server's status and body back into a reply of the double.
 */
#include "tests/support/server_double/local_backing.h"

#include "server/local/local_server.h"
#include "server/local/store.h"
#include "tests/studio/services/fake_local_model.h"

#include "platform/json/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlQuery>

#include <initializer_list>

namespace qvtest {

using qv::Json;
using qv::server::StoredRecord;

namespace {

// The account of the author every handed-over call is made as.
constexpr const char* kBackingEmail = "backing@example.test";

// The id is required: a node without one, or with one that is not a string, throws here instead of
// being stored under an empty id.
QString idOf(const Json& node) { return qv::jsonToQString(node.at("id").get<std::string>()); }

// A missing key, or one holding something other than an array, counts as no children, so the loops
// over a tree need no checks. The result is a copy, which a range-for keeps alive for the whole
// loop.
Json list(const Json& node, const char* key) {
  return node.contains(key) && node[key].is_array() ? node[key] : Json::array();
}

// A record of a seeded tree as the server keeps it: its JSON without the child lists, under its parent, in
// the order it states (else the order it came in).
StoredRecord rowOf(const char* kind, Json node, const QString& parent, const QString& project, const QString& owner,
                   qint64 index, std::initializer_list<const char*> childLists) {
  // The node came in by value, so erasing here leaves the caller's tree whole for the loops that
  // go on to read those same lists. The children become rows of their own and must not also stay
  // in the parent's body.
  for (const char* key : childLists) node.erase(key);
  StoredRecord row;
  row.kind = QString::fromLatin1(kind);
  row.id = idOf(node);
  row.parent = parent;
  row.project = project;
  row.owner = owner;
  // Only an integer sortOrder counts: a third sibling (index 2) with sortOrder 7 is stored at 7,
  // while one with "7", 7.5 or no sortOrder is stored at 2.
  row.sort = node.contains("sortOrder") && node["sortOrder"].is_number_integer() ? node["sortOrder"].get<qint64>()
                                                                                 : index;
  row.body = QString::fromUtf8(qv::dumpJson(node));
  return row;
}

// Opens no transaction of its own; the callers run it between begin() and commit(), so the old
// rows go and the new ones arrive together.
void removeKinds(qv::server::Store& store, const QString& projectId, std::initializer_list<const char*> kinds) {
  for (const char* kind : kinds) {
    store.run(QStringLiteral("DELETE FROM records WHERE project = ? AND kind = ?"),
              {projectId, QString::fromLatin1(kind)});
  }
}

}  // namespace

// The constructor makes the backing a child of the double, which is how a second call finds it
// again and why the plain new needs no matching delete: the double deletes its children.
LocalBacking& LocalBacking::of(FakeServer& server) {
  if (auto* existing = server.findChild<LocalBacking*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new LocalBacking(server);
}

// The handler holds `behind` by reference, so that server must outlive the calls the double takes.
void LocalBacking::passThrough(FakeServer& server, qv::server::LocalServer& behind) {
  server.handleTheRest([&behind](const FakeServer::Call& call) {
    const qv::server::HttpReply reply = behind.call(call.endpoint, call.raw, call.authorization.value_or(QByteArray()));
    // An empty body with status 200 becomes the JSON text null, the same answer the double gives
    // by default, so a client that parses it finds valid JSON. Other statuses keep their empty
    // body.
    return FakeServer::Reply::json(reply.body.isEmpty() && reply.status == 200 ? QByteArray("null") : reply.body,
                                   reply.status);
  });
}

// The address is copied once, here, so `behind` has to be listening on its final port before this
// is called. The network manager belongs to the double and goes with it.
void LocalBacking::passThroughOverFront(FakeServer& server, qv::server::LocalServer& behind) {
  auto* network = new QNetworkAccessManager(&server);
  const QString base = behind.apiUrl().toString();
  server.handleTheRestLater([network, base](const FakeServer::Call& call, FakeServer::Answer answer) {
    QNetworkRequest request(QUrl(base + call.endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      call.contentType.isEmpty() ? QByteArray("application/json") : call.contentType);
    if (call.authorization) request.setRawHeader("authorization", *call.authorization);
    QNetworkReply* reply = network->post(request, call.raw);
    // With the manager as context, the callback cannot run once the manager is gone. The reply is
    // released with deleteLater() because it is still emitting its own signal at that point.
    QObject::connect(reply, &QNetworkReply::finished, network, [reply, answer] {
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // No status attribute means no HTTP answer arrived, and toInt() then gives 0. The caller
      // sees a closed connection, whereas an error the server did answer, such as a 503, is passed
      // on with its status and body.
      if (status == 0) return answer(FakeServer::Reply::dropped());
      const QByteArray body = reply->readAll();
      answer(FakeServer::Reply::json(body.isEmpty() && status == 200 ? QByteArray("null") : body, status));
    });
  });
}

LocalBacking::LocalBacking(FakeServer& server) : QObject(&server), m_double(server) {
  qv::server::LocalServerOptions options;
  options.port = 0;
  options.accounts.passwordIterations = 1000;
  options.images.endpoint = QUrl(server.apiUrl().toString() + QStringLiteral("v1"));
  options.images.model = QStringLiteral("harbour-paint");
  options.images.answerTimeoutMs = 5000;
  server.handle(QStringLiteral("v1/images/generations"), QString(), [](const FakeServer::Call& call) {
    const Json asked = qv::parseJson(call.raw);
    return FakeServer::Reply::json(FakeLocalModel::images(int(asked.value("n", qint64(1))),
                                                          qv::jsonToQString(asked.value("size", std::string()))));
  });
  m_server = std::make_unique<qv::server::LocalServer>(options);
  m_authorId = m_server->accounts().create(QString::fromLatin1(kBackingEmail), QString::fromLatin1(LocalBacking::kPassword), false);
  settleProfile(m_authorId);
  // This header value is built once and reused for the calls made as the author; later sign-ins do
  // not replace it.
  m_authorization = "Bearer " + signInAgain().toUtf8();
}

// Each call logs in afresh and returns the bare token, without the "Bearer " prefix the
// constructor adds. m_authorization is left alone, so a test can end the returned session
// separately from the backing's own.
QString LocalBacking::signInAgain() {
  const Json session = m_server->accounts().login(QString::fromLatin1(kBackingEmail), QString::fromLatin1(LocalBacking::kPassword));
  return qv::jsonToQString(session.at("token").get<std::string>());
}

// Unlike route(), this never substitutes m_authorization: a call that came without the header
// reaches the server with an empty one, and the server decides what to answer.
void LocalBacking::routeAsCaller(const QString& endpoint, const QString& method) {
  m_double.handle(endpoint, method, [this, endpoint](const FakeServer::Call& call) {
    const qv::server::HttpReply reply = m_server->call(endpoint, call.raw, call.authorization.value_or(QByteArray()));
    return FakeServer::Reply::json(reply.body.isEmpty() && reply.status == 200 ? QByteArray("null") : reply.body,
                                   reply.status);
  });
}

LocalBacking::~LocalBacking() = default;

qv::server::Store& LocalBacking::store() { return m_server->store(); }

qv::server::LocalServer& LocalBacking::server() {
  listen();
  return *m_server;
}
QString LocalBacking::authorId() const { return m_authorId; }

// Rows seeded before this call move to the new id, and those seeded afterwards take it from
// m_authorId. The account keeps its e-mail address and password, so signInAgain() still works.
void LocalBacking::actAs(const QString& profileId) {
  if (profileId == m_authorId) return;
  moveProfile(m_authorId, profileId);
  m_authorId = profileId;
}

// Changes two fields of the stored JSON and writes the rest back as it was. Without a stored
// profile it does nothing.
void LocalBacking::settleProfile(const QString& profileId) {
  // The double's authors are past the setup wizard, with the AI features on, as the profiles the
  // fixtures hand the studio are.
  qv::server::Store& store = m_server->store();
  auto profile = store.record(QStringLiteral("AuthorProfile"), profileId);
  if (!profile) return;
  Json profileJson = profile->json();
  profileJson["setupStep"] = 4;
  profileJson["aiEnabled"] = true;
  profile->body = QString::fromUtf8(qv::dumpJson(profileJson));
  store.begin();
  store.put(*profile);
  store.commit();
}

// `from` must have a stored profile, as the record is used without a check. In other records only
// the owner and parent columns follow the move; ids written inside their JSON bodies stay as they
// are.
void LocalBacking::moveProfile(const QString& from, const QString& to) {
  qv::server::Store& store = m_server->store();
  // Read before the DELETE below removes the row; this copy is what gets stored again under the
  // new id.
  auto profile = store.record(QStringLiteral("AuthorProfile"), from);
  store.begin();
  store.run(QStringLiteral("UPDATE accounts SET profile_id = ? WHERE profile_id = ?"), {to, from});
  store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"), {QStringLiteral("AuthorProfile"), from});
  store.run(QStringLiteral("UPDATE records SET owner = ? WHERE owner = ?"), {to, from});
  store.run(QStringLiteral("UPDATE records SET parent = ? WHERE parent = ?"), {to, from});
  // The id stands both in the row and in its JSON, and the two have to agree, so both are changed
  // before the put.
  Json profileJson = profile->json();
  profileJson["id"] = to.toStdString();
  profile->id = to;
  profile->owner = to;
  profile->body = QString::fromUtf8(qv::dumpJson(profileJson));
  store.put(*profile);
  store.commit();
}

QString LocalBacking::addAuthor(const QString& profileId, const QString& chosenEmail) {
  if (m_others.contains(profileId)) return m_emails.value(profileId);
  const QString email =
      chosenEmail.isEmpty() ? QStringLiteral("author%1@example.test").arg(m_others.size() + 1) : chosenEmail;
  const QString password = QString::fromLatin1(kPassword);
  const QString made = m_server->accounts().create(email, password, false);
  settleProfile(made);
  moveProfile(made, profileId);
  // Signs in after the move, when the account already points to the requested profile id.
  const Json session = m_server->accounts().login(email, password);
  m_others.insert(profileId, "Bearer " + QByteArray::fromStdString(session.at("token").get<std::string>()));
  m_emails.insert(profileId, email);
  return email;
}

// The authorId argument and the authorization must belong to the same author. For the backing's
// own author leave profileId empty: m_others holds only the authors from addAuthor(), and an id it
// lacks yields an empty authorization.
bool LocalBacking::setPenName(const QString& penName, const QString& profileId) {
  const QString who = profileId.isEmpty() ? m_authorId : profileId;
  Json args = Json::object();
  args["authorId"] = who.toStdString();
  args["penName"] = penName.toStdString();
  args["avatarUrl"] = nullptr;
  args["bio"] = nullptr;
  args["websiteUrl"] = nullptr;
  args["isPublic"] = false;
  const QByteArray authorization = profileId.isEmpty() ? m_authorization : m_others.value(profileId);
  return callWith(authorization, QStringLiteral("author"), QStringLiteral("updateProfile"), args).has_value();
}

// The backing's own author is not in m_others, so their id gives nothing here; call() is the way
// to act as them.
std::optional<Json> LocalBacking::callAs(const QString& profileId, const QString& endpoint, const QString& method,
                                         Json args) {
  if (!m_others.contains(profileId)) return std::nullopt;
  return callWith(m_others.value(profileId), endpoint, method, std::move(args));
}

// A project already stored is left untouched, whatever its name or owner. putPlots() and
// putRecords() run this before their own begin(), so the placeholder is written outside their
// transaction.
void LocalBacking::ensureProject(const QString& projectId) {
  qv::server::Store& store = m_server->store();
  if (store.record(QStringLiteral("Project"), projectId)) return;
  Json project = Json::object();
  project["id"] = projectId.toStdString();
  project["name"] = "Project";
  project["createdAt"] = 1772359200000LL;
  store.put(rowOf("Project", project, QString(), projectId, m_authorId, 0, {}));
}

void LocalBacking::putProjectTree(const Json& project) {
  qv::server::Store& store = m_server->store();
  const QString projectId = idOf(project);
  store.begin();
  // Has to run before the records are removed: the subquery finds the scene ids through the Scene
  // rows, and once those are gone the old texts could no longer be matched to this project.
  store.run(QStringLiteral("DELETE FROM scene_texts WHERE scene_id IN (SELECT id FROM records WHERE kind = ? AND"
                           " project = ?)"),
            {QStringLiteral("Scene"), projectId});
  // A Project row carries its own id in the project column, so this also clears a placeholder
  // ensureProject() made.
  removeKinds(store, projectId, {"Project", "Book", "Draft", "BookPart", "Chapter", "Scene"});
  store.put(rowOf("Project", project, QString(), projectId, m_authorId, 0, {"books"}));
  qint64 b = 0;
  for (const Json& book : list(project, "books")) {
    store.put(rowOf("Book", book, projectId, projectId, m_authorId, b++, {"drafts"}));
    // Each counter restarts under its parent, so an index is a position among siblings: the third
    // scene of a draft's second chapter gets 2, and that chapter gets 1.
    qint64 d = 0;
    for (const Json& draft : list(book, "drafts")) {
      // Parts and chapters are both stored directly under the draft, each with a count of its own;
      // a chapter's row does not have its part as parent.
      store.put(rowOf("Draft", draft, idOf(book), projectId, m_authorId, d++, {"chapters", "parts"}));
      qint64 p = 0;
      for (const Json& part : list(draft, "parts")) store.put(rowOf("BookPart", part, idOf(draft), projectId, m_authorId, p++, {}));
      qint64 c = 0;
      for (const Json& chapter : list(draft, "chapters")) {
        store.put(rowOf("Chapter", chapter, idOf(draft), projectId, m_authorId, c++, {"scenes"}));
        qint64 s = 0;
        for (const Json& scene : list(chapter, "scenes")) {
          store.put(rowOf("Scene", scene, idOf(chapter), projectId, m_authorId, s++, {}));
        }
      }
    }
  }
  // The project opens as the author's current one.
  auto profile = store.record(QStringLiteral("AuthorProfile"), m_authorId);
  // m_authorId has to name a stored profile, since the record is used unchecked. The update shares
  // the transaction, so the tree and the pointer to it appear together.
  Json profileJson = profile->json();
  profileJson["currentProjectId"] = projectId.toStdString();
  profile->body = QString::fromUtf8(qv::dumpJson(profileJson));
  store.put(*profile);
  store.commit();
}

// Existing plots of the project go first, so an empty array leaves it with none.
void LocalBacking::putPlots(const QString& projectId, const Json& plots) {
  qv::server::Store& store = m_server->store();
  ensureProject(projectId);
  store.begin();
  removeKinds(store, projectId, {"Plot", "PlotBook", "PlotPart", "PlotChapter", "PlotScene"});
  // Chapters can hang under a plot or under one of its books; only the parent id differs, so both
  // cases share this. Numbering starts at 0 for each owner.
  auto putChapters = [&](const Json& owner, const QString& parent) {
    qint64 c = 0;
    for (const Json& chapter : list(owner, "chapters")) {
      store.put(rowOf("PlotChapter", chapter, parent, projectId, m_authorId, c++, {"scenes"}));
      qint64 s = 0;
      for (const Json& scene : list(chapter, "scenes")) {
        store.put(rowOf("PlotScene", scene, idOf(chapter), projectId, m_authorId, s++, {}));
      }
    }
  };
  qint64 index = 0;
  for (const Json& plot : plots) {
    const QString plotId = idOf(plot);
    store.put(rowOf("Plot", plot, projectId, projectId, m_authorId, index++, {"books", "parts", "chapters"}));
    qint64 b = 0;
    for (const Json& book : list(plot, "books")) {
      store.put(rowOf("PlotBook", book, plotId, projectId, m_authorId, b++, {"chapters"}));
      putChapters(book, idOf(book));
    }
    qint64 p = 0;
    for (const Json& part : list(plot, "parts")) store.put(rowOf("PlotPart", part, plotId, projectId, m_authorId, p++, {}));
    putChapters(plot, plotId);
  }
  store.commit();
}

// The whole kind is replaced within the project, while its other kinds stay.
void LocalBacking::putRecords(const QString& kind, const QString& projectId, const Json& records, const char* parentKey) {
  qv::server::Store& store = m_server->store();
  ensureProject(projectId);
  store.begin();
  store.run(QStringLiteral("DELETE FROM records WHERE project = ? AND kind = ?"), {projectId, kind});
  qint64 index = 0;
  for (const Json& record : records) {
    // A parentKey that is absent, null or not a string puts the record under the project. The key
    // itself stays in the stored JSON.
    const QString parent = record.contains(parentKey) && record[parentKey].is_string()
                               ? qv::jsonToQString(record[parentKey].get<std::string>())
                               : projectId;
    // The pointer from constData() is valid because the temporary from toLatin1() lives until the
    // full statement ends, and rowOf() has copied the kind by then.
    store.put(rowOf(kind.toLatin1().constData(), record, parent, projectId, m_authorId, index++, {}));
  }
  store.commit();
}

// Adds without clearing the kind first, unlike putRecords(). The sort value is 0 unless the record
// has an integer sortOrder, so siblings that need an order must state one.
void LocalBacking::putRecordUnder(const QString& kind, const QString& projectId, const QString& parentId,
                                  const Json& record) {
  ensureProject(projectId);
  m_server->store().put(rowOf(kind.toLatin1().constData(), record, parentId, projectId, m_authorId, 0, {}));
}

void LocalBacking::removeKind(const QString& kind) {
  m_server->store().run(QStringLiteral("DELETE FROM records WHERE kind = ?"), {kind});
}

// An empty id is ignored. The author's id is also written into the JSON as ownerId, which a later
// actAs() does not rewrite, so actAs() belongs before this.
void LocalBacking::ensureTeam(const QString& teamId) {
  qv::server::Store& store = m_server->store();
  if (teamId.isEmpty() || store.record(QStringLiteral("Team"), teamId)) return;
  Json team = Json::object();
  team["id"] = teamId.toStdString();
  team["ownerId"] = m_authorId.toStdString();
  team["name"] = "Team";
  store.put(rowOf("Team", team, m_authorId, QString(), m_authorId, 0, {}));
}

std::optional<Json> LocalBacking::call(const QString& endpoint, const QString& method, Json args) {
  return callWith(m_authorization, endpoint, method, std::move(args));
}

// The method travels inside the body: call("author", "updateProfile", args) sends args plus
// "method": "updateProfile" to the endpoint "author". `args` is a copy, so the caller's JSON does
// not gain the key. Any status but 200 gives nothing, and the status itself is lost.
std::optional<Json> LocalBacking::callWith(const QByteArray& authorization, const QString& endpoint,
                                           const QString& method, Json args) {
  args["method"] = method.toStdString();
  const qv::server::HttpReply reply = m_server->call(endpoint, qv::dumpJson(args), authorization);
  if (reply.status != 200) return std::nullopt;
  return qv::parseJson(reply.body);
}

void LocalBacking::route(const QString& endpoint, const QString& method, Gate gate, Rewrite rewrite, Seen seen,
                         Delay delayMs) {
  m_double.handle(endpoint, method, [this, endpoint, gate, rewrite, seen, delayMs](const FakeServer::Call& call) {
    // A reply from the gate ends the call here: the server is not reached, `seen` is not told and
    // `delayMs` is not asked.
    if (gate) {
      if (auto own = gate(call)) return *own;
    }
    QByteArray body = call.raw;
    // Without a rewrite the bytes go on exactly as sent, even if they are not valid JSON; only a
    // rewrite has them parsed and written out again.
    if (rewrite) {
      Json args = qv::parseJson(call.raw);
      rewrite(args);
      body = qv::dumpJson(args);
    }
    const qv::server::HttpReply reply = m_server->call(endpoint, body, m_authorization);
    if (seen) seen(reply.status);
    FakeServer::Reply out = FakeServer::Reply::json(
        reply.body.isEmpty() && reply.status == 200 ? QByteArray("null") : reply.body, reply.status);
    // Asked after the server has done its work, so during the delay the change is already stored
    // and only the caller's answer is late.
    if (delayMs) out.delayMs = delayMs();
    return out;
  });
}

// The double keeps a single handler of this sort, so this and passThrough() replace each other and
// the later call wins.
void LocalBacking::routeTheRest() {
  m_double.handleTheRest([this](const FakeServer::Call& call) {
    const qv::server::HttpReply reply = m_server->call(call.endpoint, call.raw, m_authorization);
    return FakeServer::Reply::json(reply.body.isEmpty() && reply.status == 200 ? QByteArray("null") : reply.body,
                                   reply.status);
  });
}

void LocalBacking::listen() {
  // The flag takes the result of the attempt, so a failed one is tried again next time and a
  // successful one is not repeated.
  if (!m_listening) m_listening = m_server->listen();
}

void LocalBacking::routeOverFront(const QString& endpoint, const QString& method, Gate gate) {
  listen();
  if (!m_network) m_network = new QNetworkAccessManager(this);
  // The gate still answers at once; otherwise the answer waits for the reply to finish, and the
  // double can serve other calls meanwhile.
  m_double.handleLater(endpoint, method, [this, endpoint, gate](const FakeServer::Call& call, FakeServer::Answer answer) {
    if (gate) {
      if (auto own = gate(call)) return answer(*own);
    }
    QNetworkRequest request(QUrl(m_server->apiUrl().toString() + endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // The call is made as the backing's author, whatever authorization the caller sent;
    // passThroughOverFront() forwards the caller's own instead.
    request.setRawHeader("authorization", m_authorization);
    QNetworkReply* reply = m_network->post(request, call.raw);
    connect(reply, &QNetworkReply::finished, this, [reply, answer] {
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status == 0) return answer(FakeServer::Reply::dropped());
      const QByteArray body = reply->readAll();
      answer(FakeServer::Reply::json(body.isEmpty() && status == 200 ? QByteArray("null") : body, status));
    });
  });
}

}  // namespace qvtest
