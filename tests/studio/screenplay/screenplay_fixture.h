#pragma once

// A studio container over the server double with screenplay records: documents, their blocks and
// what the store cached and queued. The saves these tests script (a stamped echo, a revision conflict,
// a dropped call) are the screenplay store's offline and conflict paths; the manuscript around them is
// the local server's (ManuscriptFixture).

#include "client/protocol/screenplay_revision_token.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_store.h"
#include "tests/studio/providers/manuscript_fixture.h"

namespace qv::test {

inline const Uuid kDocumentId = fixedId("5c9e0000-0000-4000-8000-000000000001");

inline ScreenplayBlock storedBlock(const char* type, const char* text, std::int64_t order,
                                   std::optional<QString> metadata = std::nullopt, Uuid id = Uuid::mint()) {
  ScreenplayBlock b{};
  b.id = id;
  b.documentId = kDocumentId;
  b.sortOrder = order;
  b.elementType = QString::fromLatin1(type);
  b.text = QString::fromUtf8(text);
  b.metadataJson = std::move(metadata);
  b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return b;
}

inline ScreenplayDocument screenplay(std::vector<ScreenplayBlock> blocks, const char* title = "Harbour Lights",
                                     std::int64_t updatedMillis = 1'700'000'100'000) {
  ScreenplayDocument d{};
  d.id = kDocumentId;
  d.projectId = kProjectId;
  d.title = QString::fromUtf8(title);
  d.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  d.updatedAt = Timestamp::fromMillis(updatedMillis);
  d.blocks = std::move(blocks);
  return d;
}

inline QByteArray recordText(const ScreenplayDocument& d) { return dumpJson(toJson(d)); }

struct ScreenplayFixture : ManuscriptFixture {
  using Reply = qvtest::FakeServer::Reply;

  int calls(const char* method) { return int(server.callsOf("screenplay", QString::fromLatin1(method)).size()); }
  Json sent(const char* method, int index = -1) {
    const auto all = server.callsOf("screenplay", QString::fromLatin1(method));
    return parseJson(all.at(index < 0 ? all.size() - 1 : index).raw);
  }
  void cacheDocument(const ScreenplayDocument& d) {
    await(cache.put(CK::screenplayDocument(d.id), screenplayDocumentText(d)));
  }
  std::optional<ScreenplayDocument> cached(Uuid id = kDocumentId) {
    return await(cachedScreenplayDocument(cache, id));
  }
  std::optional<ScreenplayDocument> load(Uuid id = kDocumentId) {
    return await(container->future(screenplayDocumentProvider(std::optional<Uuid>(id))));
  }
  // Each save answers with the document holding the blocks sent, stamped a second later each time.
  void echoSaves(const char* title = "Harbour Lights") {
    server.handle("screenplay", "saveBlocks", [this, title](const qvtest::FakeServer::Call& call) {
      const Json body = parseJson(call.raw);
      std::vector<ScreenplayBlock> blocks;
      for (const Json& b : body["blocks"]) blocks.push_back(fromJson<ScreenplayBlock>(b));
      return Reply::json(recordText(screenplay(blocks, title, 1'700'000'200'000 + 1000 * ++echoed)));
    });
  }
  int echoed = 0;
};

}  // namespace qv::test
