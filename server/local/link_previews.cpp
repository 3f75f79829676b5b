/*
 * Fetches a web page and reduces its head to a small card of title, description and image address.
 * A request runs from preview to hop, which checks the address and has it pinned, then to get,
 * which reads a bounded part of the page; a redirect goes back to hop, so its target meets the
 * same checks. One shared Fetch record travels through these callbacks with the overall deadline,
 * the current reply and the caller's callback. Whichever path ends first answers through it, and
 * later ones find it answered and stop.
 */
#include "server/local/link_previews.h"

#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <array>

namespace qv::server {

namespace {

constexpr qsizetype kMostCardAddress = 2048;
constexpr qsizetype kMostCardTitle = 300;
constexpr qsizetype kMostCardDescription = 1000;

bool inRange(const QHostAddress& address, const char* subnet) {
  return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

// An HTML text with its character references read and its runs of white space made one space.
QString plainText(const QString& html, qsizetype most) {
  // The digit limits keep numeric references within 32 bits: at most 9999999 in decimal or FFFFFF
  // in hexadecimal.
  static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString out;
  qsizetype at = 0;
  auto it = reference.globalMatch(html);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // Matches run over the input and not over the output, so a text is decoded just once:
    // "&amp;lt;" becomes "&lt;" and not "<".
    out += QStringView(html).mid(at, m.capturedStart() - at);
    const QString name = m.captured(1);
    char32_t code = 0;
    if (name.startsWith(u"#x") || name.startsWith(u"#X")) code = name.mid(2).toUInt(nullptr, 16);
    else if (name.startsWith(u'#')) code = name.mid(1).toUInt();
    else if (name == u"amp") code = '&';
    else if (name == u"lt") code = '<';
    else if (name == u"gt") code = '>';
    else if (name == u"quot") code = '"';
    else if (name == u"apos") code = '\'';
    else if (name == u"nbsp") code = ' ';
    // A reference to nothing a text may hold (a control, a surrogate, past the last character) is dropped.
    const bool usable = code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0x7F;
    // Code 0 also stands for a name not listed above, so an unknown reference such as "&copy;"
    // stays as written, while "&#7;" vanishes.
    if (usable) out += QString::fromUcs4(&code, 1);
    else if (code == 0) out += m.captured(0);
    at = m.capturedEnd();
  }
  out += QStringView(html).mid(at);
  // White space is joined after decoding, so that spaces made from "&nbsp;" fall into the same
  // runs.
  out.replace(space, QStringLiteral(" "));
  out = out.trimmed();
  // One place is kept for the ellipsis: with a limit of 300, at most 299 characters stay and the
  // result never exceeds 300.
  if (out.size() > most) out = out.left(most - 1).trimmed() + QChar(0x2026);
  return out;
}

// Turns empty text into no value, which the check for an empty card at the end of metadataOf
// relies on.
std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// Refuses on doubt: a null address, or one that is neither IPv4 nor IPv6, is not public. The
// address goes through plainAddress first, and the subnet lists add ranges to those the Qt
// predicates name.
bool isPublicAddress(const QHostAddress& given) {
  const QHostAddress address = plainAddress(given);
  if (address.isNull() || address.isLoopback() || address.isMulticast() || address.isLinkLocal() ||
      address.isBroadcast() || address.isSiteLocal() || address.isUniqueLocalUnicast())
    return false;
  if (address.protocol() == QAbstractSocket::IPv4Protocol) {
    for (const char* subnet : {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12",
                               "192.0.0.0/24", "192.0.2.0/24", "192.168.0.0/16", "198.18.0.0/15", "198.51.100.0/24",
                               "203.0.113.0/24", "224.0.0.0/3"}) {
      if (inRange(address, subnet)) return false;
    }
    return true;
  }
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;
  // 64:ff9b::/96 and 2002::/16 carry an IPv4 address inside them, so a private one could hide
  // there: 2002:7f00:1:: holds 127.0.0.1.
  for (const char* subnet : {"::/128", "::1/128", "64:ff9b::/96", "100::/64", "2001:db8::/32", "fc00::/7", "fe80::/10",
                             "fec0::/10", "ff00::/8", "2002::/16"}) {
    if (inRange(address, subnet)) return false;
  }
  return true;
}

// State of one preview across all its redirects, held by shared pointer in the pending callbacks.
// The caller's callback runs at most once, guarded by `answered`.
struct LinkPreviews::Fetch {
  QUrl first;
  std::function<void(std::optional<LinkMetadata>)> done;
  QDeadlineTimer deadline;
  QPointer<QNetworkReply> reply;
  QTimer* timer = nullptr;
  bool answered = false;

  void answer(std::optional<LinkMetadata> card) {
    if (answered) return;
    // Set before the abort below, because abort emits finished at once and that handler must see
    // that the answer is already given.
    answered = true;
    // Deleting the timer also lets go of the reference to this record that its timeout handler
    // holds.
    if (timer) timer->deleteLater();
    if (reply) reply->abort();
    auto call = std::move(done);
    call(std::move(card));
  }
};

LinkPreviews::LinkPreviews(LinkPreviewOptions options, QObject* parent)
    : QObject(parent), m_options(options), m_network(new QNetworkAccessManager(this)) {
  // Straight to the checked address: a proxy would resolve the name again on its own.
  m_network->setProxy(QNetworkProxy::NoProxy);
}

// `done` may run before this returns, for example when the address is too long or hop refuses its
// scheme. An address that strict parsing rejects gives an invalid URL, which hop turns away.
void LinkPreviews::preview(const QString& address, std::function<void(std::optional<LinkMetadata>)> done) {
  auto fetch = std::make_shared<Fetch>();
  fetch->done = std::move(done);
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  fetch->first = url;
  if (address.size() > kMostCardAddress) return fetch->answer(std::nullopt);
  fetch->deadline = QDeadlineTimer(m_options.timeoutMs);
  // This timer bounds the whole preview, including the address lookup, which the transfer timeout
  // set in get does not cover.
  fetch->timer = new QTimer(this);
  fetch->timer->setSingleShot(true);
  connect(fetch->timer, &QTimer::timeout, this, [fetch] { fetch->answer(std::nullopt); });
  fetch->timer->start(m_options.timeoutMs);
  hop(fetch, url, m_options.mostRedirects);
}

void LinkPreviews::hop(std::shared_ptr<Fetch> fetch, QUrl url, int redirectsLeft) {
  const QString scheme = url.scheme().toLower();
  // These checks come before any lookup and apply to redirect targets too, so a page cannot lead
  // on to a "file:" address or one with a user name in it.
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() || !url.userInfo().isEmpty())
    return fetch->answer(std::nullopt);
  const auto allowed = [this](const QHostAddress& address) { return m_options.allowPrivateAddresses || isPublicAddress(address); };
  pinAddress(url, this, allowed, [this, fetch, url, redirectsLeft](std::variant<PinnedAddress, PinFailure> to) {
    // The timer may have answered while the lookup was under way; no request is started then.
    if (fetch->answered) return;
    const auto* pinned = std::get_if<PinnedAddress>(&to);
    if (!pinned) return fetch->answer(std::nullopt);
    get(fetch, url, *pinned, redirectsLeft);
  });
}

void LinkPreviews::get(std::shared_ptr<Fetch> fetch, QUrl url, PinnedAddress to, int redirectsLeft) {
  QNetworkRequest request;
  to.applyTo(request);
  // Qt would otherwise follow redirects by itself, without the checks and pinning in hop.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Each hop gets only what is left of the common time: with 5000 ms allowed and 3200 used, 1800
  // remain. The floor of 1 matters because 0 switches Qt's transfer timeout off.
  request.setTransferTimeout(int(std::max<qint64>(1, fetch->deadline.remainingTime())));
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("QuorvantaLinkPreview/1"));
  request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1");
  QNetworkReply* reply = m_network->get(request);
  fetch->reply = reply;
  auto body = std::make_shared<QByteArray>();
  const qint64 most = m_options.mostBytes;
  connect(reply, &QNetworkReply::readyRead, this, [reply, body, most] {
    // Reading only the remaining room keeps the buffer from growing past the limit. Reaching it
    // aborts the reply, which leads to the finished handler, where the part read so far is still
    // used as a page.
    body->append(reply->read(most - body->size()));
    // The head of a page holds its card; the rest is not read.
    if (body->size() >= most) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, fetch, url, reply, body, most, redirectsLeft] {
    reply->deleteLater();
    if (fetch->answered) return;
    // Takes up bytes that arrived without a readyRead of their own, within the same limit.
    if (body->size() < most) body->append(reply->read(most - body->size()));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
      const QUrl next = url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode));
      if (redirectsLeft <= 0 || !next.isValid()) return fetch->answer(std::nullopt);
      return hop(fetch, next, redirectsLeft - 1);
    }
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    const bool page = type.startsWith("text/html") || type.startsWith("application/xhtml+xml");
    // Without an HTTP response the status is 0, so failed connections end here as well.
    if (status != 200 || !page || body->isEmpty()) return fetch->answer(std::nullopt);
    // The address of the last hop is passed in because relative image addresses belong to it; the
    // card then gets the address first asked for.
    std::optional<LinkMetadata> card = metadataOf(*body, url);
    if (card) card->url = fetch->first.toString();
    fetch->answer(std::move(card));
  });
}

QByteArray LinkPreviews::answerOf(const std::optional<LinkMetadata>& card) {
  return card ? dumpJson(toJson(*card)) : QByteArrayLiteral("null");
}

// Works on bytes that may stop in the middle of the page, so it searches with patterns and needs
// no complete document. Gives none when neither title, description nor image is found.
std::optional<LinkMetadata> LinkPreviews::metadataOf(const QByteArray& bytes, const QUrl& page) {
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  // Covers a page that declares an encoding the decoder does not support.
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString html = decoder(bytes);

  static const QRegularExpression titleTag(QStringLiteral("<title[^>]*>(.*?)</title\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression metaTag(QStringLiteral("<meta\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression attribute(QStringLiteral("([a-zA-Z_:.-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));

  QString ogTitle, ogDescription, ogImage, plainDescription;
  auto metas = metaTag.globalMatch(html);
  while (metas.hasNext()) {
    const QString tag = metas.next().captured(0);
    // Both are collected before they are judged, as a tag may put content ahead of property or
    // name.
    QString key, content;
    auto attributes = attribute.globalMatch(tag);
    while (attributes.hasNext()) {
      const QRegularExpressionMatch a = attributes.next();
      const QString name = a.captured(1).toLower();
      // Only one of the three groups takes part in a match, for double-quoted, single-quoted or
      // bare values; the others are null, so content="" is read as empty.
      const QString value = !a.captured(2).isNull() ? a.captured(2) : !a.captured(3).isNull() ? a.captured(3) : a.captured(4);
      if (name == u"property" || name == u"name") key = value.trimmed().toLower();
      else if (name == u"content") content = value;
    }
    // The first value that is not empty wins. The og and twitter names share a slot, so between
    // them the order in the page decides.
    if (key == u"og:title" && ogTitle.isEmpty()) ogTitle = content;
    else if ((key == u"og:description" || key == u"twitter:description") && ogDescription.isEmpty()) ogDescription = content;
    else if ((key == u"og:image" || key == u"og:image:url" || key == u"twitter:image") && ogImage.isEmpty()) ogImage = content;
    else if (key == u"description" && plainDescription.isEmpty()) plainDescription = content;
  }
  LinkMetadata card;
  card.url = page.toString();
  const QRegularExpressionMatch title = titleTag.match(html);
  // Trimming in the test lets an og:title of blanks give way to the title element; the description
  // falls back in the same way.
  card.title = nonEmpty(plainText(!ogTitle.trimmed().isEmpty() ? ogTitle : title.hasMatch() ? title.captured(1) : QString(),
                                  kMostCardTitle));
  card.description = nonEmpty(plainText(!ogDescription.trimmed().isEmpty() ? ogDescription : plainDescription, kMostCardDescription));
  // The address is HTML text as well, so "a.png?w=1&amp;h=2" must be decoded before it is resolved
  // against the page.
  if (const QString image = plainText(ogImage, kMostCardAddress); !image.isEmpty()) {
    const QUrl resolved = page.resolved(QUrl(image));
    const QString scheme = resolved.scheme().toLower();
    // A web address of some host: one naming none shows no picture anywhere.
    if (resolved.isValid() && (scheme == u"http" || scheme == u"https") && !resolved.host().isEmpty())
      card.image = resolved.toString(QUrl::FullyEncoded);
  }
  if (!card.title && !card.description && !card.image) return std::nullopt;
  return card;
}

}  // namespace qv::server
