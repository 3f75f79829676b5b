#pragma once

// The studio's one typed client of the server: one endpoint object per server endpoint, every method
// one remote call (POST to the API URL plus the endpoint name) or one method stream.

#include "client/protocol/auth/sign_in_endpoints.h"
#include "client/protocol/auth/sign_in_modules.h"
#include "client/protocol/call_arguments.h"
#include "client/protocol/connectivity_monitor.h"
#include "client/protocol/endpoints/account_endpoints.h"
#include "client/protocol/endpoints/manuscript_endpoints.h"
#include "client/protocol/endpoints/nameless_endpoints.h"
#include "client/protocol/endpoints/planning_endpoints.h"
#include "client/protocol/endpoints/social_endpoints.h"
#include "client/protocol/endpoints/stream_endpoints.h"
#include "client/protocol/endpoints/support_endpoints.h"
#include "client/protocol/endpoints/team_endpoints.h"
#include "client/protocol/endpoints/visual_endpoints.h"
#include "platform/async/task_fwd.h"
#include "platform/core/errors.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace qv {

class Clock;
class KeyProvider;
class MethodStreamManager;

// Lookup by kind found no endpoint, or several.
class EndpointLookupError : public Error {
 public:
  using Error::Error;
};

// Bounds on one reply: calls fail with ReplyTooLargeError past the size, and with CallTimeoutError when
// the head has not come within its time after the request or the body has not ended within the time
// after the head came.
struct ReplyLimits {
  qint64 maxBodyBytes = 64ll * 1024 * 1024;
  // The server answers most calls at once.
  std::chrono::milliseconds headTime{std::chrono::seconds(120)};
  // A call that it answers only after a model's long work (Client::runsLong): a whole book read in
  // parts by a model on the author's own computer, a picture drawn there.
  std::chrono::milliseconds longHeadTime{std::chrono::minutes(30)};
  std::chrono::milliseconds bodyTime{std::chrono::minutes(5)};
};

// Calls that their starter may drop together, such as a tool's calls when the tool closes: every call a
// client starts while a Client::CallScope of the group is open belongs to it. Dropped, a call's request
// is aborted and the call fails with CallCancelledError, whatever the server answers. A group drops its
// calls when it goes; after cancel() it takes new calls again.
class CallGroup {
 public:
  CallGroup();
  ~CallGroup();
  CallGroup(const CallGroup&) = delete;
  CallGroup& operator=(const CallGroup&) = delete;
  void cancel();
  // What the group's calls share; the client's own.
  struct State;

  // A share of the group for a request that no Client sends (the studio's own request to a model
  // server): taken when the request starts and passed along by value, it drops the request with the
  // calls of the group under way then.
  class Member {
   public:
    // Of no group: nothing drops the request.
    Member() = default;
    // `reply` is aborted from the event loop when the group drops its calls, or at once when it has.
    void add(QNetworkReply* reply) const;
    bool cancelled() const;

   private:
    friend class CallGroup;
    explicit Member(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
  };
  Member member() const { return Member(m_state); }

 private:
  friend class Client;
  std::shared_ptr<State> m_state;
};

class Client : public QObject {
  Q_OBJECT
 public:
  // While it lives, the calls this client starts belong to `group` (the call starts when its endpoint
  // method is called, so the scope need only hold around that).
  class CallScope {
   public:
    CallScope(Client& client, CallGroup& group);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    Client& m_client;
    std::shared_ptr<CallGroup::State> m_previous;
  };

  // A "/" is appended to the API URL when missing. An http:// URL to anything but this computer is
  // refused (ArgumentError): the bearer token would travel in clear.
  // Without a clock the client uses the process's QtClock.
  explicit Client(const QString& apiUrl, Clock* clock = nullptr, QObject* parent = nullptr);
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const QString& apiUrl() const { return m_apiUrl; }
  Clock& clock() const { return *m_clock; }

  void setKeyProvider(KeyProvider* provider);
  KeyProvider* keyProvider() const { return m_keyProvider; }
  void setReplyLimits(const ReplyLimits& limits) { m_replyLimits = limits; }
  const ReplyLimits& replyLimits() const { return m_replyLimits; }
  void setConnectivityMonitor(ConnectivityMonitor* monitor);
  ConnectivityMonitor* connectivityMonitor() const { return m_connectivity; }

  // Endpoint name to endpoint object, in the fixed order, made anew on each read.
  std::vector<std::pair<QString, Endpoint*>> endpointRefLookup();
  Endpoint* endpointNamed(QStringView name);
  // The one endpoint implementing I (EmailIdpEndpointInterface, JwtRefreshEndpointInterface).
  template <class I>
  I& endpointOfKind();
  std::vector<std::pair<QString, ModuleCaller*>> moduleLookup();

  // One remote call; the reply body of a 200, or the failure of the reply. Exactly one retry, after a
  // plain 401 whose token refresh succeeded. Bodies and tokens are never logged.
  QCoro::Task<QByteArray> callRaw(QString endpoint, QString method, CallArguments arguments, bool authenticated);
  // callRaw, then the reply decoded as T (nothing for void). Defined in client_call.h.
  template <class T>
  QCoro::Task<T> call(QString endpoint, QString method, CallArguments arguments, bool authenticated = true);

  // Whether the server answered the latest call: false after a call that reached no server (no
  // connection, no reply in time, or a 502, 503 or 504 from what stands in front of it), true again
  // at the next reply. Reported after every call, so watchers see a server come back.
  bool serverAnswering() const { return m_serverAnswering; }
  // How many requests the HTTP stack has said it sent. It says so through a queued signal that can
  // come after the server has read the request: a test that times a call out waits for it.
  int requestsSent() const { return *m_requestsSent; }

  // Whether the server answers this call only after long work, so that its reply head may take
  // ReplyLimits::longHeadTime.
  static bool runsLong(QStringView endpoint, QStringView method);

  // The shared websocket of the method streams, made on first use.
  MethodStreamManager& streams();

  // Endpoint objects, in the order of endpointRefLookup.
  EndpointEmailIdp emailIdp{*this};
  EndpointJwtRefresh jwtRefresh{*this};
  EndpointAuthor author{*this};
  EndpointComicBook comicBook{*this};
  EndpointCoverComposition coverComposition{*this};
  EndpointActivityLog activityLog{*this};
  EndpointAdmin admin{*this};
  EndpointAiChat aiChat{*this};
  EndpointAiEditor aiEditor{*this};
  EndpointAiGenerate aiGenerate{*this};
  EndpointBackup backup{*this};
  EndpointBlog blog{*this};
  EndpointBookFormat bookFormat{*this};
  EndpointBookPart bookPart{*this};
  EndpointBugReport bugReport{*this};
  EndpointBuild build{*this};
  EndpointChat chat{*this};
  EndpointCli cli{*this};
  EndpointCloudStorage cloudStorage{*this};
  EndpointColorScheme colorScheme{*this};
  EndpointConnectorOAuth connectorOAuth{*this};
  EndpointCoverArtGenerator coverArtGenerator{*this};
  EndpointDiscussion discussion{*this};
  EndpointDownloadAccess downloadAccess{*this};
  EndpointFileUpload fileUpload{*this};
  EndpointIllustration illustration{*this};
  EndpointManuscriptAnalysis manuscriptAnalysis{*this};
  EndpointMarketingProfile marketingProfile{*this};
  EndpointNameGenerator nameGenerator{*this};
  EndpointNotificationPreferences notificationPreferences{*this};
  EndpointNotificationUpdates notificationUpdates{*this};
  EndpointNotifications notifications{*this};
  EndpointPlotThread plotThread{*this};
  EndpointPlugins plugins{*this};
  EndpointPresence presence{*this};
  EndpointProjectUpdates projectUpdates{*this};
  EndpointReleaseUpdates releaseUpdates{*this};
  EndpointReleases releases{*this};
  EndpointSceneRevisions sceneRevisions{*this};
  EndpointSearch search{*this};
  EndpointSocial social{*this};
  EndpointSshRelay sshRelay{*this};
  EndpointSupportTicket supportTicket{*this};
  EndpointSupportTicketPublic supportTicketPublic{*this};
  EndpointTask task{*this};
  EndpointTeam team{*this};
  EndpointUserApiKeys userApiKeys{*this};
  EndpointWorldNodeMention worldNodeMention{*this};
  EndpointGreeting greeting{*this};
  EndpointPictureBook pictureBook{*this};
  EndpointMindMap mindMap{*this};
  EndpointNote note{*this};
  EndpointPlanningFolder planningFolder{*this};
  EndpointPlot plot{*this};
  EndpointResearchBoard researchBoard{*this};
  EndpointTimeline timeline{*this};
  EndpointCollaborator collaborator{*this};
  EndpointComment comment{*this};
  EndpointCreativeProgress creativeProgress{*this};
  EndpointCreativeReview creativeReview{*this};
  EndpointFrontMatter frontMatter{*this};
  EndpointProjects projects{*this};
  EndpointSceneTags sceneTags{*this};
  EndpointScreenplay screenplay{*this};
  EndpointQuest quest{*this};
  EndpointStoryAssist storyAssist{*this};
  EndpointWorld world{*this};

  Modules modules{*this};

 signals:
  void serverAnswered(bool answered);

 private:
  void noteAnswer(bool answered);
  struct Reply {
    int status = 0;
    QByteArray body;
  };
  QCoro::Task<Reply> send(QString endpoint, QByteArray body, std::optional<QString> authorization,
                          std::shared_ptr<CallGroup::State> group, std::chrono::milliseconds headTime);

 public:
  // The failure a call raises for an answer that is not a success: the server's record as its exception
  // (a sign-in module's failure, a record of the registry), else a RemoteCallException.
  static std::exception_ptr failureFor(int status, const QByteArray& body);

 private:
  // Cleared when the client goes. A call of a client that is gone never completes: its callers are
  // likely gone with the client, so nothing of theirs may run again.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  // What the calls waiting for their reply hold, released when the client goes first.
  struct PendingReply;
  std::set<PendingReply*> m_pending;
  // The group of the calls started now (Client::CallScope).
  std::shared_ptr<CallGroup::State> m_group;

  QString m_apiUrl;
  Clock* m_clock;
  KeyProvider* m_keyProvider = nullptr;
  ReplyLimits m_replyLimits;
  QPointer<ConnectivityMonitor> m_connectivity;
  bool m_serverAnswering = true;
  std::shared_ptr<int> m_requestsSent = std::make_shared<int>(0);
  QNetworkAccessManager* m_network;
  MethodStreamManager* m_streams = nullptr;
};

template <class I>
I& Client::endpointOfKind() {
  std::vector<I*> found;
  QStringList names;
  for (const auto& [name, endpoint] : endpointRefLookup()) {
    if (auto* match = dynamic_cast<I*>(endpoint)) {
      found.push_back(match);
      names << name;
    }
  }
  if (found.empty()) throw EndpointLookupError(QStringLiteral("No endpoint of the requested kind"));
  if (found.size() > 1) {
    throw EndpointLookupError(QStringLiteral("Several endpoints of the requested kind: ") + names.join(u", "));
  }
  return *found.front();
}

}  // namespace qv
