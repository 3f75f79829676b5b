#pragma once

// A studio container over the local server with screenplay records: documents, their blocks and what
// the store cached and queued. serveScreenplays() hands the screenplay calls to the local server, which
// keeps the documents and refuses a save made over a script it has since replaced; the manuscript around
// them is the local server's too (ManuscriptFixture). Faults a test injects in front of it: dropped calls,
// 5xx answers, answers held back.

#include "client/protocol/call_arguments.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/screenplay_revision_token.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_store.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

namespace qv::test {

inline const Uuid kDocumentId = fixedId("5c9e0000-0000-4000-8000-000000000001");

inline ScreenplayBlock storedBlock(const char* type, const char* text, std::int64_t order,
                                   std::optional<QString> metadata = std::nullopt, Uuid id = Uuid::mint()) {
  ScreenplayBlock b{};
  b.id = id;
  b.documentId = kDocumentId;
  b.sortOrder = order;
  b.elementType = QString::fromLatin1(type);
  b.text = QString::fromUtf8(text);
  b.metadataJson = std::move(metadata);
  b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return b;
}

inline ScreenplayDocument screenplay(std::vector<ScreenplayBlock> blocks, const char* title = "Harbour Lights",
                                     std::int64_t updatedMillis = 1'700'000'100'000) {
  ScreenplayDocument d{};
  d.id = kDocumentId;
  d.projectId = kProjectId;
  d.title = QString::fromUtf8(title);
  d.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  d.updatedAt = Timestamp::fromMillis(updatedMillis);
  d.blocks = std::move(blocks);
  return d;
}

inline QByteArray recordText(const ScreenplayDocument& d) { return dumpJson(toJson(d)); }

struct ScreenplayFixture : ManuscriptFixture {
  using Reply = qvtest::FakeServer::Reply;

  int calls(const char* method) { return int(server.callsOf("screenplay", QString::fromLatin1(method)).size()); }
  Json sent(const char* method, int index = -1) {
    const auto all = server.callsOf("screenplay", QString::fromLatin1(method));
    return parseJson(all.at(index < 0 ? all.size() - 1 : index).raw);
  }
  void cacheDocument(const ScreenplayDocument& d) {
    await(cache.put(CK::screenplayDocument(d.id), screenplayDocumentText(d)));
  }
  std::optional<ScreenplayDocument> cached(Uuid id = kDocumentId) {
    return await(cachedScreenplayDocument(cache, id));
  }
  std::optional<ScreenplayDocument> load(Uuid id = kDocumentId) {
    return await(container->future(screenplayDocumentProvider(std::optional<Uuid>(id))));
  }
  qvtest::LocalBacking& backing() { return qvtest::LocalBacking::of(server); }
  // The screenplay calls the studio makes are answered by the local server, behind any fault scripted
  // for one call.
  void serveScreenplays() {
    for (const char* method : {"getDocument", "createDocument", "saveBlocks", "updateTitlePage", "listSeasons",
                               "createSeason", "deleteSeason", "getSeasonBoard", "importFdx", "listBibleEntries", "upsertBibleEntry"})
      backing().route(QStringLiteral("screenplay"), QString::fromLatin1(method), {});
  }
  // Stores the document on the server as the author's, in the fixture's project.
  void storeOnServer(const ScreenplayDocument& d) {
    backing().putRecordUnder(QStringLiteral("ScreenplayDocument"), kProjectId.toString(), kProjectId.toString(), toJson(d));
  }
  // A second author who writes in the fixture's project: invited to a team of the author's that the
  // project is shared with, all through the server's own calls. Their profile id, for callAs().
  QString coAuthor() {
    if (!m_coAuthor.isEmpty()) return m_coAuthor;
    const auto args = [](const CallArguments& a) { return parseJson(a.encode()); };
    const auto team = backing().call(QStringLiteral("team"), QStringLiteral("createTeam"),
                                     args(CallArguments().add("name", QStringLiteral("Harbour Writers"))));
    if (!team) return {};
    const QString who = Uuid::mint().toString();
    const QString email = backing().addAuthor(who);
    const auto invited = backing().call(QStringLiteral("team"), QStringLiteral("inviteMember"),
                                        args(CallArguments().addJson("teamId", team->at("id")).add("identifier", email).add(
                                            "role", TeamMemberRole::member)));
    if (!invited) return {};
    if (!backing().callAs(who, QStringLiteral("team"), QStringLiteral("acceptInvite"),
                          args(CallArguments().addJson("memberId", invited->at("id")))))
      return {};
    if (!backing().call(QStringLiteral("team"), QStringLiteral("addProjectToTeam"),
                        args(CallArguments().addJson("teamId", team->at("id")).add("projectId", kProjectId))))
      return {};
    return m_coAuthor = who;
  }
  // The document as the server keeps it.
  std::optional<ScreenplayDocument> onServer(Uuid id = kDocumentId) {
    Json args = Json::object();
    args["documentId"] = id.toString().toStdString();
    const auto got = backing().call(QStringLiteral("screenplay"), QStringLiteral("getDocument"), args);
    if (!got || got->is_null()) return std::nullopt;
    return fromJson<ScreenplayDocument>(*got);
  }

 private:
  QString m_coAuthor;
};

}  // namespace qv::test
