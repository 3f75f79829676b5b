// Manuscript analysis: the lenient reading of the server's report, and the screen's book choice,
// request and states over the server double.

#include "studio/tools/manuscript_analysis_screen.h"

#include "tests/studio/tools/tools_fixture.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

TEST(ManuscriptAnalysisReport, EscapesRawControlCharactersInsideStringsOnly) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"{\"a\": \"x\ny\"}", "{\"a\": \"x\\ny\"}"},
      {"{\n\"a\": 1}", "{\n\"a\": 1}"},  // outside a string: unchanged
      {QString("\"\b\t\f\r") + QChar(0) + QChar(11) + QChar(31) + "\"",
       "\"\\b\\t\\f\\r\\u0000\\u000b\\u001f\""},
      {"\"a\\\"\n\" \n \"\t\"", "\"a\\\"\\n\" \n \"\\t\""},  // an escaped quote does not end the string
      {"\"\\\\\"\n", "\"\\\\\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(_escapeJsonStringControlChars(c.in), c.out) << c.in.toStdString();
}

TEST(ManuscriptAnalysisReport, ReadsWhatItCanAndNeverFails) {
  AnalysisReport r = AnalysisReport::parse(
      "Here is my critique:\n{\"summary\": \"A taut\nfirst act.\", \"strengths\": [\"Voice\", 3, 2.5, true, \"  \", null, [1, \"x\"]],"
      " \"sections\": [{\"assessment\": \"Brisk.\"}, {\"title\": \"Pacing\", \"assessment\": \"\"}, 7,"
      " {\"title\": \"Dialogue\", \"assessment\": \"Crisp\tand sly.\"}], \"nextSteps\": [\" Cut the prologue \"]}\nHope it helps!");
  EXPECT_EQ(r.summary, "A taut\nfirst act.");
  EXPECT_EQ(r.strengths, (QStringList{"Voice", "3", "2.5", "true", "[1,\"x\"]"}));
  EXPECT_TRUE(r.concerns.isEmpty());
  ASSERT_EQ(r.sections.size(), 2u);
  EXPECT_EQ(r.sections[0].title, "Notes");
  EXPECT_EQ(r.sections[1].assessment, "Crisp\tand sly.");
  EXPECT_EQ(r.nextSteps, QStringList{" Cut the prologue "});  // kept untrimmed

  const struct {
    const char* reply;
    const char* summary;
  } plain[] = {
      {"  No JSON here at all.  ", "No JSON here at all."},
      {"} backwards {", "} backwards {"},
      {"{\"strengths\": \"all of it\"}", "{\"strengths\": \"all of it\"}"},
      {"{\"summary\": 5}", "{\"summary\": 5}"},
      {"{\"sections\": [{\"title\": 1, \"assessment\": \"x\"}]}", "{\"sections\": [{\"title\": 1, \"assessment\": \"x\"}]}"},
      {"{broken", "{broken"},
  };
  for (const auto& c : plain) {
    r = AnalysisReport::parse(c.reply);
    EXPECT_EQ(r.summary, c.summary) << c.reply;
    EXPECT_TRUE(r.strengths.isEmpty() && r.concerns.isEmpty() && r.sections.empty() && r.nextSteps.isEmpty()) << c.reply;
  }
}

Book book(const char* id, const char* title) {
  Book b{};
  b.id = Uuid::parse(QString::fromLatin1(id));
  b.projectId = kProjectId;
  b.title = QString::fromUtf8(title);
  b.status = QStringLiteral("draft");
  b.sortOrder = 0;
  b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return b;
}

struct AnalysisFixture : qvtest::ToolScreenFixture {
  std::vector<Book> books = {book("b0000000-0000-4000-8000-000000000001", "The Salt Ledger"),
                             book("b0000000-0000-4000-8000-000000000002", "Lamps of Wrenfold")};
  ManuscriptAnalysisScreen* screen = nullptr;
  AnalysisFixture() {
    server.handle("projects", "getBooksForProject", [this](const FakeServer::Call&) {
      Json list = Json::array();
      for (const Book& b : books) list.push_back(toJson(b));
      return Reply::json(dumpJson(list));
    });
  }
  void open() {
    screen = new ManuscriptAnalysisScreen(state::SharedRef(ref()), [] {}, &window);
    screen->resize(window.size());
    screen->show();
  }
  bool ready() { return pumpUntil([&] { return screen->analyzeButton() || !screen->controlsMessage().isEmpty(); }); }
};

TEST(ManuscriptAnalysisScreen, AnalysesTheChosenBookOnTheServerAndShowsTheReport) {
  AnalysisFixture f;
  f.open();
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.screen->bookBox()->count(), 2);
  EXPECT_EQ(f.screen->selectedBookId(), f.books[0].id);  // the first book, without a choice
  EXPECT_TRUE(f.shows(f.screen->body(), "Pick a book and run an analysis"));

  f.server.expect("manuscriptAnalysis", "analyzeBook", Reply::json(dumpJson(Json(
      R"({"summary": "Strong bones.", "concerns": ["Sagging middle"], "sections": [{"title": "Structure", "assessment": "Three clean acts."}]})"))));
  f.screen->analyzeButton()->click();
  EXPECT_TRUE(f.shows(f.screen->body(), "Reading your manuscript\u2026"));
  EXPECT_EQ(f.screen->analyzeButton()->text(), "Analyzing\u2026");
  EXPECT_FALSE(f.screen->bookBox()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return f.screen->report().has_value(); }));
  const Json sent = f.lastCall("manuscriptAnalysis", "analyzeBook");
  EXPECT_EQ(sent["bookId"], f.books[0].id.toString().toStdString());
  EXPECT_TRUE(sent["platform"].is_null());
  EXPECT_TRUE(f.shows(f.screen->body(), "Strong bones."));
  EXPECT_TRUE(f.shows(f.screen->body(), "STRUCTURE"));
  EXPECT_TRUE(f.shows(f.screen->body(), "CONCERNS"));
  EXPECT_FALSE(f.shows(f.screen->body(), "STRENGTHS"));

  f.screen->chooseBook(f.books[1].id);
  EXPECT_FALSE(f.screen->report());
  EXPECT_TRUE(f.shows(f.screen->body(), "Pick a book and run an analysis"));

  f.server.expect("manuscriptAnalysis", "analyzeBook", Reply::statusOnly(500));
  f.screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.screen->error().has_value(); }));
  EXPECT_EQ(f.lastCall("manuscriptAnalysis", "analyzeBook")["bookId"], f.books[1].id.toString().toStdString());
  EXPECT_TRUE(f.shows(f.screen->body(), *f.screen->error()));
  EXPECT_TRUE(f.screen->analyzeButton()->isEnabled());  // "Analyze" retries
}

TEST(ManuscriptAnalysisScreen, AnEmptyReportIsStillAReport) {
  AnalysisFixture f;
  f.open();
  ASSERT_TRUE(f.ready());
  f.server.expect("manuscriptAnalysis", "analyzeBook", Reply::json(dumpJson(Json("{}"))));
  f.screen->_analyze();
  ASSERT_TRUE(pumpUntil([&] { return f.screen->report().has_value(); }));
  EXPECT_FALSE(f.shows(f.screen->body(), "Pick a book and run an analysis"));
}

TEST(ManuscriptAnalysisScreen, WithoutBooksOnlyAsksForOne) {
  AnalysisFixture f;
  f.books.clear();
  f.open();
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.screen->controlsMessage(), "Create a book in your current project to analyze it.");
  EXPECT_FALSE(f.screen->analyzeButton());

  AnalysisFixture g;
  g.server.expect("projects", "getBooksForProject", Reply::statusOnly(500));
  g.open();
  ASSERT_TRUE(g.ready());
  EXPECT_TRUE(g.screen->controlsMessage().startsWith("Could not load books: ")) << g.screen->controlsMessage().toStdString();
}

TEST(ManuscriptAnalysisScreen, DropsAReplyThatArrivesAfterItClosed) {
  AnalysisFixture f;
  f.open();
  ASSERT_TRUE(f.ready());
  Reply slow = Reply::json(dumpJson(Json("{\"summary\": \"late\"}")));
  slow.delayMs = 150;
  f.server.expect("manuscriptAnalysis", "analyzeBook", slow);
  f.screen->_analyze();
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("manuscriptAnalysis", "analyzeBook") == 1; }));
  delete f.screen;
  ASSERT_TRUE(qvtest::callsAnswered(f.client)) << "the late reply arrived";  // nothing to touch: no crash
}

}  // namespace
}  // namespace qv::test
