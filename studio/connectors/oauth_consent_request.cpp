/*
 * Recognises a consent request in an address and holds one such address until it is taken. The
 * command line and ConsentLaunchRelay both use fromUri as their check, and deliver itself checks
 * nothing. It stores the address before it emits arrived, so a connected slot can call take at
 * once.
 */
#include "studio/connectors/oauth_consent_request.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace qv {

std::optional<OAuthConsentRequest> OAuthConsentRequest::fromUri(const QUrl& uri) {
  const QStringList values =
      QUrlQuery(uri).allQueryItemValues(QStringLiteral("connector_oauth_request"), QUrl::FullyDecoded);
  if (values.size() != 1) return std::nullopt;
  // Anchored as a whole: a "$" alone would also let a trailing newline through.
  static const QRegularExpression uuidPattern(QRegularExpression::anchoredPattern(
      QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
  const QString& value = values.front();
  if (!uuidPattern.match(value).hasMatch()) return std::nullopt;
  try {
    return OAuthConsentRequest{Uuid::parse(value.toLower())};
  } catch (...) {
    return std::nullopt;
  }
}

QUrl consentAddressFromArguments(const QStringList& arguments) {
  // Argument 0 is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QUrl address(arguments[i]);
    if (address.isValid() && OAuthConsentRequest::fromUri(address)) return address;
  }
  return {};
}

ConsentLaunchInbox& ConsentLaunchInbox::instance() {
  static ConsentLaunchInbox inbox;
  return inbox;
}

void ConsentLaunchInbox::deliver(const QUrl& address) {
  // There is room for one address: a second delivery before take replaces the first.
  m_waiting = address;
  emit arrived();
}

std::optional<QUrl> ConsentLaunchInbox::take() { return std::exchange(m_waiting, std::nullopt); }

}  // namespace qv
