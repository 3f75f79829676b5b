#pragma once

// Comic and picture books behind the server double, kept by the local server in memory (LocalBacking),
// which answers the "comicBook" and "pictureBook" calls, the illustration upload of "fileUpload" and the
// "illustration" calls; generation goes through the server's image relay to the backing's image model,
// and the pictures it stores are served from the server's own loopback port. The setters make what they
// set through the server's own calls where one exists, the getters read what the server stored.
// Faults only: the double fails a method with a 500 on request.

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QString>

#include <map>
#include <memory>

namespace qvtest {

class LocalBacking;

class VisualBookServer {
 public:
  explicit VisualBookServer(FakeServer& server);

  // Documents and assets as record JSON, as the server holds them; spreads by document id, in order.
  // Setting documents makes the new ones (createDocument), saves the stored ones over the version the
  // server holds with the fields given (a save from another device: the server stamps it), and drops
  // the stored ones not given.
  qv::Json comicDocuments() const;
  void setComicDocuments(const qv::Json& documents);
  qv::Json comicSpreads(const QString& documentId) const;
  // The layout saved from another device on the version the server holds.
  void setComicSpreads(const QString& documentId, const qv::Json& spreads);
  // Drops a document and its spreads, as when it is deleted from another device.
  void removeComicDocument(const QString& documentId);
  qv::Json pictureBooks() const;
  void setPictureBooks(const qv::Json& documents);
  qv::Json pictureBookSpreads(const QString& documentId) const;
  void setPictureBookSpreads(const QString& documentId, const qv::Json& spreads);
  void removePictureBook(const QString& documentId);
  // The project's illustrations, stored as given in place of those the server held: no call makes an
  // asset of a chosen id and status.
  qv::Json assets() const;
  void setAssets(const qv::Json& assets);
  // Character sheets and style bibles, saved through the server's calls in place of those it held.
  qv::Json characterSheets() const;
  void setCharacterSheets(const qv::Json& sheets);
  qv::Json styleBibles() const;
  void setStyleBibles(const qv::Json& bibles);
  // The next `times` calls of the method fail with a 500.
  void failMethod(const QString& method, int times = 1);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
