/*
 * Decodes the bytes in one go and asks the decoder for errors afterwards, because decoding itself
 * does not throw.
 */
#include "platform/text/utf8_text.h"

#include "platform/core/errors.h"

#include <QStringDecoder>

namespace qv {

QString decodeUtf8Strictly(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  if (decoder.hasError()) throw FormatError(QStringLiteral("The file is not UTF-8 text."));
  return text;
}

}  // namespace qv
