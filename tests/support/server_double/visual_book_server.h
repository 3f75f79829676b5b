#pragma once

// A stateful store of comic and picture books behind the server double: documents, their spreads
// (pages, panels and elements nested) and the project's illustrations. A layout save stamps the
// document's updatedAt and is refused, as "changed elsewhere", when the document it sends carries
// another updatedAt than the stored one. It answers the "comicBook" and "pictureBook" calls and the
// illustration upload of "fileUpload".

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QString>

#include <memory>

namespace qvtest {

class VisualBookServer {
 public:
  explicit VisualBookServer(FakeServer& server);
  ~VisualBookServer();

  // Documents and assets as record JSON; spreads keyed by document id.
  qv::Json comicDocuments() const;
  void setComicDocuments(const qv::Json& documents);
  qv::Json comicSpreads(const QString& documentId) const;
  void setComicSpreads(const QString& documentId, const qv::Json& spreads);
  qv::Json assets() const;
  void setAssets(const qv::Json& assets);
  // Drops a document and its spreads, as when it is deleted from another device.
  void removeComicDocument(const QString& documentId);
  qv::Json pictureBooks() const;
  void setPictureBooks(const qv::Json& documents);
  qv::Json pictureBookSpreads(const QString& documentId) const;
  void setPictureBookSpreads(const QString& documentId, const qv::Json& spreads);
  void removePictureBook(const QString& documentId);
  // The next `times` calls of the method fail with a 500.
  void failMethod(const QString& method, int times = 1);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
