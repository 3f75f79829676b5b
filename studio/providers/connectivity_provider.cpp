/*
 * Combines the system's network state with the server's own answers into one online flag. The
 * source turns system signals into a list of kinds; the stream provider keeps the last kinds and
 * the last server answer in shared state and sends the flag on. isOnline and isOnlineNow read that
 * flag, while isNetworkUpNow asks the source directly and leaves the server out. Where nothing is
 * known, the answer is online.
 */
#include "studio/providers/connectivity_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"

#include <QNetworkInformation>

namespace qv {

namespace {

// An empty list means unknown, given when there is no backend or it cannot tell. It is kept apart
// from "none", the one result that counts as offline.
QStringList kindsOf(const QNetworkInformation* info) {
  if (!info) return {};
  switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
      return {QStringLiteral("none")};
    case QNetworkInformation::Reachability::Unknown:
      return {};
    default:
      break;
  }
  switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi: return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular: return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth: return {QStringLiteral("bluetooth")};
    default: return {QStringLiteral("other")};
  }
}


}  // namespace

SystemConnectivitySource::SystemConnectivitySource(QObject* parent) : ConnectivitySource(parent) {
  if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
  if (auto* info = QNetworkInformation::instance()) {
    // Both signals lead to the same full reading, so one switch of network may report twice; the
    // stream provider drops a repeat.
    auto report = [this] { emit changed(kindsOf(QNetworkInformation::instance())); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
  }
}

std::optional<QStringList> SystemConnectivitySource::check() {
  return kindsOf(QNetworkInformation::instance());
}

// An empty list and {"wifi"} both count as connected; only a list holding just "none" does not.
bool _hasConnection(const QStringList& kinds) {
  return !(kinds.size() == 1 && kinds.front() == QLatin1String("none"));
}

const state::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider(
    [](state::Ref&) { return std::shared_ptr<ConnectivitySource>(std::make_shared<SystemConnectivitySource>()); },
    {.name = QStringLiteral("connectivitySourceProvider")});

const state::StreamProvider<bool> connectivityProvider(
    [](state::Ref& ref, state::StreamSink<bool> sink) {
      auto source = ref.watch(connectivitySourceProvider);
      // The server's own answers count too: a network that is up but reaches no server is offline
      // for the studio. Before a session starts there is no client, and the network alone decides.
      Client* client = nullptr;
      try {
        client = ref.watch(serverClientProvider);
      } catch (...) {
        client = nullptr;
      }
      struct Seen {
        std::optional<QStringList> kinds;
        bool serverAnswering = true;
        std::optional<bool> reported;
      };
      auto seen = std::make_shared<Seen>();
      seen->serverAnswering = client ? client->serverAnswering() : true;
      auto report = [sink, seen](const QStringList& kinds) {
        if (seen->kinds == kinds) return;
        seen->kinds = kinds;
        // A change of network is worth trying the server again.
        seen->serverAnswering = true;
        // With {"wifi"} and a server that stopped answering, the flag is false; a change to
        // {"ethernet"} sends true until the server is again reported as not answering.
        seen->reported = _hasConnection(kinds);
        sink.add(*seen->reported);
      };
      const auto connection = QObject::connect(source.get(), &ConnectivitySource::changed, source.get(), report);
      QMetaObject::Connection answers;
      if (client) {
        answers = QObject::connect(client, &Client::serverAnswered, source.get(), [sink, seen](bool answered) {
          seen->serverAnswering = answered;
          // Until the kinds are known the answer is only stored; the check at the end takes it
          // into account.
          if (!seen->kinds) return;
          const bool online = _hasConnection(*seen->kinds) && answered;
          if (seen->reported == online) return;
          seen->reported = online;
          sink.add(online);
        });
      }
      // Holding the source keeps it alive until disposal. Without a client, answers is an empty
      // connection, which disconnect ignores.
      ref.onDispose([source, connection, answers] {
        QObject::disconnect(connection);
        QObject::disconnect(answers);
      });
      // Asked after the handlers are connected, so that a change between the two steps is not
      // missed.
      if (auto kinds = source->check()) {
        seen->kinds = *kinds;
        seen->reported = _hasConnection(*kinds) && seen->serverAnswering;
        sink.add(*seen->reported);
      }
    },
    {.name = QStringLiteral("connectivityProvider")});

bool isOnline(state::Ref& ref) {
  const auto& value = ref.watch(connectivityProvider);
  return value.value.value_or(true);
}

// When the server stops answering on a working network, this stays true while isOnlineNow turns
// false. A source that throws or has no answer counts as up.
bool isNetworkUpNow(state::Ref& ref) {
  try {
    const auto kinds = ref.read(connectivitySourceProvider)->check();
    return !kinds || _hasConnection(*kinds);
  } catch (...) {
    return true;
  }
}

bool isOnlineNow(state::Ref& ref) {
  const auto& value = ref.read(connectivityProvider);
  return value.value.value_or(true);
}

}  // namespace qv
