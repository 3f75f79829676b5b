#pragma once

// One studio per author on a computer takes connector launches: a second process started with a
// consent address hands it to the running studio over a local socket and ends.

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;

namespace qv {

class ConsentLaunchRelay : public QObject {
  Q_OBJECT
 public:
  explicit ConsentLaunchRelay(QString serverName, QObject* parent = nullptr);
  ~ConsentLaunchRelay() override;

  // The socket name of this user's studio for one configuration (the configuration file and the data
  // folder it works in): made from the user's id, never from a variable another program may set or
  // leave unset, so two accounts, or two studios on other servers, never share one.
  static QString defaultServerName(const QString& configuration);
  // True when a running studio took the address; this process then has nothing more to do.
  static bool handOver(const QString& serverName, const QUrl& address, int timeoutMs = 2000);

  // Listens for addresses of later launches, unless another studio of this user already does. Each
  // that carries a consent request goes to ConsentLaunchInbox; anything else is dropped.
  bool listen();

 private:
  void onConnection();

  QString m_name;
  QLocalServer* m_server = nullptr;
};

}  // namespace qv
