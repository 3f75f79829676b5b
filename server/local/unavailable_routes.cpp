// What one computer cannot do (reach cloud storage, send e-mail, run AI models without
// one configured) answers with a plain "… is not available on this server"; what has nothing to show
// here (releases) answers with its empty value.

#include "server/local/routes.h"

#include "server/local/record_io.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

struct Unavailable {
  const char* endpoint;
  const char* method;
  const char* what;
};

const Unavailable kUnavailable[] = {
    {"aiChat", "chat", "AI chat"},
    {"aiEditor", "analyzeText", "The AI editor"},
    {"aiGenerate", "generate", "AI writing"},
    {"manuscriptAnalysis", "analyzeBook", "Manuscript analysis"},
    {"nameGenerator", "generateNames", "The name generator"},
    {"cloudStorage", "startOAuth", "Cloud storage"},
    {"cloudStorage", "completeOAuth", "Cloud storage"},
    {"cloudStorage", "disconnect", "Cloud storage"},
    {"cloudStorage", "listFolders", "Cloud storage"},
    {"cloudStorage", "createFolder", "Cloud storage"},
    {"backup", "createSchedule", "Cloud backup"},
    {"backup", "updateSchedule", "Cloud backup"},
    {"backup", "runNow", "Cloud backup"},
};

struct Empty {
  const char* endpoint;
  const char* method;
  const char* json;
};

const Empty kEmpty[] = {
    {"cloudStorage", "listConnections", "[]"},
    {"releases", "getLatestRelease", "null"},
    // Pages are read for calls that come over the network (LocalServer::previewLink); one made inside the
    // server has nothing to show.
    {"researchBoard", "scrapeMetadata", "null"},
    {"downloadAccess", "getDownloadLinks", R"({"__className__":"DownloadLinks"})"},
};

}  // namespace

void installUnavailableRoutes(Router& router) {
  for (const Unavailable& u : kUnavailable) {
    const QString what = QString::fromLatin1(u.what);
    router.on(QString::fromLatin1(u.endpoint), QString::fromLatin1(u.method),
              [what](CallContext&) -> Json { throw CallError::unavailable(what); });
  }
  for (const Empty& e : kEmpty) {
    const Json value = parseJson(QByteArray(e.json));
    router.on(QString::fromLatin1(e.endpoint), QString::fromLatin1(e.method), [value](CallContext&) { return value; });
  }
}

}  // namespace qv::server
