#pragma once

// A project with character sheets, style bibles and illustrations the local server keeps behind the
// server double (VisualBookServer); generated candidates are the server's uploads of the pictures its
// image model painted. Faults only: the double fails a method with a 500 on request.

#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/studio/providers/visual_reference_records.h"
#include "tests/support/server_double/visual_book_server.h"

namespace qv::test {

struct IllustrationFixture : ManuscriptFixture {
  qvtest::VisualBookServer books{server};

  template <class Record>
  static Json listOf(const std::vector<Record>& records) {
    Json out = Json::array();
    for (const Record& r : records) out.push_back(toJson(r));
    return out;
  }
  void setSheets(const std::vector<CharacterSheet>& sheets) { books.setCharacterSheets(listOf(sheets)); }
  void setBibles(const std::vector<StyleBible>& bibles) { books.setStyleBibles(listOf(bibles)); }
  void setAssets(const std::vector<IllustrationAsset>& assets) { books.setAssets(listOf(assets)); }
  QList<qvtest::FakeServer::Call> illustrationCalls(const char* method) const {
    return server.callsOf(QStringLiteral("illustration"), QString::fromLatin1(method));
  }
  Json lastBody(const char* method) const { return parseJson(illustrationCalls(method).last().raw); }
};

}  // namespace qv::test
