// What one computer cannot do answers with a plain "… is not available on this server": it cannot sign in
// to the cloud storage services (their sign-in needs the services' own client registrations; this server
// keeps backups in a folder on its own computer instead, see backup_runner.h), send e-mail, or run AI
// models without one configured. What has nothing to show here (releases) answers with its empty value.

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
};

// Linking Google Drive, Dropbox or OneDrive: the author learns where the backups go instead.
const char* const kCloudSignIn[] = {"startOAuth", "completeOAuth"};

struct Empty {
  const char* endpoint;
  const char* method;
  const char* json;
};

const Empty kEmpty[] = {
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
    router.reads(QString::fromLatin1(u.endpoint), QString::fromLatin1(u.method),
                 [what](CallContext&) -> Json { throw CallError::unavailable(what); });
  }
  for (const char* method : kCloudSignIn) {
    router.reads(QStringLiteral("cloudStorage"), QString::fromLatin1(method), [](CallContext&) -> Json {
      throw CallError::badRequest(
          QStringLiteral("Linking Google Drive, Dropbox or OneDrive is not available on this server: it keeps backups "
                         "in a folder on its own computer (\"This server's folder\")"));
    });
  }
  for (const Empty& e : kEmpty) {
    const Json value = parseJson(QByteArray(e.json));
    router.reads(QString::fromLatin1(e.endpoint), QString::fromLatin1(e.method), [value](CallContext&) { return value; });
  }
}

}  // namespace qv::server
