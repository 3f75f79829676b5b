#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

// The platform's view of the network as a list of connection kinds ("none", "wifi", "ethernet",
// "mobile", "bluetooth", "other").
class ConnectivitySource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The current kinds; nothing while the platform has not answered yet.
  virtual std::optional<QStringList> check() = 0;

 signals:
  void changed(const QStringList& kinds);
};

// QNetworkInformation. Without a backend it reports an empty list: the studio then counts as online.
class SystemConnectivitySource final : public ConnectivitySource {
  Q_OBJECT

 public:
  explicit SystemConnectivitySource(QObject* parent = nullptr);
  std::optional<QStringList> check() override;
};

// False exactly for the list ["none"]; every other list, the empty one included, is connected.
bool _hasConnection(const QStringList& kinds);

extern const state::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider;
// Whether the studio is online: the network is up and the server answers. The first value is the
// check at subscription, then one per change of the reported kinds (a repeat of the same list is
// reported once; a new list counts the server as answering until a call says otherwise) and one
// each time the server's calls start or stop reaching it.
extern const state::StreamProvider<bool> connectivityProvider;

// The connectivity value, or true while there is none (before the first result, or after an error).
bool isOnline(state::Ref& ref);     // watches: for views
bool isOnlineNow(state::Ref& ref);  // reads once: for write actions at their start
// Whether the platform reports a network at all, whatever the server does (true when it cannot tell).
bool isNetworkUpNow(state::Ref& ref);

}  // namespace qv
