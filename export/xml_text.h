#pragma once

#include <QString>

namespace qv {

enum class XmlApostrophe { kept, escaped };

// Escapes text for XML content and double-quoted attributes: "&" first, then "<", ">" and the double
// quote, and the apostrophe as "&apos;" when asked (else it stays as it is). The Word and e-book
// writers share it.
QString escapeXmlText(const QString& text, XmlApostrophe apostrophe = XmlApostrophe::kept);

// Escapes text for XML element content only: "&", "<" and ">"; quotes stay as they are.
QString escapeXmlElementText(const QString& text);

// The text without the characters XML 1.0 cannot hold (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF), which would make the written file unreadable.
QString withoutXmlIllegalCharacters(const QString& text);

}  // namespace qv
