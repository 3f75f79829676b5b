/*
 * Serves comic books, picture books and their illustrations from LocalBacking, with a gate on each
 * routed call that can fail it or make sure its project exists. One set of helpers handles both
 * book kinds, with a BookKind supplying the endpoint and record names. Setters for documents,
 * spreads, sheets and bibles go through server calls, so the server's own rules apply; assets are
 * written as records, and document removal works on the store. Whole-list getters read the store
 * across projects, while spreads are fetched by call.
 */
#include "tests/support/server_double/visual_book_server.h"

#include "tests/support/server_double/local_backing.h"

#include "server/local/store.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qvtest {

using qv::Json;

struct VisualBookServer::State {
  LocalBacking* backing = nullptr;
  FakeServer* server = nullptr;
  // Keyed by method name alone, so comic and picture books share a count: one failure set for
  // "getDocument" hits whichever endpoint is called first.
  std::map<QString, int> failures;
};

namespace {

using Reply = FakeServer::Reply;

// The two kinds of illustrated book: the same calls on their own endpoints, over their own records.
struct BookKind {
  const char* endpoint;
  const char* kind;
  const char* spreadKind;
};
constexpr BookKind kComic{"comicBook", "ComicBookDocument", "ComicBookSpread"};
constexpr BookKind kPictureBook{"pictureBook", "PictureBookDocument", "PictureBookSpread"};

constexpr const char* kDocumentCalls[] = {"getDocumentsForProject", "getDocument", "getSpreads", "createDocument",
                                          "saveDocumentLayout"};
constexpr const char* kAssetCalls[] = {"getAssetsForProject", "updateAssetAltText", "deleteAsset"};
constexpr const char* kIllustrationCalls[] = {"approveAsset",      "rejectAsset",          "listCharacterSheets",
                                              "saveCharacterSheet", "deleteCharacterSheet", "listStyleBibles",
                                              "saveStyleBible",     "deleteStyleBible"};
// The calls that wait for the image model, and the question whether there is one.
constexpr const char* kGenerationCalls[] = {"generate", "variant", "imageGenerationStatus"};

// A missing key and a value that is not a string both give an empty string, which the callers
// treat as not given.
QString text(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? qv::jsonToQString(it->get<std::string>()) : QString();
}

// Returns a copy of the rows, so callers may delete records while looping over the result. It is
// not limited to one project.
Json storedOfKind(LocalBacking& backing, const char* kind) {
  Json out = Json::array();
  for (const qv::server::StoredRecord& row : backing.store().ofKind(QString::fromLatin1(kind))) out.push_back(row.json());
  return out;
}

Json call(LocalBacking& backing, const char* endpoint, const char* method, Json args) {
  const std::optional<Json> answer =
      backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args));
  // A refusal marks the running test as failed but does not stop it; the caller goes on with a
  // null value.
  if (!answer) ADD_FAILURE() << "the server refused " << endpoint << "." << method;
  return answer.value_or(Json());
}

Json documentOf(LocalBacking& backing, const BookKind& book, const QString& id) {
  return call(backing, book.endpoint, "getDocument", Json{{"documentId", id.toStdString()}});
}

Json spreadsOf(LocalBacking& backing, const BookKind& book, const QString& id) {
  const Json spreads = call(backing, book.endpoint, "getSpreads", Json{{"documentId", id.toStdString()}});
  // Turns the null of a refused call into an empty list, so the result can be looped over or saved
  // again.
  return spreads.is_array() ? spreads : Json::array();
}

// A save from another device: `document` with the change marks of the version the server holds.
void saveOver(LocalBacking& backing, const BookKind& book, Json document, const Json& spreads) {
  // Only the change marks come from the stored version; the other fields stay as given. A document
  // given with revision 3 while the server holds 5 is sent with 5, so the save is made on the
  // current version.
  const Json stored = documentOf(backing, book, text(document, "id"));
  for (const char* mark : {"updatedAt", "revision"}) {
    // A mark the server does not hold is erased, so that a stale one from the given document is
    // not sent.
    if (stored.contains(mark)) document[mark] = stored[mark];
    else document.erase(mark);
  }
  call(backing, book.endpoint, "saveDocumentLayout", Json{{"document", std::move(document)}, {"spreads", spreads}});
}

void removeDocument(LocalBacking& backing, const BookKind& book, const QString& id) {
  qv::server::Store& store = backing.store();
  // Spreads are records of their own with the document id as parent, so they are deleted by a
  // separate statement before the document.
  store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND parent = ?"), {QString::fromLatin1(book.spreadKind), id});
  store.remove(QString::fromLatin1(book.kind), id);
}

void setDocuments(LocalBacking& backing, const BookKind& book, const Json& documents) {
  // With a and b stored and b and c given, b is saved over, c is created and a is removed. The ids
  // collected here decide the last step.
  QSet<QString> given;
  for (const Json& document : documents) {
    const QString id = text(document, "id");
    given.insert(id);
    if (backing.store().record(QString::fromLatin1(book.kind), id)) {
      // A layout save takes the document and its spreads together, so the current spreads are read
      // and sent back to keep them.
      saveOver(backing, book, document, spreadsOf(backing, book, id));
    } else {
      // The project is ensured before the create call that names it.
      backing.ensureProject(text(document, "projectId"));
      call(backing, book.endpoint, "createDocument", Json{{"document", document}});
    }
  }
  // This covers the stored documents of the kind in every project, so an empty list clears them
  // all.
  for (const Json& stored : storedOfKind(backing, book.kind))
    if (!given.contains(text(stored, "id"))) removeDocument(backing, book, text(stored, "id"));
}

// Sheets or bibles: those the server held deleted, the given ones saved, each through its call.
void setReferences(LocalBacking& backing, const char* kind, const char* save, const char* remove, const char* argument,
                   const char* idArgument, const Json& records) {
  // Deleting comes first, so a given record with the same id as an old one is saved anew and not
  // deleted afterwards.
  for (const Json& stored : storedOfKind(backing, kind)) {
    call(backing, "illustration", remove,
         Json{{"projectId", stored.at("projectId")}, {idArgument, stored.at("id")}});
  }
  for (const Json& record : records) {
    backing.ensureProject(text(record, "projectId"));
    // The project id must be present in the record, as at() throws without it.
    call(backing, "illustration", save, Json{{"projectId", record.at("projectId")}, {argument, record}});
  }
}

}  // namespace

VisualBookServer::VisualBookServer(FakeServer& server) : m_state(std::make_shared<State>()) {
  LocalBacking& backing = LocalBacking::of(server);
  m_state->backing = &backing;
  m_state->server = &server;
  // The pictures the server stores are fetched from its own port.
  backing.listen();
  // The gates hold the state weakly, so a call that comes after this object is gone gets a 500.
  const std::weak_ptr<State> weak = m_state;
  auto gateOf = [weak](const QString& method) {
    return [weak, method](const FakeServer::Call& call) -> std::optional<Reply> {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      // A failed call returns here, before its project is ensured, so it leaves no project behind.
      if (int& left = state->failures[method]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      // The project a call names is the author's, whichever project the test signed the studio in to.
      try {
        // A body that does not parse throws, and the catch below lets the call go on, leaving it
        // to the backing to answer.
        const Json args = qv::parseJson(call.raw);
        QString project = text(args, "projectId");
        // Calls such as saveDocumentLayout may carry the project only inside the document, so that
        // is the second place looked at. With neither present, no project is ensured.
        if (project.isEmpty() && args.contains("document") && args["document"].is_object())
          project = text(args["document"], "projectId");
        if (!project.isEmpty()) state->backing->ensureProject(project);
      } catch (const std::exception&) {
      }
      return std::nullopt;
    };
  };
  auto route = [&](const char* endpoint, const char* method) {
    const QString name = QString::fromLatin1(method);
    backing.route(QString::fromLatin1(endpoint), name, gateOf(name));
  };
  // The five document calls are routed once for each kind, giving ten routes.
  for (const BookKind& book : {kComic, kPictureBook})
    for (const char* method : kDocumentCalls) route(book.endpoint, method);
  // Asset calls are routed on the picture book endpoint alone.
  for (const char* method : kAssetCalls) route("pictureBook", method);
  route("fileUpload", "uploadPictureBookIllustration");
  // What a layout save reloads besides the book: its progress and the day's word goal.
  route("creativeProgress", "getCreativeProgress");
  route("projects", "getTodaysWordGoal");
  for (const char* method : kIllustrationCalls) route("illustration", method);
  // These take the same gate as the others but are registered through routeOverFront, so
  // failMethod works for them too.
  for (const char* method : kGenerationCalls) {
    const QString name = QString::fromLatin1(method);
    backing.routeOverFront(QStringLiteral("illustration"), name, gateOf(name));
  }
}

Json VisualBookServer::comicDocuments() const { return storedOfKind(*m_state->backing, kComic.kind); }
void VisualBookServer::setComicDocuments(const Json& documents) { setDocuments(*m_state->backing, kComic, documents); }
Json VisualBookServer::comicSpreads(const QString& documentId) const {
  return spreadsOf(*m_state->backing, kComic, documentId);
}
void VisualBookServer::setComicSpreads(const QString& documentId, const Json& spreads) {
  // The document sent is the server's own copy, so the save brings in new spreads without changing
  // other fields of the book.
  saveOver(*m_state->backing, kComic, documentOf(*m_state->backing, kComic, documentId), spreads);
}
void VisualBookServer::removeComicDocument(const QString& documentId) {
  removeDocument(*m_state->backing, kComic, documentId);
}
Json VisualBookServer::pictureBooks() const { return storedOfKind(*m_state->backing, kPictureBook.kind); }
void VisualBookServer::setPictureBooks(const Json& documents) { setDocuments(*m_state->backing, kPictureBook, documents); }
Json VisualBookServer::pictureBookSpreads(const QString& documentId) const {
  return spreadsOf(*m_state->backing, kPictureBook, documentId);
}
void VisualBookServer::setPictureBookSpreads(const QString& documentId, const Json& spreads) {
  // As for comics, the stored document is read first and goes back with the given spreads.
  saveOver(*m_state->backing, kPictureBook, documentOf(*m_state->backing, kPictureBook, documentId), spreads);
}
void VisualBookServer::removePictureBook(const QString& documentId) {
  removeDocument(*m_state->backing, kPictureBook, documentId);
}

Json VisualBookServer::assets() const { return storedOfKind(*m_state->backing, "IllustrationAsset"); }
void VisualBookServer::setAssets(const Json& assets) {
  LocalBacking& backing = *m_state->backing;
  // The old assets go first, whatever their project, so the result holds just the given ones.
  backing.removeKind(QStringLiteral("IllustrationAsset"));
  for (const Json& asset : assets) {
    // An asset without a project id is still stored, under an empty one; the same id fills both
    // arguments below.
    const QString project = text(asset, "projectId");
    backing.putRecordUnder(QStringLiteral("IllustrationAsset"), project, project, asset);
  }
}

Json VisualBookServer::characterSheets() const { return storedOfKind(*m_state->backing, "CharacterSheet"); }
void VisualBookServer::setCharacterSheets(const Json& sheets) {
  // The last two names are the argument keys: the save call takes the record as "sheet", the
  // delete call takes its id as "sheetId".
  setReferences(*m_state->backing, "CharacterSheet", "saveCharacterSheet", "deleteCharacterSheet", "sheet", "sheetId",
                sheets);
}
Json VisualBookServer::styleBibles() const { return storedOfKind(*m_state->backing, "StyleBible"); }
void VisualBookServer::setStyleBibles(const Json& bibles) {
  setReferences(*m_state->backing, "StyleBible", "saveStyleBible", "deleteStyleBible", "bible", "bibleId", bibles);
}

// Replaces any count still left for the method; 0 ends the failures.
void VisualBookServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
