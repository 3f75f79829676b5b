/*
 * Builds a provider container around a real protocol client that talks to the fake server, then
 * offers two sources for what that server answers. With BackupFixture alone, a test hands over
 * fixed lists that are returned as JSON. BackupsOnServer is laid over an existing fixture and
 * routes the storage, backup and project calls to a local server with its own store, so what one
 * call creates a later one can read. The free functions make the sample records and the JSON that
 * both ways start from.
 */
#pragma once

// A signed-in author against the server double, for the backup lists and their views: the server
// client, the author, a fake clock and a sign-in the test answers.

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/backup_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/new_project_request.h"
#include "server/local/store.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qvtest {

// Serialises each record in vector order. Starting from an explicit array makes an empty vector
// come out as an empty list.
template <class R>
QByteArray recordsJson(const std::vector<R>& records) {
  qv::Json list = qv::Json::array();
  for (const R& r : records) list.push_back(qv::toJson(r));
  return qv::dumpJson(list);
}

template <class R>
QByteArray recordJson(const R& record) {
  return qv::dumpJson(qv::toJson(record));
}

// Each call mints a new id, so two accounts of the same provider are still distinct connections.
// Without a label or an error, those fields stay empty optionals.
inline qv::CloudStorageConnectionStatus storageAccount(qv::CloudStorageProvider provider, bool valid,
                                                       std::optional<QString> label = std::nullopt,
                                                       std::optional<QString> lastError = std::nullopt) {
  qv::CloudStorageConnectionStatus c{};
  c.id = qv::Uuid::mint();
  c.provider = provider;
  c.accountLabel = std::move(label);
  c.isValid = valid;
  c.lastError = std::move(lastError);
  return c;
}

// Takes ids as given and checks nothing against a server: the folder id and path are fixed sample
// text. A schedule meant for the local server needs a real folder in their place, as makeSchedule
// does.
inline qv::BackupSchedule backupSchedule(qv::Uuid authorId, qv::Uuid connectionId) {
  qv::BackupSchedule s{};
  s.authorId = authorId;
  s.connectionId = connectionId;
  s.destinationFolderId = QStringLiteral("folder-7");
  s.destinationFolderPath = QStringLiteral("Backups / Novels");
  s.frequency = qv::BackupFrequency::daily;
  s.nextRunAt = qv::Timestamp::fromMillis(1'700'000'000'000);
  return s;
}

struct BackupFixture {
  // `signedIn` false leaves the session without an author.
  explicit BackupFixture(bool signedIn = true) {
    author.id = qv::Uuid::mint();
    author.penName = QStringLiteral("Wren Halloway");
    client = std::make_unique<qv::Client>(server.apiUrl().toString(), &clock);
    // A copy taken once the id and pen name are set. The overrides below use this copy, so
    // changing `author` after construction does not change who is signed in. When empty, the
    // session provider reports loading and the reader returns nullopt.
    std::optional<qv::AuthorProfile> who = signedIn ? std::optional(author) : std::nullopt;
    container = std::make_unique<qv::state::Container>(std::vector<qv::state::Override>{
        qv::serverClientProvider.overrideWithValue(client.get()),
        qv::clockProvider.overrideWithValue(&clock),
        qv::sessionAuthorProvider.overrideWithValue(who ? qv::state::AsyncValue<qv::AuthorProfile>::data(*who)
                                                        : qv::state::AsyncValue<qv::AuthorProfile>::loading()),
        qv::appContextAuthorReaderProvider.overrideWithValue(
            std::function<std::optional<qv::AuthorProfile>()>([who] { return who; })),
        qv::cloudStorageSignInProvider.overrideWithValue(
            qv::CloudStorageSignIn([this](qv::state::SharedRef, qv::CloudStorageProvider provider) {
              // Recorded before the answer is asked for, so the attempt counts even if `signIn`
              // throws or its task never finishes. The lambda captures `this`, so the fixture must
              // stay at its address while the container lives.
              signIns.push_back(provider);
              return signIn(provider);
            })),
    });
  }

  qv::state::Ref& ref() { return container->ref(); }
  qv::CloudStorageConnectionsNotifier& connections() { return container->notifier(qv::cloudStorageConnectionsProvider); }
  qv::BackupSchedulesNotifier& schedules() { return container->notifier(qv::backupSchedulesProvider); }
  int callCount(const char* endpoint, const char* method) const {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
  // The handler keeps its own copy of the list and serialises it on every call, so later changes
  // to the caller's vector do not show in the answers.
  void serveConnections(const std::vector<qv::CloudStorageConnectionStatus>& list) {
    server.handle("cloudStorage", "listConnections",
                  [list](const FakeServer::Call&) { return FakeServer::Reply::json(recordsJson(list)); });
  }
  void serveSchedules(const std::vector<qv::BackupSchedule>& list) {
    server.handle("backup", "listSchedules",
                  [list](const FakeServer::Call&) { return FakeServer::Reply::json(recordsJson(list)); });
  }

  // Declared before the client and the container because members are destroyed in reverse order:
  // the server and the clock outlive what was built on them.
  FakeServer server;
  qv::FakeClock clock;
  std::unique_ptr<qv::Client> client;
  qv::AuthorProfile author{};
  // What the sign-in answers; by default the account it links.
  std::function<QCoro::Task<qv::CloudStorageConnectionStatus>(qv::CloudStorageProvider)> signIn;
  std::vector<qv::CloudStorageProvider> signIns;
  // Kept last so that it is destroyed first: its overrides hold raw pointers to the client and the
  // clock, and a lambda that uses `signIn` and `signIns`.
  std::unique_ptr<qv::state::Container> container;
};

// The author's storage, folders, projects and schedules on the local server behind the double of a
// BackupFixture, made through the server's own calls; the double hands these calls on to it, so only
// the faults a test scripts are the double's.
struct BackupsOnServer {
  // Sets the acting author to the fixture's before routing any method. Only the methods named here
  // are routed; createProject is not among them, and makeProject reaches it through backing.call
  // instead.
  explicit BackupsOnServer(BackupFixture& f) : backing(LocalBacking::of(f.server)) {
    backing.actAs(f.author.id.toString());
    for (const char* method : {"listConnections", "listFolders", "createFolder"})
      backing.route(QStringLiteral("cloudStorage"), QString::fromLatin1(method), {});
    for (const char* method : {"listSchedules", "createSchedule", "updateSchedule", "deleteSchedule"})
      backing.route(QStringLiteral("backup"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("projects"), QStringLiteral("getProjectsForAuthor"), {});
  }
  // The one storage this server offers: its own folder.
  qv::CloudStorageConnectionStatus connection() {
    const auto list = backing.call(QStringLiteral("cloudStorage"), QStringLiteral("listConnections"), qv::Json::object());
    return qv::fromJson<qv::CloudStorageConnectionStatus>(list->at(0));
  }
  // The parent key is present in either case, null for the top level. makeFolder("Novels")
  // therefore sends the connection id, a null parentFolderId and the name "Novels".
  qv::Json folderArgs(std::optional<QString> parent) {
    qv::Json args{{"connectionId", connection().id.toString().toStdString()}};
    args["parentFolderId"] = parent ? qv::Json(parent->toStdString()) : qv::Json();
    return args;
  }
  qv::CloudStorageFolder makeFolder(const QString& name, std::optional<QString> parent = std::nullopt) {
    qv::Json args = folderArgs(std::move(parent));
    args["name"] = name.toStdString();
    return qv::fromJson<qv::CloudStorageFolder>(
        *backing.call(QStringLiteral("cloudStorage"), QStringLiteral("createFolder"), args));
  }
  std::vector<QString> folderNames(std::optional<QString> parent = std::nullopt) {
    std::vector<QString> names;
    const auto list = backing.call(QStringLiteral("cloudStorage"), QStringLiteral("listFolders"), folderArgs(std::move(parent)));
    for (const qv::Json& f : *list) names.push_back(qv::fromJson<qv::CloudStorageFolder>(f).name);
    return names;
  }
  qv::Project makeProject(const QString& name) {
    qv::NewProjectRequest request;
    // The profile comes from the server's store, not from the fixture's `author`, so a record for
    // the acting author must already be there.
    request.authorProfile = qv::fromJson<qv::AuthorProfile>(
        backing.store().record(QStringLiteral("AuthorProfile"), backing.authorId())->json());
    request.name = name;
    return qv::fromJson<qv::Project>(
        *backing.call(QStringLiteral("projects"), QStringLiteral("createProject"), qv::Json{{"req", qv::toJson(request)}}));
  }
  // A daily schedule of the author's into a new folder "Novels".
  qv::BackupSchedule makeSchedule(const qv::Uuid& authorId) {
    qv::BackupSchedule s = backupSchedule(authorId, connection().id);
    const qv::CloudStorageFolder folder = makeFolder(QStringLiteral("Novels"));
    // Replaces the sample folder from backupSchedule with the one just created, so the schedule
    // points at a folder the server knows.
    s.destinationFolderId = folder.id;
    s.destinationFolderPath = folder.path;
    // Earlier than the sample nextRunAt: 1'700'000'000'000 - 1'690'000'000'000 is 10'000'000'000
    // ms, about 115 days, so the schedule is created before its next run.
    s.createdAt = qv::Timestamp::fromMillis(1'690'000'000'000);
    // Returns the record as the server answered it, not the local `s`, so the result carries
    // whatever the server set or changed.
    return qv::fromJson<qv::BackupSchedule>(
        *backing.call(QStringLiteral("backup"), QStringLiteral("createSchedule"), qv::Json{{"schedule", qv::toJson(s)}}));
  }
  // The schedules the server stored, whoever's.
  std::vector<qv::BackupSchedule> stored() {
    std::vector<qv::BackupSchedule> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("BackupSchedule")))
      out.push_back(qv::fromJson<qv::BackupSchedule>(row.json()));
    return out;
  }
  // A reference, not a copy: folders, projects and schedules made here land in the same backing
  // that answers the fixture's client.
  LocalBacking& backing;
};

}  // namespace qvtest
