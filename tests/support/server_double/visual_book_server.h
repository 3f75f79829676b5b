#pragma once

// A stateful store of comic and picture books behind the server double: documents, their spreads
// (pages, panels and elements nested) and the project's illustrations. A layout save stamps the
// document's updatedAt and is refused, as "changed elsewhere", when the document it sends carries
// another updatedAt than the stored one. It answers the "comicBook" and "pictureBook" calls, the
// illustration upload of "fileUpload", and the "illustration" calls: generation makes draft assets
// whose storagePath is the candidate image address a test gives (a PictureHost), approval and
// rejection set their status, and character sheets and style bibles are kept per project.

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QString>

#include <memory>
#include <optional>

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
  qv::Json characterSheets() const;
  void setCharacterSheets(const qv::Json& sheets);
  qv::Json styleBibles() const;
  void setStyleBibles(const qv::Json& bibles);
  // Where generated candidates point: `base` + "/candidate-<n>.png".
  void setCandidateImageBase(const QString& base);
  // The cost each generation or variant reports (0.04 unless told).
  void setGenerationCost(double usd);
  // How many candidates the next generations make, whatever count they ask for (none: as asked).
  void setCandidatesPerGeneration(std::optional<int> count);
  // The next `times` calls of the method fail with a 500.
  void failMethod(const QString& method, int times = 1);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
