#pragma once

// Link cards on research boards: the server reads the page at an address an author pinned and answers its
// title, description and picture. The page is fetched with care, since the address is the author's to
// choose: only http and https, at most a few redirects (each checked again), a small page read within a
// few seconds, and never an address of this computer or its private networks unless whoever runs the
// server allows it. The address a name resolves to is the one checked and the one connected to.

#include "server/local/pinned_address.h"

#include "client/protocol/definitions/link_metadata.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qv::server {

struct LinkPreviewOptions {
  // Lets pages on loopback, private and link-local addresses be read (a server for one computer's tests).
  bool allowPrivateAddresses = false;
  int timeoutMs = 5000;
  qint64 mostBytes = 2 * 1024 * 1024;
  int mostRedirects = 3;
};

// Whether a page may be fetched from this address when private addresses are not allowed: none of
// loopback, unspecified, private (10/8, 172.16/12, 192.168/16, fc00::/7), shared (100.64/10), link-local
// (169.254/16, fe80::/10), multicast, broadcast or reserved ranges, IPv4 inside IPv6 judged as IPv4.
bool isPublicAddress(const QHostAddress& address);

class LinkPreviews : public QObject {
  Q_OBJECT
 public:
  explicit LinkPreviews(LinkPreviewOptions options, QObject* parent = nullptr);

  // Reads the page and answers what a link card shows; none when the address may not be read, the page
  // cannot be had in time, or it is not a web page.
  void preview(const QString& address, std::function<void(std::optional<LinkMetadata>)> done);

  // The card of a page's HTML (the first of its bytes read) found at `page`: its title, description and
  // picture, from the page's social-card tags, else its title and description tags.
  static std::optional<LinkMetadata> metadataOf(const QByteArray& html, const QUrl& page);
  // The answer of the call: the card's record JSON, or null.
  static QByteArray answerOf(const std::optional<LinkMetadata>& card);

 private:
  struct Fetch;
  void hop(std::shared_ptr<Fetch> fetch, QUrl url, int redirectsLeft);
  // `url` is the page's own address, `to` where its request goes.
  void get(std::shared_ptr<Fetch> fetch, QUrl url, PinnedAddress to, int redirectsLeft);

  LinkPreviewOptions m_options;
  QNetworkAccessManager* m_network;
};

}  // namespace qv::server
