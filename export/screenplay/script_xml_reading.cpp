/*
 * Turns nesting past the limit and errors recorded by the stream reader into FormatError with a
 * position in the file. Each enter() needs a matching leave(), or the depth count drifts upwards.
 */
#include "export/screenplay/script_xml_reading.h"

#include "platform/core/errors.h"

#include <QXmlStreamReader>

namespace qv {

void ScriptXmlDepth::enter(const QXmlStreamReader& reader) {
  // Counts before comparing, so 512 open elements pass and the 513th throws.
  if (++m_depth > kMaxScriptXmlDepth) {
    throw FormatError(QStringLiteral("elements nested more than %1 deep at line %2")
                          .arg(kMaxScriptXmlDepth)
                          .arg(reader.lineNumber()));
  }
}

void throwIfScriptXmlError(const QXmlStreamReader& reader) {
  // The stream reader records an error and stops instead of throwing, so without this check a file
  // cut short could pass for a complete one.
  if (!reader.hasError()) return;
  throw FormatError(QStringLiteral("%1 at line %2, column %3")
                        .arg(reader.errorString())
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber()));
}

}  // namespace qv
