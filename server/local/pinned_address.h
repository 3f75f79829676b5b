#pragma once

// A request to an address an author chose (a model server, a page for a link card) goes to the address
// that was checked. The host is resolved once and every address it has must pass the check, since any
// of them could be the one a later look-up gives; the connection then goes to the first of them, under
// the name given (in the Host line, and as the name a certificate must carry), so a name cannot answer
// otherwise between the check and the connection.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

class QNetworkRequest;
class QObject;

namespace qv::server {

struct PinnedAddress {
  QUrl url;               // the address asked for, its host replaced by the address checked
  QByteArray hostHeader;  // the Host line of the name asked for
  QString peerName;       // for https: the name the certificate is checked against
  void applyTo(QNetworkRequest& request) const;
};

enum class PinFailure { notFound, notAllowed };

// An IPv4 address written as IPv6 (::ffff:10.0.0.1) is the IPv4 address it carries.
QHostAddress plainAddress(const QHostAddress& address);

// Resolves the URL's host (at once for an address written out) and answers where to connect, or why
// not: no address found, or one of them not `allowed` (given each address as plainAddress makes it).
void pinAddress(const QUrl& url, QObject* context, std::function<bool(const QHostAddress&)> allowed,
                std::function<void(std::variant<PinnedAddress, PinFailure>)> done);

}  // namespace qv::server
