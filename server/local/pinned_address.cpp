/*
 * Turns a URL into a connection target whose addresses have passed the caller's check, and puts
 * that target on a network request. pinAddress gathers the addresses, runs them through one shared
 * check and hands the outcome to `done`; applyTo then sets it on the request.
 */
#include "server/local/pinned_address.h"

#include <QHostInfo>
#include <QNetworkRequest>

#include <algorithm>

namespace qv::server {

void PinnedAddress::applyTo(QNetworkRequest& request) const {
  request.setUrl(url);
  if (!hostHeader.isEmpty()) request.setRawHeader("Host", hostHeader);
  if (!peerName.isEmpty()) request.setPeerVerifyName(peerName);
}

QHostAddress plainAddress(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip4 = address.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip4) : address;
}

void pinAddress(const QUrl& url, QObject* context, std::function<bool(const QHostAddress&)> allowed,
                std::function<void(std::variant<PinnedAddress, PinFailure>)> done) {
  auto checked = [url, allowed = std::move(allowed)](const QList<QHostAddress>& addresses) -> std::variant<PinnedAddress, PinFailure> {
    // Must come first, because all_of is true for an empty list.
    if (addresses.isEmpty()) return PinFailure::notFound;
    if (!std::all_of(addresses.begin(), addresses.end(), [&](const QHostAddress& a) { return allowed(plainAddress(a)); }))
      return PinFailure::notAllowed;
    PinnedAddress out;
    out.url = url;
    out.url.setHost(plainAddress(addresses.front()).toString());
    // Built from the original URL, so it keeps the name and any explicit port but not the user
    // name or password.
    out.hostHeader = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8();
    if (url.scheme().toLower() == u"https") out.peerName = url.host();
    return out;
  };
  const QHostAddress literal(url.host());
  // Here `done` runs before pinAddress returns; after a look-up it runs later.
  if (!literal.isNull()) return done(checked({literal}));
  QHostInfo::lookupHost(url.host(), context, [checked = std::move(checked), done = std::move(done)](const QHostInfo& info) {
    done(checked(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>()));
  });
}

}  // namespace qv::server
