#pragma once

// An outside connector's request for access, as a launch address carries it in its
// "connector_oauth_request" parameter.

#include "platform/core/uuid.h"

#include <QObject>
#include <QUrl>

#include <optional>

namespace qv {

struct OAuthConsentRequest {
  Uuid requestId;  // always from the lower-case text

  // The request of an address whose query holds exactly one "connector_oauth_request" value that is a
  // UUID in its 8-4-4-4-12 form and nothing else; none otherwise.
  static std::optional<OAuthConsentRequest> fromUri(const QUrl& uri);
};

// The first address on the command line that carries a consent request; empty when none does.
QUrl consentAddressFromArguments(const QStringList& arguments);

// Where launch addresses with a consent request wait for the home page: the one of this process's own
// start and those a second studio process handed over. The home page takes each as it comes, once an
// author is signed in.
class ConsentLaunchInbox : public QObject {
  Q_OBJECT
 public:
  static ConsentLaunchInbox& instance();
  void deliver(const QUrl& address);
  // The address waiting, if any; it is taken.
  std::optional<QUrl> take();

 signals:
  void arrived();

 private:
  std::optional<QUrl> m_waiting;
};

}  // namespace qv
