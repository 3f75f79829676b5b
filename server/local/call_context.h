#pragma once

// What a route handler works with: the call's arguments, its caller, the store, and the hooks that tell
// the open streams about a change.

#include "server/local/accounts.h"

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace qv::server {

class Store;
class StreamHub;
class Uploads;

// The most an author writes into one stored text, in characters. Far past what anyone writes, and small
// enough that a call cannot fill the database with one field.
namespace text_caps {
// A title or a name (of a project, book, chapter, scene, post, pen name, file): the longest published
// titles run to about 250 characters.
inline constexpr qint64 kTitle = 300;
// A post, a comment, a reply or a message, a description or a summary: about 30,000 words.
inline constexpr qint64 kPost = 200'000;
// A scene's (or a note's) content with its markup: about 800,000 words, longer than any novel.
inline constexpr qint64 kContent = 5'000'000;
}  // namespace text_caps

// The most words a count from the studio may say: a scene's text holds at most kContent characters.
inline constexpr qint64 kMostWords = text_caps::kContent;

// Checks every text of a call's arguments, at any depth, against the cap of the field it is under
// (titles and names, posts and comments, contents) and refuses control characters (a NUL byte) in titles
// and names: a 400 in the author's words.
void checkArgumentTexts(const Json& args);

// a + b, held at the ends of the 64-bit range instead of overflowing.
inline qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return out;
}

struct CallContext {
  Store& store;
  Accounts& accounts;
  StreamHub& hub;
  Uploads& uploads;
  QString uploadsUrl;  // where stored uploads are served: "<API URL>uploads/"
  const Json& args;
  std::optional<Caller> caller;
  QString peer;  // the caller's network address; empty when the call did not come over the network

  // The signed-in caller; 401 without one.
  const Caller& me() const;
  // Arguments, checked: a missing or mistyped one is a 400 naming it.
  QString text(const char* key) const;
  std::optional<QString> optText(const char* key) const;
  QString uuid(const char* key) const;
  std::optional<QString> optUuid(const char* key) const;
  qint64 integer(const char* key) const;
  // A whole number from `least` to `most`; any other is a 400 naming the range.
  qint64 integerIn(const char* key, qint64 least, qint64 most) const;
  bool boolean(const char* key) const;
  const Json& object(const char* key) const;
  const Json& value(const char* key) const;
  // A list of numbers 0 to 255, as files travel.
  QByteArray bytes(const char* key) const;

  // Answers with JSON text already in its wire form (records sent as they are stored, not read and written
  // again); the handler returns what this gives back, and the text goes out instead.
  Json answerEncoded(QByteArray text);
  std::optional<QByteArray> encoded;

  // A change to tell the project's other sessions about once the call has been stored.
  void changed(const QString& projectId, const QString& entityType, const QString& entityId);
  std::vector<std::tuple<QString, QString, QString>> changes;
};

using Handler = std::function<Json(CallContext&)>;
// The password hashes a call will need, planned from its arguments, its "authorization" value and its
// caller's address before it runs (the accounts read what is stored, and write nothing).
using PasswordPlanner =
    std::function<PasswordWork(const Accounts& accounts, const Json& args, const QByteArray& authorization, const QString& peer)>;

// (endpoint, method) -> handler. `open` routes need no sign-in.
class Router {
 public:
  struct Route {
    Handler handler;
    bool open = false;
    bool onlyReads = false;
    // Set on a route that hashes passwords: the hashes are computed off the server's thread first.
    PasswordPlanner plan;
  };
  void on(const QString& endpoint, const QString& method, Handler handler, bool open = false) {
    m_routes[{endpoint, method}] = Route{std::move(handler), open, false, {}};
  }
  // A route that changes nothing: it runs on the readers' thread, with a connection of its own, beside the
  // writes. Its handler may use the context's store, accounts, uploads and arguments; whatever else it
  // reaches (what it captures) must be safe from another thread, and it tells the streams nothing. A
  // statement that would change the database fails the call, on the writer's connection too.
  void reads(const QString& endpoint, const QString& method, Handler handler, bool open = false) {
    m_routes[{endpoint, method}] = Route{std::move(handler), open, true, {}};
  }
  // The route (installed already) hashes passwords as `plan` says.
  void hashes(const QString& endpoint, const QString& method, PasswordPlanner plan) {
    m_routes.at({endpoint, method}).plan = std::move(plan);
  }
  const Route* find(const QString& endpoint, const QString& method) const {
    auto it = m_routes.find({endpoint, method});
    return it == m_routes.end() ? nullptr : &it->second;
  }
  bool has(const QString& endpoint, const QString& method) const { return find(endpoint, method) != nullptr; }
  std::size_t size() const { return m_routes.size(); }
  // Every route, by endpoint then method.
  void forEach(const std::function<void(const QString& endpoint, const QString& method, const Route&)>& visit) const {
    for (const auto& [name, route] : m_routes) visit(name.first, name.second, route);
  }

 private:
  std::map<std::pair<QString, QString>, Route> m_routes;
};

}  // namespace qv::server
