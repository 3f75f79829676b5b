#pragma once

// A FontBytesLoader over one folder of font files (the application's font assets).

#include "export/format/font_bytes_loader.h"

#include <QString>

namespace qv {

class FolderFontLoader : public FontBytesLoader {
 public:
  explicit FolderFontLoader(QString folder);
  // The bytes of <folder>/<fileName>. Throws Error "The font file "<name>" could not be read." when
  // the file is missing or unreadable, and for a name that is not a bare file name.
  QCoro::Task<QByteArray> load(QString fileName) override;

 private:
  QString m_folder;
};

}  // namespace qv
