/*
 * Lets a connector program on the same computer get a limited token for an author's workspace, by
 * the OAuth authorization code flow with PKCE. answer() turns the browser's and the connector's
 * HTTP requests into calls of the "connectorOAuth" routes, and their replies into pages or JSON.
 * The routes share one row per request, whose status carries the flow: pending, then approved or
 * denied by the author, then issued once the page has fetched the code, burnt while it is checked,
 * and exchanged when a token is made. callerOf and permits later decide whom a token speaks for
 * and what it may call.
 */
#include "server/local/connector_grants.h"

#include "server/local/accounts.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"
#include "client/protocol/definitions/connector_oauth_consent.h"
#include "export/xml_text.h"
#include "platform/core/uuid.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>

#include <set>

namespace qv::server {

namespace {

const QString kRead = QStringLiteral("workspace:read");
const QString kWrite = QStringLiteral("workspace:write");
const QString kDelete = QStringLiteral("workspace:delete");

// How long the author has to decide, how long a code may wait to be exchanged, how long a token acts.
constexpr qint64 kRequestLifetimeMs = 10 * 60 * 1000;
// Counted from the moment the code is made, not from the request: a request made at 12:00 lapses
// at 12:10, yet a code issued at 12:09:59 can be exchanged until 12:10:59.
constexpr qint64 kCodeLifetimeMs = 60 * 1000;
// In seconds, as the token reply states it; multiplied by 1000 where it is added to the
// millisecond clock.
constexpr qint64 kTokenLifetimeSeconds = 60 * 60;
// Requests waiting at one time: a page that is opened again and again fills no disk.
constexpr int kMostOpenRequests = 200;
constexpr qsizetype kMostClientId = 200;
constexpr qsizetype kMostAddress = 2000;
constexpr qsizetype kMostState = 500;
constexpr int kMostScopes = 10;

// Codes and tokens are stored as this hash and looked up by it, so it must give the same bytes for
// the same secret: a salt would break the lookups.
QByteArray hashOf(const QString& secret) { return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256); }

// What the connector's verifier must hash to (RFC 7636, S256): BASE64URL(SHA256(verifier)), unpadded.
QString challengeOf(const QString& verifier) {
  // The 32 bytes of the hash become 43 characters once the padding is dropped. The result is
  // compared with the stored challenge as text, so another alphabet or a trailing "=" would make
  // every exchange fail.
  return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Used for the challenge and for the verifier. It admits only ASCII, so the Latin-1 conversion in
// challengeOf loses nothing from a verifier that has passed here.
bool isPkceText(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
  return pattern.match(text).hasMatch();
}

bool hasControl(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// A connector's own address on this computer: plain HTTP to the loopback (the connector listens there
// for the answer), nothing else, so a code never travels to another machine.
bool isLoopbackRedirect(const QString& text) {
  // The length and control character tests come before the parsing, so the URL parser sees only
  // short, printable text.
  if (text.size() > kMostAddress || hasControl(text)) return false;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"http" || url.hasFragment() || !url.userInfo().isEmpty()) return false;
  const QString host = url.host().toLower();
  // The whole host must match; a longer name that merely begins with "localhost" fails, and so
  // does 127.0.0.2.
  return host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
}

QString argText(const Json& args, const char* key) {
  // A missing or mistyped argument becomes an empty text instead of the 400 that CallContext::text
  // throws. The routes below then word the refusal themselves, and the token route can answer
  // without failing its call.
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

// The connector's own address with the answer added to its query.
QString answerAddress(const QString& redirect, const std::vector<std::pair<QString, QString>>& items) {
  QUrl url(redirect);
  QUrlQuery query(url);
  for (const auto& [key, value] : items) {
    // The value is encoded before it is added, because the query would take a bare "&" as the
    // start of the next item: the state "a&b" goes out as "a%26b". Empty values are left out, so a
    // connector that sent no state gets none back. Items already in the connector's address stay.
    if (!value.isEmpty()) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

// One stored request, in whatever status it has reached. `profileId` is empty until an author
// opens or decides on it; `expires` is in milliseconds and bounds the decision and the issue of
// the code, not the code's own life.
struct Pending {
  QString id, clientId, redirect, resource, state, challenge, profileId, status;
  QStringList scopes;
  qint64 expires = 0;
};

// Looks at neither status nor time: an expired request is returned until its row is deleted, so
// each caller tests both for its own step.
std::optional<Pending> requestOf(const Store& store, const QString& id) {
  QSqlQuery q = store.run(QStringLiteral("SELECT id, client_id, redirect_uri, resource, state, challenge, profile_id, status,"
                                         " scopes, expires FROM connector_requests WHERE id = ?"),
                          {id});
  if (!q.next()) return std::nullopt;
  Pending p;
  p.id = q.value(0).toString();
  p.clientId = q.value(1).toString();
  p.redirect = q.value(2).toString();
  p.resource = q.value(3).toString();
  p.state = q.value(4).toString();
  p.challenge = q.value(5).toString();
  p.profileId = q.value(6).toString();
  p.status = q.value(7).toString();
  // The scopes are stored joined by single spaces; skipping empty parts turns an empty text into
  // an empty list instead of a list with one empty scope.
  p.scopes = q.value(8).toString().split(u' ', Qt::SkipEmptyParts);
  p.expires = q.value(9).toLongLong();
  return p;
}

// The request an author decides on: pending, in time, and not one another author has opened.
Pending openRequestFor(CallContext& ctx) {
  auto request = requestOf(ctx.store, ctx.uuid("requestId"));
  // Unknown, decided, late and taken by another author all end in the same 404, so the reply does
  // not tell which it was. A request is late from the very millisecond of its expiry. An empty
  // profile means that nobody has opened it yet.
  if (!request || request->status != u"pending" || request->expires <= ctx.accounts.now() ||
      (!request->profileId.isEmpty() && request->profileId != ctx.me().profileId)) {
    throw CallError::notFound();
  }
  return *request;
}

// Client ids, route messages and addresses pass through here before they enter a page, as text and
// as attribute values.
QString htmlEscaped(const QString& text) { return escapeXmlText(text, XmlApostrophe::escaped); }

// `title` and `refresh` are escaped here, but `body` goes in as markup, so the caller must escape
// whatever it builds into it. `refresh` is the content of the meta tag, such as "2;url=..." for a
// move after two seconds; when empty, the page stays where it is.
HttpReply page(const QString& title, const QString& body, int status = 200, const QString& refresh = {}) {
  const QString head = refresh.isEmpty()
                           ? QString()
                           : QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(htmlEscaped(refresh));
  const QString html =
      QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") +
      head + QStringLiteral("<title>") + htmlEscaped(title) +
      QStringLiteral("</title><style>body{margin:0;background:#f5f5fb;color:#1f2030;font:16px/1.5 'Noto Sans',Arial,"
                     "sans-serif}main{max-width:32rem;margin:4rem auto;padding:2rem;background:#fff;border-radius:12px}"
                     "code{word-break:break-all}a:focus{outline:3px solid #312e81;outline-offset:2px}</style></head>"
                     "<body><main><h1>") +
      htmlEscaped(title) + QStringLiteral("</h1>") + body + QStringLiteral("</main></body></html>");
  return {status, html.toUtf8(), "text/html; charset=utf-8"};
}

QByteArray callBody(const char* method, const std::vector<std::pair<const char*, QString>>& args) {
  Json body = Json::object();
  body["method"] = method;
  // Arguments are written after the method, so one with the key "method" would replace it.
  for (const auto& [key, value] : args) body[key] = value.toStdString();
  return dumpJson(body);
}

// A refused request's reason, as the route worded it.
QString messageOf(const HttpReply& reply) {
  // An empty reply or one over 500 characters gives way to a general sentence, so a long body
  // never fills the page.
  const QString text = QString::fromUtf8(reply.body).trimmed();
  return text.isEmpty() || text.size() > 500 ? QStringLiteral("The request could not be read.") : text;
}

// The page polls without a script: after two seconds it loads the decision address, which answers
// with this same page while the request is pending. The request id alone links the browser's page
// with the studio; `clientId` is only shown.
HttpReply waitingPage(const QString& requestId, const QString& clientId) {
  const QString open = QStringLiteral("quorvanta://connect?connector_oauth_request=") + requestId;
  return page(QStringLiteral("Quorvanta Connector"),
              QStringLiteral("<p><strong>") + htmlEscaped(clientId) +
                  QStringLiteral("</strong> asks for access to your workspace.</p><p>Open Quorvanta to allow or deny "
                                 "it: <a href=\"") +
                  htmlEscaped(open) + QStringLiteral("\">open the request in Quorvanta</a>, or start the studio with "
                                                     "this address:</p><p><code>") +
                  htmlEscaped(open) + QStringLiteral("</code></p><p>This page moves on once you have decided.</p>"),
              200, QStringLiteral("2;url=/oauth/decision?request=") + requestId);
}

QUrlQuery formOf(const QByteArray& body) {
  QByteArray text = body;
  // A form writes a space as "+", which QUrlQuery leaves as it is. The replacement must come
  // before any decoding, so that a real plus, sent as %2B, survives: "a+b%2Bc" reads as "a b+c".
  text.replace('+', ' ');
  return QUrlQuery(QString::fromUtf8(text));
}

QString field(const QUrlQuery& query, const char* name) {
  // A missing field reads as an empty text, which the routes treat like a missing argument.
  return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// Returned as an ordinary result, not thrown; answer() recognises the "error" key and sets the
// HTTP status.
Json oauthError(const char* error, const QString& description) {
  Json out = Json::object();
  out["error"] = error;
  out["error_description"] = description.toStdString();
  return out;
}

}  // namespace

const QStringList& ConnectorGrants::knownScopes() {
  static const QStringList scopes{kRead, kWrite, kDelete};
  return scopes;
}

// A list of what is allowed: a method that is not named here is refused whatever the scopes, so a
// new route stays closed to connectors until it is added. The scopes do not include one another:
// with "workspace:write" alone, saveSceneContent is permitted and getSceneContent is not.
bool ConnectorGrants::permits(const QStringList& scopes, const QString& endpoint, const QString& method) {
  if (endpoint != u"projects") return false;
  static const std::set<QString> reads{
      QStringLiteral("getProjectsForAuthor"), QStringLiteral("getFullProjectsForAuthor"),
      QStringLiteral("getAuthorCurrentProject"), QStringLiteral("getBooksForProject"),
      QStringLiteral("getDraftsForBook"), QStringLiteral("getChaptersAndScenesForDraft"),
      QStringLiteral("getSceneContent"), QStringLiteral("getProjectWordCount")};
  static const std::set<QString> writes{
      QStringLiteral("createProject"), QStringLiteral("createBook"), QStringLiteral("createChapter"),
      QStringLiteral("createScene"), QStringLiteral("renameChapter"), QStringLiteral("renameScene"),
      QStringLiteral("updateSceneSynopsis"), QStringLiteral("saveSceneContent")};
  static const std::set<QString> deletes{QStringLiteral("deleteScene"), QStringLiteral("deleteChapter"),
                                         QStringLiteral("deleteBook")};
  if (reads.count(method)) return scopes.contains(kRead);
  if (writes.count(method)) return scopes.contains(kWrite);
  if (deletes.count(method)) return scopes.contains(kDelete);
  return false;
}

// The token is found by its hash, and the join drops one whose account is gone. Any failure gives
// nullopt without a reason: no "Bearer " prefix, an empty, unknown or expired token.
std::optional<Caller> ConnectorGrants::callerOf(const Store& store, const QByteArray& authorization, qint64 now) {
  if (!authorization.startsWith("Bearer ")) return std::nullopt;
  const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
  if (token.isEmpty()) return std::nullopt;
  QSqlQuery q = store.run(QStringLiteral("SELECT t.id, a.id, a.profile_id, a.auth_user_id, t.expires, t.scopes FROM"
                                         " connector_tokens t JOIN accounts a ON a.profile_id = t.profile_id"
                                         " WHERE t.token_hash = ? AND t.expires > ?"),
                          {hashOf(token), now});
  if (!q.next()) return std::nullopt;
  // The fourth value names the token by its row id, never by the token itself.
  Caller caller{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                QStringLiteral("connector:") + q.value(0).toString(), q.value(4).toLongLong(), {}};
  // In the form permits() takes. A token without scopes gives an empty list, which permits
  // nothing.
  caller.connectorScopes = q.value(5).toString().split(u' ', Qt::SkipEmptyParts);
  return caller;
}

void ConnectorGrants::revokeAll(Store& store, const QString& profileId) {
  store.run(QStringLiteral("DELETE FROM connector_tokens WHERE profile_id = ?"), {profileId});
  // Deleting the tokens is not enough: an approved request could still be given a code, and an
  // issued code could still be traded for a new token. Burning both closes those ways. Exchanged
  // requests lose their token in the statement above, and pending ones still need a decision.
  store.run(QStringLiteral("UPDATE connector_requests SET status = 'burnt' WHERE profile_id = ? AND status IN"
                           " ('approved', 'issued')"),
            {profileId});
}

void ConnectorGrants::sweep(Store& store, qint64 now) {
  // Requests stay ten minutes past their expiry, because a code issued in the last moment outlives
  // its request and the exchange needs the row: one that lapsed at 12:10 is removed after 12:20.
  store.run(QStringLiteral("DELETE FROM connector_requests WHERE expires < ?"), {now - kRequestLifetimeMs});
  // Tokens need no such delay, since callerOf already refuses an expired one.
  store.run(QStringLiteral("DELETE FROM connector_tokens WHERE expires < ?"), {now});
}

// `resource` is kept and called for each request that needs it, so it must stay callable as long
// as the routes exist and may give a different address over time. The routes for the browser page
// and the connector are open, as neither has a sign-in; the three consent routes belong to a
// signed-in author.
void ConnectorGrants::install(Router& router, std::function<QString()> resource) {
  const QString C = QStringLiteral("connectorOAuth");

  // The connector's request, as its browser opened the authorize page: the id of the pending request.
  router.on(
      C, QStringLiteral("authorize"),
      [resource](CallContext& ctx) -> Json {
        const qint64 now = ctx.accounts.now();
        const QString clientId = argText(ctx.args, "client_id").trimmed();
        const QString redirect = argText(ctx.args, "redirect_uri");
        if (argText(ctx.args, "response_type") != u"code") {
          throw CallError::badRequest(QStringLiteral("Only the authorization code flow (response_type=code) is offered."));
        }
        if (clientId.isEmpty() || clientId.size() > kMostClientId || hasControl(clientId)) {
          throw CallError::badRequest(QStringLiteral("The connector must name itself (client_id)."));
        }
        if (!isLoopbackRedirect(redirect)) {
          throw CallError::badRequest(
              QStringLiteral("The connector's address (redirect_uri) must be an http address on this computer."));
        }
        // Only S256 is taken. The challenge is checked now because it is stored as it came and not
        // looked at again until the exchange.
        if (argText(ctx.args, "code_challenge_method") != u"S256" || !isPkceText(argText(ctx.args, "code_challenge"))) {
          throw CallError::badRequest(QStringLiteral("The request needs a PKCE code challenge with the method S256."));
        }
        const QString state = argText(ctx.args, "state");
        if (state.size() > kMostState || hasControl(state)) throw CallError::badRequest(QStringLiteral("The state is too long."));
        QStringList scopes = argText(ctx.args, "scope").split(u' ', Qt::SkipEmptyParts);
        // Before the count, so a scope named twice takes one of the ten places.
        scopes.removeDuplicates();
        static const QRegularExpression scopePattern(QStringLiteral("^[A-Za-z0-9:._-]{1,64}$"));
        // Only the form is judged, not whether the scope is known: an unknown one is stored and
        // shown to the author, and drops out when the token is made. The pattern has no space, so
        // the joined text splits back into the same scopes.
        if (scopes.size() > kMostScopes ||
            std::any_of(scopes.begin(), scopes.end(), [](const QString& s) { return !scopePattern.match(s).hasMatch(); })) {
          throw CallError::badRequest(QStringLiteral("The requested permissions (scope) cannot be read."));
        }
        // A connector that asks for nothing in particular gets the right to read and no more.
        if (scopes.isEmpty()) scopes << kRead;
        QString target = argText(ctx.args, "resource");
        if (target.isEmpty()) target = resource();
        if (target.size() > kMostAddress || hasControl(target)) throw CallError::badRequest(QStringLiteral("The resource is too long."));

        // Old rows go before the new one comes, so the table is kept short even between sweeps.
        ctx.store.run(QStringLiteral("DELETE FROM connector_requests WHERE expires < ?"), {now - kRequestLifetimeMs});
        QSqlQuery open = ctx.store.run(
            QStringLiteral("SELECT COUNT(*) FROM connector_requests WHERE status = 'pending' AND expires > ?"), {now});
        // Only undecided requests still in time are counted. With 200 waiting the next is refused,
        // and room returns as they are decided or lapse.
        if (open.next() && open.value(0).toInt() >= kMostOpenRequests) {
          const QString busy = QStringLiteral("Too many connector requests are waiting; try again later.");
          throw CallError(429, busy.toUtf8(), busy);
        }
        const QString id = Uuid::mint().toString();
        ctx.store.run(QStringLiteral("INSERT INTO connector_requests(id, client_id, redirect_uri, resource, scopes, state,"
                                     " challenge, profile_id, status, expires) VALUES (?, ?, ?, ?, ?, ?, ?, '', 'pending', ?)"),
                      {id, clientId, redirect, target, scopes.join(u' '), state, argText(ctx.args, "code_challenge"),
                       now + kRequestLifetimeMs});
        // A bare JSON string, not a record; answer() reads it as one.
        return Json(id.toStdString());
      },
      true);

  // Opening a request also claims it: from then on openRequestFor answers any other author with a
  // 404, while the same author may ask again.
  router.on(C, QStringLiteral("getPendingConsent"), [](CallContext& ctx) {
    const Pending request = openRequestFor(ctx);
    // The author who opened it is the one who decides on it.
    ctx.store.run(QStringLiteral("UPDATE connector_requests SET profile_id = ? WHERE id = ?"), {ctx.me().profileId, request.id});
    ConnectorOAuthConsent consent;
    consent.clientId = request.clientId;
    consent.resource = request.resource;
    consent.scopes.assign(request.scopes.begin(), request.scopes.end());
    return toJson(consent);
  });
  // A decision answers with the address where the connector's authorisation goes on (the page that hands
  // the browser the code or the refusal), for a studio that can continue there.
  const auto decisionPage = [resource](const QString& requestId) {
    // Handles an address with or without its final slash, so the path is joined with exactly one.
    QString base = resource();
    if (!base.endsWith(u'/')) base += u'/';
    return Json((base + QStringLiteral("oauth/decision?request=") + requestId).toStdString());
  };
  // Only the status changes; no code exists until the browser's page asks for the decision. The
  // profile is written here as well, so the approval holds even when getPendingConsent was not
  // called first, and the token later acts for this author. A second decision finds the request no
  // longer pending and gets a 404.
  router.on(C, QStringLiteral("approveConsent"), [decisionPage](CallContext& ctx) {
    const Pending request = openRequestFor(ctx);
    ctx.store.run(QStringLiteral("UPDATE connector_requests SET profile_id = ?, status = 'approved' WHERE id = ?"),
                  {ctx.me().profileId, request.id});
    return decisionPage(request.id);
  });
  // The row stays, as the waiting page has yet to fetch the refusal and carry it to the connector.
  router.on(C, QStringLiteral("denyConsent"), [decisionPage](CallContext& ctx) {
    const Pending request = openRequestFor(ctx);
    ctx.store.run(QStringLiteral("UPDATE connector_requests SET profile_id = ?, status = 'denied' WHERE id = ?"),
                  {ctx.me().profileId, request.id});
    return decisionPage(request.id);
  });

  // What the browser's page goes on to: nothing yet, or the connector's address with the answer. The code
  // is made here, once, so that it exists only as its hash once the page has it.
  router.on(
      C, QStringLiteral("decision"),
      [](CallContext& ctx) -> Json {
        const qint64 now = ctx.accounts.now();
        const auto request = requestOf(ctx.store, argText(ctx.args, "request"));
        Json out = Json::object();
        if (!request) throw CallError::notFound();
        out["clientId"] = request->clientId.toStdString();
        if (request->status == u"pending") {
          // The 404 ends the polling: the page that replaces the waiting one has no refresh.
          if (request->expires <= now) throw CallError::notFound();
          out["status"] = "pending";
          return out;
        }
        // The refusal is handed out once; the status moves to answered, so a reload does not send
        // it again. The expiry is not tested, as a late refusal grants nothing.
        if (request->status == u"denied") {
          ctx.store.run(QStringLiteral("UPDATE connector_requests SET status = 'answered' WHERE id = ?"), {request->id});
          out["status"] = "decided";
          out["address"] = answerAddress(request->redirect, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                                             {QStringLiteral("state"), request->state}})
                               .toStdString();
          return out;
        }
        // Issued, burnt, exchanged and answered requests all end here, so reloading the page
        // cannot yield a second code.
        if (request->status != u"approved") {
          out["status"] = "answered";
          return out;
        }
        // An allowed request whose page comes back too late gets no code.
        if (request->expires <= now) throw CallError::notFound();
        const QString code = Accounts::randomToken();
        // From here on the code is only held by whoever has the address returned below. Its minute
        // starts now.
        ctx.store.run(QStringLiteral("UPDATE connector_requests SET status = 'issued', code_hash = ?, code_expires = ? WHERE id = ?"),
                      {hashOf(code), now + kCodeLifetimeMs, request->id});
        out["status"] = "decided";
        out["address"] =
            answerAddress(request->redirect, {{QStringLiteral("code"), code}, {QStringLiteral("state"), request->state}})
                .toStdString();
        return out;
      },
      true);

  // The code traded for a token. A failure still keeps what it wrote (a burnt code, ended tokens), so it
  // answers an OAuth error instead of failing the call.
  router.on(
      C, QStringLiteral("token"),
      [](CallContext& ctx) -> Json {
        const qint64 now = ctx.accounts.now();
        if (argText(ctx.args, "grant_type") != u"authorization_code") {
          return oauthError("unsupported_grant_type", QStringLiteral("Only authorization codes are exchanged here."));
        }
        const QString code = argText(ctx.args, "code");
        // A text too long to be a code is turned away before it is hashed and looked up.
        if (code.isEmpty() || code.size() > 200) return oauthError("invalid_grant", QStringLiteral("The code is not valid."));
        QSqlQuery q = ctx.store.run(QStringLiteral("SELECT id, status, code_expires FROM connector_requests WHERE code_hash = ?"),
                                    {hashOf(code)});
        if (!q.next()) return oauthError("invalid_grant", QStringLiteral("The code is not valid."));
        const QString id = q.value(0).toString();
        const QString status = q.value(1).toString();
        const qint64 codeExpires = q.value(2).toLongLong();
        // This must come before the test for issued below, which would refuse a reused code but
        // leave its token alive.
        if (status == u"exchanged") {
          // A code used twice was seen by someone else: what the first use gave ends too.
          ctx.store.run(QStringLiteral("DELETE FROM connector_tokens WHERE request_id = ?"), {id});
          // A third use then gets the plain "not valid" answer, as there is nothing left to end.
          ctx.store.run(QStringLiteral("UPDATE connector_requests SET status = 'burnt' WHERE id = ?"), {id});
          return oauthError("invalid_grant", QStringLiteral("The code has been used already."));
        }
        const auto request = requestOf(ctx.store, id);
        if (!request || status != u"issued") return oauthError("invalid_grant", QStringLiteral("The code is not valid."));
        // Whatever follows, this code is spent.
        ctx.store.run(QStringLiteral("UPDATE connector_requests SET status = 'burnt' WHERE id = ?"), {id});
        if (codeExpires <= now) return oauthError("invalid_grant", QStringLiteral("The code has expired."));
        // Both values must equal what authorize stored, to the letter.
        if (argText(ctx.args, "client_id") != request->clientId || argText(ctx.args, "redirect_uri") != request->redirect) {
          return oauthError("invalid_grant", QStringLiteral("The code was given to another connector."));
        }
        const QString verifier = argText(ctx.args, "code_verifier");
        // The verifier is the secret behind the challenge, so a code seen on its way is of no use
        // without it. Its form is tested first, since challengeOf expects ASCII.
        if (!isPkceText(verifier) || challengeOf(verifier) != request->challenge) {
          return oauthError("invalid_grant", QStringLiteral("The code verifier does not match."));
        }
        // Here the unknown scopes drop out: "workspace:read calendar" gives "workspace:read". If
        // none is known the token is still made, but permits nothing.
        QStringList granted;
        for (const QString& scope : request->scopes) {
          if (knownScopes().contains(scope)) granted << scope;
        }
        const QString token = Accounts::randomToken();
        // The request's id goes with the token, so a later reuse of the code can find and end it.
        // The token itself is not stored, only its hash; the reply below is the one time it is
        // shown.
        ctx.store.run(QStringLiteral("INSERT INTO connector_tokens(id, request_id, profile_id, client_id, scopes, token_hash,"
                                     " expires) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {Uuid::mint().toString(), id, request->profileId, request->clientId, granted.join(u' '), hashOf(token),
                       now + kTokenLifetimeSeconds * 1000});
        // Exchanged, not burnt, is what lets a second use of the code be recognised.
        ctx.store.run(QStringLiteral("UPDATE connector_requests SET status = 'exchanged' WHERE id = ?"), {id});
        Json out = Json::object();
        out["access_token"] = token.toStdString();
        out["token_type"] = "Bearer";
        out["expires_in"] = kTokenLifetimeSeconds;
        // States what was granted, which can be less than the connector asked for.
        out["scope"] = granted.join(u' ').toStdString();
        return out;
      },
      true);
}

// Compares the whole path without its query, so a trailing slash does not match. A path added here
// needs a branch in answer(), or it gets the 405 at its end.
bool ConnectorGrants::isFor(const HttpRequest& request) {
  const QByteArray path = request.path.split('?').front();
  return path == "/oauth/authorize" || path == "/oauth/decision" || path == "/oauth/token";
}

// Each branch hands `done` on to the route's reply or calls it at once, so a request gets one
// answer. The callbacks capture copies, because a reply may come after `request` is gone.
void ConnectorGrants::answer(const HttpRequest& request, const Call& call, std::function<void(HttpReply)> done) {
  const qsizetype mark = request.path.indexOf('?');
  const QByteArray path = mark < 0 ? request.path : request.path.left(mark);
  const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : request.path.mid(mark + 1)));
  const QString title = QStringLiteral("Quorvanta Connector");
  if (path == "/oauth/authorize" && request.method == "GET") {
    std::vector<std::pair<const char*, QString>> args;
    // Only these parameters reach the route; anything else in the address is dropped. A missing
    // one travels as an empty text.
    for (const char* key : {"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                            "code_challenge_method", "resource"}) {
      args.emplace_back(key, field(query, key));
    }
    const QString clientId = field(query, "client_id").trimmed();
    return call(QStringLiteral("connectorOAuth"), callBody("authorize", args), [done, title, clientId](HttpReply reply) {
      // A refusal is shown to the person at the browser and not sent to the connector's address,
      // which may be the very thing that was refused.
      if (reply.status != 200) {
        return done(page(title, QStringLiteral("<p>") + htmlEscaped(messageOf(reply)) + QStringLiteral("</p>"), reply.status));
      }
      QString id;
      try {
        id = jsonToQString(parseJson(reply.body).get<std::string>());
      } catch (const std::exception&) {
        return done(page(title, QStringLiteral("<p>The server's reply could not be read.</p>"), 500));
      }
      done(waitingPage(id, clientId));
    });
  }
  if (path == "/oauth/decision" && request.method == "GET") {
    const QString id = field(query, "request");
    return call(QStringLiteral("connectorOAuth"), callBody("decision", {{"request", id}}), [done, title, id](HttpReply reply) {
      // Whatever the failure, the page says the same and answers 404.
      if (reply.status != 200) {
        return done(page(title, QStringLiteral("<p>This consent request is invalid or has expired.</p>"), 404));
      }
      Json json;
      try {
        json = parseJson(reply.body);
      } catch (const std::exception&) {
        return done(page(title, QStringLiteral("<p>The server's reply could not be read.</p>"), 500));
      }
      const QString status = jsonToQString(json.value("status", std::string()));
      // The same waiting page again, with its two-second refresh: this is the loop that runs until
      // the author decides.
      if (status == u"pending") return done(waitingPage(id, jsonToQString(json.value("clientId", std::string()))));
      if (status != u"decided") return done(page(title, QStringLiteral("<p>This request has been answered. You may close this page.</p>")));
      const QString address = jsonToQString(json.value("address", std::string()));
      // The browser moves on at once; the link serves one that does not follow the refresh. page()
      // escapes the refresh address itself, while the link is part of the body and is escaped
      // here.
      done(page(title,
                QStringLiteral("<p>Returning to the connector… <a href=\"") + htmlEscaped(address) +
                    QStringLiteral("\">Continue</a></p>"),
                200, QStringLiteral("0;url=") + address));
    });
  }
  if (path == "/oauth/token" && request.method == "POST") {
    const QUrlQuery form = formOf(request.body);
    std::vector<std::pair<const char*, QString>> args;
    for (const char* key : {"grant_type", "code", "redirect_uri", "client_id", "code_verifier"}) args.emplace_back(key, field(form, key));
    return call(QStringLiteral("connectorOAuth"), callBody("token", args), [done](HttpReply reply) {
      if (reply.status == 200) {
        try {
          // The route answers 200 even for an OAuth error, to keep what it wrote. The status
          // becomes 400 only here, and the body goes out unchanged.
          if (parseJson(reply.body).contains("error")) reply.status = 400;
        } catch (const std::exception&) {
          reply.status = 500;
        }
      }
      done(std::move(reply));
    });
  }
  // Also reached by a known path with the wrong method, such as a GET of /oauth/token.
  done({405, "{\"error\":\"invalid_request\"}"});
}

}  // namespace qv::server
