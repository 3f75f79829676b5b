#include "studio/providers/connectivity_provider.h"

#include <QNetworkInformation>

namespace qv {

namespace {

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
    auto report = [this] { emit changed(kindsOf(QNetworkInformation::instance())); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
  }
}

std::optional<QStringList> SystemConnectivitySource::check() {
  return kindsOf(QNetworkInformation::instance());
}

bool _hasConnection(const QStringList& kinds) {
  return !(kinds.size() == 1 && kinds.front() == QLatin1String("none"));
}

const state::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider(
    [](state::Ref&) { return std::shared_ptr<ConnectivitySource>(std::make_shared<SystemConnectivitySource>()); },
    {.name = QStringLiteral("connectivitySourceProvider")});

const state::StreamProvider<bool> connectivityProvider(
    [](state::Ref& ref, state::StreamSink<bool> sink) {
      auto source = ref.watch(connectivitySourceProvider);
      auto last = std::make_shared<std::optional<QStringList>>();
      auto report = [sink, last](const QStringList& kinds) {
        if (*last == kinds) return;
        *last = kinds;
        sink.add(_hasConnection(kinds));
      };
      const auto connection = QObject::connect(source.get(), &ConnectivitySource::changed, source.get(), report);
      ref.onDispose([source, connection] { QObject::disconnect(connection); });
      if (auto kinds = source->check()) report(*kinds);
    },
    {.name = QStringLiteral("connectivityProvider")});

bool isOnline(state::Ref& ref) {
  const auto& value = ref.watch(connectivityProvider);
  return value.value.value_or(true);
}

bool isOnlineNow(state::Ref& ref) {
  const auto& value = ref.read(connectivityProvider);
  return value.value.value_or(true);
}

}  // namespace qv
