#pragma once

#include "export/screenplay/script_document.h"

#include <QByteArray>
#include <QString>

namespace qv {

// A script as a minimal Word document: one paragraph per block, one paragraph style per element kind
// (Courier New, 12 pt). Pure and synchronous; files and titles of imported scripts belong to the callers.
class DocxScreenplayCodec {
 public:
  // The package's bytes. Texts are written as stored; characters XML cannot hold are left out.
  static QByteArray encode(const ScriptDocument& document, const QString& title);
  // Reads "word/document.xml" of a Word file. Throws FormatError when the bytes are not a ZIP archive,
  // the part is larger than kMaxDocumentBytes or its XML is not well-formed. A file without that part
  // gives an empty script. Always a screenplay; blocks are numbered "docx-1", "docx-2", ….
  static ScriptDocument decode(const QByteArray& bytes);
  // The same from the text of "word/document.xml".
  static ScriptDocument decodeXml(const QString& xml);

  // Far beyond any script; refuses archives that inflate without end.
  static constexpr qint64 kMaxDocumentBytes = 64LL * 1024 * 1024;

 private:
  static ScriptElementType _typeFor(const QString& style, const QString& text);
  static bool _isScene(const QString& text);
};

}  // namespace qv
