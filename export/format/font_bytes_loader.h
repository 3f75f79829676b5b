#pragma once

// Where the writers get font files: one load of a font by its bare file name (a BookFont's face files,
// "NotoSansSymbols2-Regular.ttf"). A file that cannot be read makes the load fail, and the failure
// reaches whoever called the writer.

#include <QByteArray>
#include <QString>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader {
 public:
  virtual ~FontBytesLoader() = default;
  virtual QCoro::Task<QByteArray> load(QString fileName) = 0;
};

}  // namespace qv
